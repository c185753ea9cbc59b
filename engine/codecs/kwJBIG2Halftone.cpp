#include "engine/codecs/kwJBIG2Halftone.h"

#include "engine/codecs/kwJBIG2ArithmeticDecoder.h"
#include "engine/codecs/kwJBIG2GenericRegion.h"

namespace kw {

namespace {
// At most this many patterns (gray values) in a dictionary.
constexpr uint32_t kMaxPatterns = 1u << 16;
}  // namespace

TkwJBIG2PatternDictionary::TkwJBIG2PatternDictionary(TkwJBIG2StreamReader& AReader) {
  const uint8_t flags = AReader.ReadByte();
  const bool mmr = flags & 1;
  const int templ = (flags >> 1) & 3;
  FWidth = AReader.ReadByte();
  FHeight = AReader.ReadByte();
  const uint32_t grayMax = AReader.ReadUInt32();
  if (FWidth == 0 || FHeight == 0 || grayMax >= kMaxPatterns) throw EkwJBIG2Exception("bad pattern dictionary");
  const uint64_t count = uint64_t(grayMax) + 1;
  kwJBIG2CheckSize(count * FWidth, FHeight);
  TkwJBIG2Bitmap collective(uint32_t(count * FWidth), FHeight);
  if (mmr) {
    TkwJBIG2GenericRegionDecoder::DecodeMMR(AReader.Data() + AReader.Position(), AReader.Remaining(), collective);
  } else {
    TkwJBIG2GenericRegionParams p;
    p.Width = collective.Width();
    p.Height = FHeight;
    p.Template = templ;
    p.AdaptivePixels = TkwJBIG2GenericRegionDecoder::NominalPixels(templ);
    p.AdaptivePixels[0] = {int8_t(-int(FWidth)), 0};
    if (FWidth > 128) throw EkwJBIG2Exception("pattern too wide");
    TkwJBIG2Decoder decoder(AReader.Data(), AReader.Position(), AReader.End());
    TkwJBIG2Contexts contexts;
    TkwJBIG2GenericRegionDecoder::Decode(p, decoder, contexts, collective);
  }
  FPatterns.reserve(size_t(count));
  for (uint64_t i = 0; i < count; ++i)
    FPatterns.push_back(std::make_shared<TkwJBIG2Bitmap>(collective.Crop(int64_t(i * FWidth), 0, FWidth, FHeight)));
}

void TkwJBIG2HalftoneRegion::Decode(TkwJBIG2StreamReader& AReader, const TkwJBIG2PatternDictionary& ADictionary,
                                    TkwJBIG2Bitmap& ABitmap, TkwJBIG2ComposeOperator& AOperatorOut) {
  const uint8_t flags = AReader.ReadByte();
  const bool mmr = flags & 1;
  const int templ = (flags >> 1) & 3;
  const bool enableSkip = flags & 8;
  const int op = (flags >> 4) & 7;
  const bool defaultPixel = flags & 0x80;
  if (op > 4) throw EkwJBIG2Exception("bad halftone combination operator");
  AOperatorOut = TkwJBIG2ComposeOperator(op);
  const uint32_t gridWidth = AReader.ReadUInt32(), gridHeight = AReader.ReadUInt32();
  const int64_t gridX = AReader.ReadInt32(), gridY = AReader.ReadInt32();
  const int64_t stepX = AReader.ReadUInt16(), stepY = AReader.ReadUInt16();
  kwJBIG2CheckSize(gridWidth, gridHeight);
  ABitmap.Fill(defaultPixel);
  const auto& patterns = ADictionary.Patterns();
  if (patterns.empty() || gridWidth == 0 || gridHeight == 0) return;
  const int64_t pw = ADictionary.PatternWidth(), ph = ADictionary.PatternHeight();
  auto cellX = [&](int64_t m, int64_t n) { return (gridX + m * stepY + n * stepX) >> 8; };
  auto cellY = [&](int64_t m, int64_t n) { return (gridY + m * stepX - n * stepY) >> 8; };

  TkwJBIG2Bitmap skip;
  if (enableSkip) {
    skip = TkwJBIG2Bitmap(gridWidth, gridHeight);
    for (uint32_t m = 0; m < gridHeight; ++m)
      for (uint32_t n = 0; n < gridWidth; ++n) {
        const int64_t x = cellX(m, n), y = cellY(m, n);
        if (x + pw <= 0 || x >= ABitmap.Width() || y + ph <= 0 || y >= ABitmap.Height()) skip.SetPixel(n, m, 1);
      }
  }
  const int bitsPerValue = kwJBIG2CodeLength(patterns.size());
  // Gray values, built from the Gray-coded bit planes, most significant first.
  std::vector<uint32_t> values(size_t(gridWidth) * gridHeight, 0);
  if (bitsPerValue > 0) {
    if (mmr) throw EkwJBIG2Exception("MMR-coded halftone regions are not supported");
    TkwJBIG2GenericRegionParams p;
    p.Width = gridWidth;
    p.Height = gridHeight;
    p.Template = templ;
    p.AdaptivePixels = TkwJBIG2GenericRegionDecoder::NominalPixels(templ);
    p.AdaptivePixels[0] = {int8_t(templ <= 1 ? 3 : 2), -1};
    p.Skip = enableSkip ? &skip : nullptr;
    TkwJBIG2Decoder decoder(AReader.Data(), AReader.Position(), AReader.End());
    TkwJBIG2Contexts contexts;
    TkwJBIG2Bitmap previous;
    for (int plane = bitsPerValue - 1; plane >= 0; --plane) {
      TkwJBIG2Bitmap bits(gridWidth, gridHeight);
      TkwJBIG2GenericRegionDecoder::Decode(p, decoder, contexts, bits);
      if (!previous.Empty())
        for (size_t i = 0; i < bits.Data().size(); ++i) bits.Data()[i] ^= previous.Data()[i];
      for (uint32_t m = 0; m < gridHeight; ++m)
        for (uint32_t n = 0; n < gridWidth; ++n)
          values[size_t(m) * gridWidth + n] |= uint32_t(bits.GetPixel(n, m)) << plane;
      previous = std::move(bits);
    }
  }
  for (uint32_t m = 0; m < gridHeight; ++m)
    for (uint32_t n = 0; n < gridWidth; ++n) {
      if (enableSkip && skip.GetPixel(n, m)) continue;
      const uint32_t v = std::min<uint32_t>(values[size_t(m) * gridWidth + n], uint32_t(patterns.size() - 1));
      ABitmap.Compose(*patterns[v], cellX(m, n), cellY(m, n), AOperatorOut);
    }
}

}  // namespace kw
