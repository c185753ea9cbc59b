#pragma once
// Unpacks an image's sample bytes into rows of one byte per component:
// 1, 2 and 4-bit samples are stretched to 0..255 (v x 255 / (2^bits - 1)),
// 16-bit samples keep their most significant byte. Rows start at byte
// boundaries. Data shorter than the image reads as all ones (255) where it
// is missing. With a colour key, an alpha byte follows each pixel: 0 when
// every raw component value lies within its key range, else 255.
#include <memory>

#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/render/kwPDFImageRowSource.h"

namespace kw {

// Where the sample bytes come from: decoded data in memory, or a decoder
// that produces them as they are read (so no full-size copy is kept).
class IkwPDFImageByteReader {
public:
  virtual ~IkwPDFImageByteReader() = default;
  // Copies up to ACount bytes into ABuffer; fewer only at the end of the data.
  virtual size_t Read(uint8_t* ABuffer, size_t ACount) = 0;
};

class TkwPDFImageMemoryReader : public IkwPDFImageByteReader {
public:
  explicit TkwPDFImageMemoryReader(TkwBytes AData) : FData(std::move(AData)) {}
  size_t Read(uint8_t* ABuffer, size_t ACount) override;

private:
  TkwBytes FData;
  size_t FOffset = 0;
};

class TkwPDFImageSampleSource : public TkwPDFImageRowSource {
public:
  // ABitsPerComponent is 1, 2, 4, 8 or 16 (IsDepthSupported).
  TkwPDFImageSampleSource(std::unique_ptr<IkwPDFImageByteReader> AData, int AWidth, int AHeight, int AComponents,
                          int ABitsPerComponent, const TkwPDFRanges& AColorKey = {});
  bool ReadRow(uint8_t* ARow) override;

  static bool IsDepthSupported(int ABitsPerComponent) {
    return ABitsPerComponent == 1 || ABitsPerComponent == 2 || ABitsPerComponent == 4 || ABitsPerComponent == 8 ||
           ABitsPerComponent == 16;
  }
  // Bytes of one row of samples; 0 when the row would not fit in memory.
  static uint64_t SourceRowBytes(int AWidth, int AComponents, int ABitsPerComponent);
  // True when the data held fewer bytes than the rows needed.
  bool IsTruncated() const { return FTruncated; }

private:
  std::unique_ptr<IkwPDFImageByteReader> FData;
  int FComponents, FBits;
  size_t FSourceStride;
  int FRow = 0;
  bool FTruncated = false;
  std::vector<uint16_t> FKeyMin, FKeyMax;
  std::vector<uint8_t> FSource;  // the row's bytes, filled up with ones where the data end
  std::vector<uint8_t> FExpand;  // 1, 2, 4 bits: the samples of each byte value
};

}  // namespace kw
