#include "engine/filters/kwPDFPredictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/base/kwPDFObjects.h"

namespace kw {

void TkwPDFPredictor::Read(const TkwPDFDictionary* AParameters) {
  if (!AParameters) return;
  FPredictor = AParameters->GetInteger("Predictor", FPredictor);
  FColors = AParameters->GetInteger("Colors", FColors);
  FBitsPerComponent = AParameters->GetInteger("BitsPerComponent", FBitsPerComponent);
  FColumns = AParameters->GetInteger("Columns", FColumns);
}

void TkwPDFPredictor::Write(TkwPDFDictionary& AParameters) const {
  if (FBitsPerComponent != 8) AParameters.AddInteger("BitsPerComponent", FBitsPerComponent);
  if (FColors != 1) AParameters.AddInteger("Colors", FColors);
  if (FColumns != 1) AParameters.AddInteger("Columns", FColumns);
  if (FPredictor != 1) AParameters.AddInteger("Predictor", FPredictor);
}

bool TkwPDFPredictor::IsValid(size_t ALimit) const {
  if (FColors < 1 || FColors > 32 || FColumns < 1) return false;
  if (FBitsPerComponent != 1 && FBitsPerComponent != 2 && FBitsPerComponent != 4 && FBitsPerComponent != 8 &&
      FBitsPerComponent != 16)
    return false;
  return RowLength() <= ALimit;
}

size_t TkwPDFPredictor::RowLength() const {
  return (uint64_t(FColumns) * uint64_t(FColors) * uint64_t(FBitsPerComponent) + 7) / 8;
}

// The PNG rule: the bytes of one pixel, at least one.
size_t TkwPDFPredictor::BytesPerPixel() const {
  return std::max<size_t>(1, (size_t(FColors) * size_t(FBitsPerComponent) + 7) / 8);
}

namespace {

void UndoTIFFRow(uint8_t* ARow, size_t ALength, int AColors, int ABits) {
  if (ABits == 8) {
    for (size_t i = size_t(AColors); i < ALength; ++i) ARow[i] = uint8_t(ARow[i] + ARow[i - size_t(AColors)]);
  } else if (ABits == 16) {
    const size_t step = size_t(AColors) * 2;
    for (size_t i = step; i + 1 < ALength; i += 2) {
      const unsigned v = ((ARow[i] << 8) | ARow[i + 1]) + ((ARow[i - step] << 8) | ARow[i - step + 1]);
      ARow[i] = uint8_t(v >> 8);
      ARow[i + 1] = uint8_t(v);
    }
  } else {
    // Samples narrower than a byte: each is added to the same component of
    // the pixel before, modulo 2^bits.
    const size_t samples = ALength * 8 / size_t(ABits);
    const unsigned mask = (1u << ABits) - 1;
    auto get = [&](size_t s) { return (ARow[s * ABits / 8] >> (8 - ABits - (s * ABits) % 8)) & mask; };
    auto put = [&](size_t s, unsigned v) {
      const int shift = int(8 - ABits - (s * ABits) % 8);
      uint8_t& b = ARow[s * ABits / 8];
      b = uint8_t((b & ~(mask << shift)) | ((v & mask) << shift));
    };
    for (size_t s = size_t(AColors); s < samples; ++s) put(s, get(s) + get(s - size_t(AColors)));
  }
}

}  // namespace

TkwBytes TkwPDFPredictor::Apply(const TkwBytes& AData, size_t ALimit) const {
  const bool png = FPredictor >= 10 && FPredictor <= 15;
  if ((FPredictor != 2 && !png) || !IsValid(ALimit)) return AData;
  const size_t rowLength = RowLength();
  if (!png) {
    TkwBytes out(AData.begin(), AData.begin() + static_cast<std::ptrdiff_t>(std::min(AData.size(), ALimit)));
    for (size_t row = 0; row < out.size(); row += rowLength)
      UndoTIFFRow(out.data() + row, std::min(rowLength, out.size() - row), FColors, FBitsPerComponent);
    return out;
  }
  // PNG: rows of a type byte and rowLength bytes; a short last row is
  // completed with zeros.
  const size_t bpp = BytesPerPixel();
  const size_t rows = (AData.size() + rowLength) / (rowLength + 1);
  TkwBytes out;
  out.reserve(std::min(rows * rowLength, ALimit));
  TkwBytes prev(rowLength, 0), cur(rowLength);
  size_t pos = 0;
  while (pos < AData.size() && out.size() + rowLength <= ALimit) {
    const int type = AData[pos++];
    if (type > 4) throw EkwPDFAbortException();
    const size_t n = std::min(rowLength, AData.size() - pos);
    std::memcpy(cur.data(), AData.data() + pos, n);
    std::fill(cur.begin() + static_cast<std::ptrdiff_t>(n), cur.end(), 0);
    pos += n;
    switch (type) {
      case 1:
        for (size_t i = bpp; i < rowLength; ++i) cur[i] = uint8_t(cur[i] + cur[i - bpp]);
        break;
      case 2:
        for (size_t i = 0; i < rowLength; ++i) cur[i] = uint8_t(cur[i] + prev[i]);
        break;
      case 3:
        for (size_t i = 0; i < rowLength; ++i) {
          const int left = i >= bpp ? cur[i - bpp] : 0;
          cur[i] = uint8_t(cur[i] + (left + prev[i]) / 2);
        }
        break;
      case 4:
        for (size_t i = 0; i < rowLength; ++i) {
          const int left = i >= bpp ? cur[i - bpp] : 0;
          const int up = prev[i];
          const int upLeft = i >= bpp ? prev[i - bpp] : 0;
          const int p = left + up - upLeft;
          const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
          const int pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
          cur[i] = uint8_t(cur[i] + pred);
        }
        break;
      default:
        break;
    }
    out.insert(out.end(), cur.begin(), cur.end());
    std::swap(prev, cur);
  }
  return out;
}

}  // namespace kw
