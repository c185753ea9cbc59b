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

// The byte AIndex of a row, 0 past its end or for a missing row.
inline uint32_t RowByte(const uint8_t* ARow, uint32_t AIndex, uint32_t AStride) {
  return ARow && AIndex < AStride ? ARow[AIndex] : 0;
}

struct TMoved {
  int Bit, X, Y;
};

// One row, eight pixels at a time: the bytes of the rows above are read
// once per byte, their pixels shifted into the context windows.
template <bool kMoved, bool kSkip>
void DecodeRow(const TShape& S, const TkwJBIG2GenericRegionParams& P, const std::vector<TMoved>& AMoved,
               uint32_t AKeepMask, TkwJBIG2Decoder& ADecoder, uint8_t* AContexts, TkwJBIG2Bitmap& ABitmap, uint32_t y) {
  const uint32_t width = P.Width, stride = ABitmap.Stride();
  uint8_t* row = ABitmap.Row(y);
  const uint8_t* row1 = y >= 1 ? ABitmap.Row(y - 1) : nullptr;
  const uint8_t* row2 = y >= 2 && S.Bits2 ? ABitmap.Row(y - 2) : nullptr;
  const uint32_t mask2 = (1u << S.Bits2) - 1, mask1 = (1u << S.Bits1) - 1, mask0 = (1u << S.Bits0) - 1;
  const int shift2 = S.Bits1 + S.Bits0, shift1 = S.Bits0;
  // The windows start with the pixels left of the first lead column.
  uint32_t w2 = RowByte(row2, 0, stride) >> (8 - S.Lead2), w1 = RowByte(row1, 0, stride) >> (8 - S.Lead1), w0 = 0;
  for (uint32_t i = 0; i < stride; ++i) {
    // Pixels 8i .. 8i+15 of the rows above, leftmost in bit 15.
    const uint32_t l1 = RowByte(row1, i, stride) << 8 | RowByte(row1, i + 1, stride);
    const uint32_t l2 = RowByte(row2, i, stride) << 8 | RowByte(row2, i + 1, stride);
    uint32_t out = 0;
    const int count = int(std::min<uint32_t>(8, width - i * 8));
    for (int b = 0; b < count; ++b) {
      w2 = ((w2 << 1) | ((l2 >> (15 - b - S.Lead2)) & 1)) & mask2;
      w1 = ((w1 << 1) | ((l1 >> (15 - b - S.Lead1)) & 1)) & mask1;
      const int64_t x = int64_t(i) * 8 + b;
      int pixel = 0;
      if (!kSkip || !P.Skip->GetPixel(x, y)) {
        uint32_t context = (w2 << shift2) | (w1 << shift1) | w0;
        if (kMoved) {
          context &= AKeepMask;
          for (const TMoved& m : AMoved) {
            // The current row's pixels are still in `out`.
            const int64_t ax = x + m.X;
            int v;
            if (m.Y == 0)
              v = ax >= int64_t(i) * 8 ? int((out >> (7 - (ax - int64_t(i) * 8))) & 1) : ABitmap.GetPixel(ax, y);
            else
              v = ABitmap.GetPixel(ax, int64_t(y) + m.Y);
            context |= uint32_t(v) << m.Bit;
          }
        }
        pixel = ADecoder.DecodeBit(AContexts[context]);
      }
      out |= uint32_t(pixel) << (7 - b);
      w0 = ((w0 << 1) | uint32_t(pixel)) & mask0;
    }
    row[i] = uint8_t(out);
  }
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
  std::vector<TMoved> moved;
  uint32_t keepMask = 0xFFFFFFFFu;
  for (int i = 0; i < adaptiveCount; ++i) {
    const auto& p = AParams.AdaptivePixels[size_t(i)];
    if (p.X == nominal[size_t(i)].X && p.Y == nominal[size_t(i)].Y) continue;
    if (p.Y > 0 || (p.Y == 0 && p.X >= 0)) throw EkwJBIG2Exception("adaptive pixel not yet decoded");
    moved.push_back({shape.AdaptiveBits[size_t(i)], p.X, p.Y});
    keepMask &= ~(1u << shape.AdaptiveBits[size_t(i)]);
  }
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
    if (moved.empty() && !AParams.Skip)
      DecodeRow<false, false>(shape, AParams, moved, keepMask, ADecoder, contexts, ABitmap, y);
    else if (!AParams.Skip)
      DecodeRow<true, false>(shape, AParams, moved, keepMask, ADecoder, contexts, ABitmap, y);
    else
      DecodeRow<true, true>(shape, AParams, moved, keepMask, ADecoder, contexts, ABitmap, y);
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
  // MMR data that decode to nothing leave the region blank.
  if (!rows.empty()) std::memcpy(ABitmap.Data().data(), rows.data(), std::min(rows.size(), ABitmap.Data().size()));
}

}  // namespace kw
