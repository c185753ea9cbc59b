#include "engine/codecs/kwJBIG2RefinementRegion.h"

namespace kw {

namespace {

// Context layout: the reference pixels in the low bits, the decoded pixels
// above them, each group in raster order from the highest bit down. The
// typical-prediction bit is coded in the context where only the reference
// pixel under the decoded one is set.
uint32_t Context(const TkwJBIG2RefinementParams& P, const TkwJBIG2Bitmap& D, int64_t x, int64_t y) {
  const TkwJBIG2Bitmap& R = *P.Reference;
  const int64_t rx = x - P.ReferenceDX, ry = y - P.ReferenceDY;
  uint32_t c = 0;
  auto add = [&c](int ABit) { c = (c << 1) | uint32_t(ABit); };
  if (P.Template == 0) {
    add(D.GetPixel(x + P.AdaptivePixels[0].X, y + P.AdaptivePixels[0].Y));
    add(D.GetPixel(x, y - 1));
    add(D.GetPixel(x + 1, y - 1));
    add(D.GetPixel(x - 1, y));
    add(R.GetPixel(rx + P.AdaptivePixels[1].X, ry + P.AdaptivePixels[1].Y));
    add(R.GetPixel(rx, ry - 1));
    add(R.GetPixel(rx + 1, ry - 1));
    add(R.GetPixel(rx - 1, ry));
    add(R.GetPixel(rx, ry));
    add(R.GetPixel(rx + 1, ry));
    add(R.GetPixel(rx - 1, ry + 1));
    add(R.GetPixel(rx, ry + 1));
    add(R.GetPixel(rx + 1, ry + 1));
  } else {
    add(D.GetPixel(x - 1, y - 1));
    add(D.GetPixel(x, y - 1));
    add(D.GetPixel(x + 1, y - 1));
    add(D.GetPixel(x - 1, y));
    add(R.GetPixel(rx, ry - 1));
    add(R.GetPixel(rx - 1, ry));
    add(R.GetPixel(rx, ry));
    add(R.GetPixel(rx + 1, ry));
    add(R.GetPixel(rx, ry + 1));
    add(R.GetPixel(rx + 1, ry + 1));
  }
  return c;
}

// The value of the 3 x 3 reference neighbourhood when it is uniform, else -1.
int UniformNeighbourhood(const TkwJBIG2Bitmap& R, int64_t rx, int64_t ry) {
  const int v = R.GetPixel(rx, ry);
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (R.GetPixel(rx + dx, ry + dy) != v) return -1;
  return v;
}

}  // namespace

void TkwJBIG2RefinementDecoder::Decode(const TkwJBIG2RefinementParams& AParams, TkwJBIG2Decoder& ADecoder,
                                       TkwJBIG2Contexts& AContexts, TkwJBIG2Bitmap& ABitmap) {
  if (!AParams.Reference) throw EkwJBIG2Exception("refinement without a reference bitmap");
  if (AContexts.size() < ContextCount(AParams.Template)) AContexts.assign(ContextCount(AParams.Template), 0);
  const uint32_t typicalContext = AParams.Template == 0 ? 0x0010 : 0x0008;
  bool typical = false;
  for (uint32_t y = 0; y < AParams.Height; ++y) {
    if (AParams.TypicalPrediction) typical ^= ADecoder.DecodeBit(AContexts[typicalContext]) != 0;
    for (uint32_t x = 0; x < AParams.Width; ++x) {
      int pixel = -1;
      if (typical)
        pixel = UniformNeighbourhood(*AParams.Reference, int64_t(x) - AParams.ReferenceDX,
                                     int64_t(y) - AParams.ReferenceDY);
      if (pixel < 0) pixel = ADecoder.DecodeBit(AContexts[Context(AParams, ABitmap, x, y)]);
      if (pixel) ABitmap.SetPixel(x, y, 1);
    }
  }
}

}  // namespace kw
