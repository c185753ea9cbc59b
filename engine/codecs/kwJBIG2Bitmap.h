#pragma once
// A JBIG2 bitmap: packed one-bit rows, top to bottom, most significant bit
// first, 1 = black. Regions, symbols, patterns and the page are bitmaps;
// composition combines one into another byte-wise.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/kwPDFExceptions.h"

namespace kw {

// Malformed or unsupported JBIG2 data.
class EkwJBIG2Exception : public EkwPDFException {
public:
  explicit EkwJBIG2Exception(const std::string& AMessage) : EkwPDFException("JBIG2: " + AMessage) {}
};

// The combination operators of region segments (OR, AND, XOR, XNOR, REPLACE).
enum class TkwJBIG2ComposeOperator : uint8_t { jcoOr = 0, jcoAnd = 1, jcoXor = 2, jcoXnor = 3, jcoReplace = 4 };

// The largest bitmap the decoder allocates, in pixels (a 600 dpi A0 page fits).
inline constexpr uint64_t kwJBIG2MaxPixels = uint64_t(1) << 30;

class TkwJBIG2Bitmap {
public:
  TkwJBIG2Bitmap() = default;
  // A cleared bitmap (every pixel AValue). Throws for sizes above the ceiling.
  TkwJBIG2Bitmap(uint32_t AWidth, uint32_t AHeight, bool AValue = false);

  uint32_t Width() const { return FWidth; }
  uint32_t Height() const { return FHeight; }
  uint32_t Stride() const { return FStride; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  uint8_t* Row(uint32_t AY) { return FData.data() + size_t(AY) * FStride; }
  const uint8_t* Row(uint32_t AY) const { return FData.data() + size_t(AY) * FStride; }
  std::vector<uint8_t>& Data() { return FData; }
  const std::vector<uint8_t>& Data() const { return FData; }

  // 0 outside the bitmap.
  int GetPixel(int64_t AX, int64_t AY) const {
    if (AX < 0 || AY < 0 || AX >= FWidth || AY >= FHeight) return 0;
    return (FData[size_t(AY) * FStride + size_t(AX >> 3)] >> (7 - (AX & 7))) & 1;
  }
  void SetPixel(uint32_t AX, uint32_t AY, int AValue) {
    uint8_t& b = FData[size_t(AY) * FStride + (AX >> 3)];
    const uint8_t bit = uint8_t(0x80 >> (AX & 7));
    b = AValue ? uint8_t(b | bit) : uint8_t(b & ~bit);
  }
  void Fill(bool AValue);
  void CopyRow(uint32_t AFrom, uint32_t ATo);
  // Grows (or shrinks) the height, new rows set to AValue.
  void SetHeight(uint32_t AHeight, bool AValue);

  // Combines ASource into this bitmap with its top-left corner at (AX, AY);
  // the part outside this bitmap is dropped.
  void Compose(const TkwJBIG2Bitmap& ASource, int64_t AX, int64_t AY, TkwJBIG2ComposeOperator AOperator);
  // The AWidth x AHeight area at (AX, AY); pixels outside read as 0.
  TkwJBIG2Bitmap Crop(int64_t AX, int64_t AY, uint32_t AWidth, uint32_t AHeight) const;

private:
  uint32_t FWidth = 0, FHeight = 0, FStride = 0;
  std::vector<uint8_t> FData;
};

using TkwJBIG2BitmapPtr = std::shared_ptr<const TkwJBIG2Bitmap>;

// Throws unless AWidth x AHeight is within the ceiling.
void kwJBIG2CheckSize(uint64_t AWidth, uint64_t AHeight);

}  // namespace kw
