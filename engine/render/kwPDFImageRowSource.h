#pragma once
// A source of pixel rows, top to bottom, one byte per component. The stages
// of image decoding (sample unpacking, JPEG rows, scaling, colour
// conversion) are row sources wrapping one another, so no stage holds more
// than the rows it needs.
#include <cstdint>
#include <memory>

namespace kw {

class TkwPDFImageRowSource {
public:
  TkwPDFImageRowSource(int AWidth, int AHeight, int AChannels) : FWidth(AWidth), FHeight(AHeight), FChannels(AChannels) {}
  virtual ~TkwPDFImageRowSource() = default;
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  // Bytes per pixel, an alpha byte included.
  int Channels() const { return FChannels; }
  // True when the last byte of each pixel is alpha (a colour key).
  bool HasAlpha() const { return FHasAlpha; }
  size_t RowBytes() const { return size_t(FWidth) * size_t(FChannels); }
  // Writes the next row (RowBytes() bytes); false when every row has been read.
  virtual bool ReadRow(uint8_t* ARow) = 0;

protected:
  int FWidth, FHeight, FChannels;
  bool FHasAlpha = false;
};

using TkwPDFImageRowSourcePtr = std::unique_ptr<TkwPDFImageRowSource>;

}  // namespace kw
