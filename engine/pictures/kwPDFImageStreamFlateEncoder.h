#pragma once
// Image rows compressed with Flate after the PNG "Up" prediction: each row
// is stored as its difference to the row above (the first row against
// zeros), behind the filter-type byte 2.
#include <cstdint>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/filters/kwPDFFlateLZWDecodeFilter.h"

namespace kw {

class TkwPDFImageStreamFlateEncoder {
public:
  explicit TkwPDFImageStreamFlateEncoder(size_t ARowLength) : FRowBuffer(ARowLength), FLastImageRow(ARowLength) {}
  // The next byte of the current row; bytes beyond the row's length are ignored.
  void WriteByte(uint8_t AValue) {
    if (FOffset >= FRowBuffer.size()) return;
    FRowBuffer[FOffset] = uint8_t(AValue - FLastImageRow[FOffset]);
    FLastImageRow[FOffset] = AValue;
    ++FOffset;
  }
  // Writes the filter type and the row's differences, and starts a new row.
  void EndRow() {
    FEncoder.WriteByte(2);
    FEncoder.WriteData(FRowBuffer);
    FOffset = 0;
  }
  // The rows written so far as a zlib stream.
  TkwBytes GetData() const { return FEncoder.GetData(); }

private:
  TkwPDFFlateEncoder FEncoder;
  TkwBytes FRowBuffer;
  TkwBytes FLastImageRow;
  size_t FOffset = 0;
};

}  // namespace kw
