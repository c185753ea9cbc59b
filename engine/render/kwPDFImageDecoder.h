#pragma once
// Turns an image (XObject or inline) into a decoded bitmap of a given size:
// filters, sample unpacking or JPEG rows (reduced by DCT scaling when the
// target is small), the engine's scaling, Decode arrays and colour
// conversion, then the masks (soft mask with Matte, explicit one-bit mask,
// colour key) as premultiplied alpha; image masks become stencil coverage.
#include <functional>
#include <string>

#include "engine/base/kwPDFGeometry.h"
#include "engine/render/kwPDFDecodedImage.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageRowSource.h"

namespace kw {

// What the renderer asks for: the device size of the image's unit square.
struct TkwPDFImageParameters {
  int Width = 0;
  int Height = 0;
  bool ShouldInterpolate = true;
  bool IsNull() const { return Width <= 0 || Height <= 0; }
  // The rounded lengths (at least 1) of the unit square's edges under
  // AImageToDevice (the CTM times the page-to-device matrix).
  static TkwPDFImageParameters ForDevice(const TkwPDFTransformationMatrix& AImageToDevice);
};

struct TkwImageSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const TkwImageSize&) const = default;
};

class TkwPDFImageDecoder {
public:
  // Images above this many pixels are decoded at the size they are shown at.
  static constexpr int64_t kReduceAbovePixels = 90000;
  // An image's samples (width x height) may not exceed this many pixels
  // (a 40,000-pixel-square scan); their bytes are bounded by the stream
  // output limit as well, and only the decoded size is allocated as pixels.
  static constexpr int64_t kMaxSourcePixels = int64_t(1) << 31;
  // A decoded bitmap holds at most this many pixels (256 MB); a larger
  // request is decoded at the largest size within it (the device scales up).
  static constexpr int64_t kMaxDecodedPixels = int64_t(1) << 26;

  // The size an image is decoded at for a request (a null request: its own size).
  static TkwImageSize DecodedSize(const TkwPDFDocumentImage& AImage, const TkwPDFImageParameters& AParameters);
  // Bytes a decode of the image at that size may hold at its peak (encoded
  // and decoded samples, output, masks); 0 when the image cannot be decoded
  // within the ceilings.
  static uint64_t EstimateMemory(const TkwPDFDocumentImage& AImage, TkwImageSize ASize);

  // The bitmap at exactly ASize; null when the image cannot be drawn, with
  // AError saying why. Never throws for bad data.
  static TkwPDFDecodedImageRef Decode(const TkwPDFDocumentImage& AImage, TkwImageSize ASize, std::string& AError);

  // The colour rows of the image at ASize: red, green, blue and, with a
  // colour key, alpha. Throws for bad data.
  static TkwPDFImageRowSourcePtr CreateColorSource(const TkwPDFDocumentImage& AImage, TkwImageSize ASize);
  // One byte per pixel at ASize: the coverage of an image mask (255 where it
  // paints) or, for a soft mask, its decoded gray value. Throws for bad data.
  static TkwPDFImageRowSourcePtr CreateMaskSource(const TkwPDFDocumentImage& AImage, TkwImageSize ASize,
                                                  bool ASoftMask);
};

}  // namespace kw
