#pragma once
// Pixel work on offscreen bitmaps (premultiplied 32-bit ARGB): soft masks,
// constant alpha, and the non-separable blend modes the drawing layer lacks.
#include <cstdint>
#include <vector>

#include "engine/content/kwPDFGraphicsState.h"
#include "platform/graphics/kwBitmap.h"

namespace kw {

class TkwPDFCustomFunction;

class TkwPDFImageBlender {
public:
  // The mask value of each pixel of a rendered mask group: its luminosity
  // (0.30 R + 0.59 G + 0.11 B) or its alpha, passed through the transfer
  // function when there is one.
  static std::vector<uint8_t> MaskValues(platform::Bitmap& AMask, bool ALuminosity, TkwPDFCustomFunction* ATransfer);
  // Multiplies every pixel by its mask value / 255 (AMask has one byte per pixel).
  static void ApplyMask(platform::Bitmap& ABitmap, const std::vector<uint8_t>& AMask);
  static void ScaleAlpha(platform::Bitmap& ABitmap, double AAlpha);
  // Rewrites the source so that drawing it over ABackdrop with ordinary alpha
  // blending gives the blend mode's result (Hue, Saturation, Color, Luminosity);
  // ABackdrop is the target's pixels under the source, same size.
  static void BlendNonSeparable(TkwPDFBlendMode AMode, platform::Bitmap& ASource, const platform::Bitmap& ABackdrop);
  // One colour through a non-separable blend mode (components 0..1).
  static void Blend(TkwPDFBlendMode AMode, const double ABackdrop[3], const double ASource[3], double AResult[3]);
};

}  // namespace kw
