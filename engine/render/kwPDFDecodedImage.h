#pragma once
// A decoded image as the rendering device draws it: a pixel buffer in a
// format the platform's bitmaps wrap without conversion. Immutable once
// made, so several render threads may draw one at the same time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kw {

enum class TkwPDFDecodedImageFormat {
  // 4 bytes per pixel in memory: blue, green, red, alpha, the colours
  // premultiplied by alpha. Masks (soft, explicit, colour key) are applied.
  difPArgb32,
  // 1 byte per pixel: the coverage of a stencil mask. 255 paints the current
  // fill colour, 0 leaves the page; the Decode array is already applied.
  difMask8,
};

struct TkwPDFDecodedImage {
  int Width = 0;
  int Height = 0;
  int Stride = 0;  // bytes between rows: Width x 4, or Width rounded up to 4 for masks
  TkwPDFDecodedImageFormat Format = TkwPDFDecodedImageFormat::difPArgb32;
  bool IsOpaque = true;  // every alpha byte is 255 (difPArgb32 only)
  std::vector<uint8_t> Pixels;

  uint8_t* ScanLine(int AY) { return Pixels.data() + size_t(AY) * size_t(Stride); }
  const uint8_t* ScanLine(int AY) const { return Pixels.data() + size_t(AY) * size_t(Stride); }
  size_t ByteSize() const { return Pixels.size(); }
};

using TkwPDFDecodedImageRef = std::shared_ptr<const TkwPDFDecodedImage>;

}  // namespace kw
