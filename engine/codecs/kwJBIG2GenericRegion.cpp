#include "engine/codecs/kwJBIG2GenericRegion.h"

#include <algorithm>
#include <cstring>

#include "engine/filters/kwPDFCCITTFaxDecodeFilter.h"

namespace kw {

namespace {

// The shape of a template with its nominal adaptive pixels: every pixel of
// the context lies in three runs, one per row (y-2, y-1, y), each ending at
// a lead column right of x; the context is the three runs side by side,
// leftmost pixel in the highest bit.
struct TShape {
  int Bits2, Lead2;  // row y-2
  int Bits1, Lead1;  // row y-1
  int Bits0;         // row y, ending at x-1
  uint32_t TypicalContext;  // the context that codes the typical-prediction bit
  // Context bits of the adaptive pixels, in the order of the segment's pixels.
  std::array<int, 4> AdaptiveBits;
};

constexpr TShape kShapes[4] = {
    {5, 2, 7, 3, 4, 0x9B25, {4, 10, 11, 15}},
    {4, 2, 6, 3, 3, 0x0795, {3, -1, -1, -1}},
    {3, 1, 5, 2, 2, 0x00E5, {2, -1, -1, -1}},
    {0, 0, 6, 2, 4, 0x0195, {4, -1, -1, -1}},
};

inline int RowPixel(const uint8_t* ARow, int64_t AX, int64_t AWidth) {
  if (!ARow || AX < 0 || AX >= AWidth) return 0;
  return (ARow[AX >> 3] >> (7 - (AX & 7))) & 1;
}

}  // namespace

size_t TkwJBIG2GenericRegionDecoder::ContextCount(int ATemplate) {
  return ATemplate == 0 ? 65536 : ATemplate == 1 ? 8192 : 1024;
}

std::array<TkwJBIG2AdaptivePixel, 4> TkwJBIG2GenericRegionDecoder::NominalPixels(int ATemplate) {
  if (ATemplate == 0) return {{{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}};
  if (ATemplate == 1) return {{{3, -1}, {0, 0}, {0, 0}, {0, 0}}};
  return {{{2, -1}, {0, 0}, {0, 0}, {0, 0}}};
}

void TkwJBIG2GenericRegionDecoder::Decode(const TkwJBIG2GenericRegionParams& AParams, TkwJBIG2Decoder& ADecoder,
                                          TkwJBIG2Contexts& AContexts, TkwJBIG2Bitmap& ABitmap) {
  if (AParams.Template < 0 || AParams.Template > 3) throw EkwJBIG2Exception("bad generic region template");
  if (AContexts.size() < ContextCount(AParams.Template)) AContexts.assign(ContextCount(AParams.Template), 0);
  const TShape& shape = kShapes[AParams.Template];
  const auto nominal = NominalPixels(AParams.Template);
  const int adaptiveCount = AParams.Template == 0 ? 4 : 1;
  // Adaptive pixels away from their nominal place are read one by one.
  struct TMoved {
    int Bit, X, Y;
  };
  std::vector<TMoved> moved;
  uint32_t keepMask = 0xFFFFFFFFu;
  for (int i = 0; i < adaptiveCount; ++i) {
    const auto& p = AParams.AdaptivePixels[size_t(i)];
    if (p.X == nominal[size_t(i)].X && p.Y == nominal[size_t(i)].Y) continue;
    if (p.Y > 0 || (p.Y == 0 && p.X >= 0)) throw EkwJBIG2Exception("adaptive pixel not yet decoded");
    moved.push_back({shape.AdaptiveBits[size_t(i)], p.X, p.Y});
    keepMask &= ~(1u << shape.AdaptiveBits[size_t(i)]);
  }
  const int64_t width = AParams.Width;
  const uint32_t mask2 = (1u << shape.Bits2) - 1, mask1 = (1u << shape.Bits1) - 1, mask0 = (1u << shape.Bits0) - 1;
  const int shift2 = shape.Bits1 + shape.Bits0, shift1 = shape.Bits0;
  uint8_t* contexts = AContexts.data();
  bool typical = false;
  for (uint32_t y = 0; y < AParams.Height; ++y) {
    if (AParams.TypicalPrediction) {
      typical ^= ADecoder.DecodeBit(contexts[shape.TypicalContext]) != 0;
      if (typical) {
        if (y > 0) ABitmap.CopyRow(y - 1, y);
        continue;
      }
    }
    uint8_t* row = ABitmap.Row(y);
    const uint8_t* row1 = y >= 1 ? ABitmap.Row(y - 1) : nullptr;
    const uint8_t* row2 = y >= 2 && shape.Bits2 ? ABitmap.Row(y - 2) : nullptr;
    uint32_t w2 = 0, w1 = 0, w0 = 0;
    for (int k = shape.Lead2 - shape.Bits2 + 1; k < shape.Lead2; ++k) w2 = (w2 << 1) | uint32_t(RowPixel(row2, k, width));
    for (int k = shape.Lead1 - shape.Bits1 + 1; k < shape.Lead1; ++k) w1 = (w1 << 1) | uint32_t(RowPixel(row1, k, width));
    for (int64_t x = 0; x < width; ++x) {
      w2 = ((w2 << 1) | uint32_t(RowPixel(row2, x + shape.Lead2, width))) & mask2;
      w1 = ((w1 << 1) | uint32_t(RowPixel(row1, x + shape.Lead1, width))) & mask1;
      int pixel = 0;
      if (!AParams.Skip || !AParams.Skip->GetPixel(x, y)) {
        uint32_t context = (w2 << shift2) | (w1 << shift1) | w0;
        if (!moved.empty()) {
          context &= keepMask;
          for (const TMoved& m : moved) context |= uint32_t(ABitmap.GetPixel(x + m.X, int64_t(y) + m.Y)) << m.Bit;
        }
        pixel = ADecoder.DecodeBit(contexts[context]);
        if (pixel) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
      }
      w0 = ((w0 << 1) | uint32_t(pixel)) & mask0;
    }
  }
}

void TkwJBIG2GenericRegionDecoder::DecodeMMR(const uint8_t* AData, size_t ALength, TkwJBIG2Bitmap& ABitmap) {
  if (ABitmap.Empty()) return;
  TkwPDFCCITTFaxDecodeFilter filter;
  filter.FK = -1;
  filter.FColumns = int32_t(ABitmap.Width());
  filter.FRows = int32_t(ABitmap.Height());
  filter.FBlackIs1 = true;
  filter.SetOutputLimit(ABitmap.Data().size());
  const TkwBytes rows = filter.Decode(TkwBytes(AData, AData + ALength));
  std::memcpy(ABitmap.Data().data(), rows.data(), std::min(rows.size(), ABitmap.Data().size()));
}

}  // namespace kw
