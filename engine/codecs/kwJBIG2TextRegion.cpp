#include "engine/codecs/kwJBIG2TextRegion.h"

#include "engine/codecs/kwJBIG2RefinementRegion.h"

namespace kw {

namespace {

inline int64_t FloorHalf(int64_t AValue) { return AValue >= 0 ? AValue / 2 : -((-AValue + 1) / 2); }

}  // namespace

std::shared_ptr<const TkwJBIG2HuffmanTable> TkwJBIG2TextRegionDecoder::ReadSymbolCodes(TkwJBIG2StreamReader& AReader,
                                                                                       uint32_t ASymbolCount) {
  std::vector<TkwJBIG2HuffmanLine> runLines;
  for (int i = 0; i < 35; ++i) runLines.push_back({int(AReader.ReadBits(4)), 0, i});
  const TkwJBIG2HuffmanTable runCodes(std::move(runLines));
  std::vector<TkwJBIG2HuffmanLine> lines;
  lines.reserve(ASymbolCount);
  while (lines.size() < ASymbolCount) {
    const int32_t code = runCodes.DecodeValue(AReader);
    int length = 0;
    uint32_t repeat = 1;
    if (code < 32) {
      length = code;
    } else if (code == 32) {
      if (lines.empty()) throw EkwJBIG2Exception("symbol code repeat without a previous length");
      length = lines.back().PrefixLength;
      repeat = 3 + AReader.ReadBits(2);
    } else if (code == 33) {
      repeat = 3 + AReader.ReadBits(3);
    } else {
      repeat = 11 + AReader.ReadBits(7);
    }
    for (uint32_t i = 0; i < repeat; ++i) {
      if (lines.size() >= ASymbolCount) throw EkwJBIG2Exception("too many symbol code lengths");
      lines.push_back({length, 0, int32_t(lines.size())});
    }
  }
  AReader.AlignToByte();
  return std::make_shared<TkwJBIG2HuffmanTable>(std::move(lines));
}

void TkwJBIG2TextRegionDecoder::Decode(const TkwJBIG2TextRegionParams& AParams, TkwJBIG2Decoder* ADecoder,
                                       TkwJBIG2TextContexts* AContexts, TkwJBIG2StreamReader* AReader,
                                       const TkwJBIG2TextHuffmanTables* ATables, TkwJBIG2Bitmap& ABitmap) {
  const bool huffman = AParams.Huffman;
  if (!AContexts || (huffman ? !AReader || !ATables : !ADecoder)) throw EkwJBIG2Exception("text region without a decoder");
  const std::vector<TkwJBIG2BitmapPtr>& symbols = *AParams.Symbols;
  const int64_t strips = int64_t(1) << AParams.LogStrips;
  // One integer of a kind: false for the out-of-band value.
  auto decode = [&](TkwJBIG2ArithmeticIntContext& AContext, const TkwJBIG2HuffmanTable* ATable, int32_t& AValue) {
    if (huffman) {
      if (!ATable) throw EkwJBIG2Exception("missing Huffman table");
      return ATable->Decode(*AReader, AValue);
    }
    return AContext.Decode(*ADecoder, AValue);
  };
  auto value = [&](TkwJBIG2ArithmeticIntContext& AContext, const TkwJBIG2HuffmanTable* ATable) {
    int32_t v = 0;
    if (!decode(AContext, ATable, v)) throw EkwJBIG2Exception("unexpected out-of-band value");
    return int64_t(v);
  };
  TkwJBIG2TextContexts* c = AContexts;
  const TkwJBIG2TextHuffmanTables* t = ATables;

  ABitmap.Fill(AParams.DefaultPixel);
  int64_t stripT = -value(c->IADT, t ? t->DT : nullptr) * strips;
  int64_t firstS = 0;
  uint32_t placed = 0;
  while (placed < AParams.Instances) {
    stripT += value(c->IADT, t ? t->DT : nullptr) * strips;
    bool first = true;
    int64_t curS = 0;
    for (;;) {
      if (first) {
        firstS += value(c->IAFS, t ? t->FS : nullptr);
        curS = firstS;
        first = false;
      } else {
        int32_t ds = 0;
        if (!decode(c->IADS, t ? t->DS : nullptr, ds)) break;
        curS += int64_t(ds) + AParams.DSOffset;
      }
      if (placed >= AParams.Instances) throw EkwJBIG2Exception("more symbol instances than announced");
      int64_t curT = 0;
      if (strips > 1) curT = huffman ? int64_t(AReader->ReadBits(AParams.LogStrips)) : value(c->IAIT, nullptr);
      const int64_t tt = stripT + curT;
      uint32_t id;
      if (huffman)
        id = t->SymbolCodes ? uint32_t(t->SymbolCodes->DecodeValue(*AReader)) : AReader->ReadBits(t->SymbolCodeLength);
      else
        id = c->IAID.Decode(*ADecoder);
      if (id >= symbols.size() || !symbols[id]) throw EkwJBIG2Exception("symbol ID out of range");
      int ri = 0;
      if (AParams.Refine) ri = huffman ? int(AReader->ReadBit()) : int(value(c->IARI, nullptr));
      TkwJBIG2BitmapPtr instance = symbols[id];
      if (ri) {
        const int64_t rdw = value(c->IARDW, t ? t->RDW : nullptr);
        const int64_t rdh = value(c->IARDH, t ? t->RDH : nullptr);
        const int64_t rdx = value(c->IARDX, t ? t->RDX : nullptr);
        const int64_t rdy = value(c->IARDY, t ? t->RDY : nullptr);
        const TkwJBIG2Bitmap& reference = *instance;
        const int64_t w = int64_t(reference.Width()) + rdw, h = int64_t(reference.Height()) + rdh;
        if (w < 0 || h < 0) throw EkwJBIG2Exception("refined symbol of negative size");
        kwJBIG2CheckSize(uint64_t(w), uint64_t(h));
        TkwJBIG2RefinementParams rp;
        rp.Width = uint32_t(w);
        rp.Height = uint32_t(h);
        rp.Template = AParams.RefinementTemplate;
        rp.Reference = &reference;
        rp.ReferenceDX = int32_t(FloorHalf(rdw) + rdx);
        rp.ReferenceDY = int32_t(FloorHalf(rdh) + rdy);
        rp.AdaptivePixels = AParams.RefinementPixels;
        auto refined = std::make_shared<TkwJBIG2Bitmap>(rp.Width, rp.Height);
        if (huffman) {
          const int64_t size = value(c->IAAI, t->RSize);
          AReader->AlignToByte();
          if (size < 0 || uint64_t(size) > AReader->Remaining()) throw EkwJBIG2Exception("refinement data too long");
          TkwJBIG2Decoder decoder(AReader->Data(), AReader->Position(), AReader->Position() + size_t(size));
          TkwJBIG2RefinementDecoder::Decode(rp, decoder, c->Refinement, *refined);
          AReader->Skip(size_t(size));
        } else {
          TkwJBIG2RefinementDecoder::Decode(rp, *ADecoder, c->Refinement, *refined);
        }
        instance = std::move(refined);
      }
      const int64_t wi = instance->Width(), hi = instance->Height();
      const int corner = AParams.ReferenceCorner;
      if (!AParams.Transposed && (corner == jrcTopRight || corner == jrcBottomRight)) curS += wi - 1;
      if (AParams.Transposed && (corner == jrcBottomLeft || corner == jrcBottomRight)) curS += hi - 1;
      int64_t x, y;
      if (!AParams.Transposed) {
        x = corner == jrcTopLeft || corner == jrcBottomLeft ? curS : curS - wi + 1;
        y = corner == jrcTopLeft || corner == jrcTopRight ? tt : tt - hi + 1;
      } else {
        x = corner == jrcTopLeft || corner == jrcBottomLeft ? tt : tt - wi + 1;
        y = corner == jrcTopLeft || corner == jrcTopRight ? curS : curS - hi + 1;
      }
      ABitmap.Compose(*instance, x, y, AParams.Operator);
      if (!AParams.Transposed && (corner == jrcTopLeft || corner == jrcBottomLeft)) curS += wi - 1;
      if (AParams.Transposed && (corner == jrcTopLeft || corner == jrcTopRight)) curS += hi - 1;
      ++placed;
    }
  }
}

}  // namespace kw
