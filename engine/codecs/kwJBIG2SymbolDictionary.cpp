#include "engine/codecs/kwJBIG2SymbolDictionary.h"

#include <cstring>

#include "engine/codecs/kwJBIG2GenericRegion.h"
#include "engine/codecs/kwJBIG2RefinementRegion.h"
#include "engine/codecs/kwJBIG2TextRegion.h"

namespace kw {

namespace {

// The pixel area all the symbols of one dictionary may cover.
constexpr uint64_t kMaxSymbolPixels = uint64_t(1) << 30;

// Takes the next referred-to code table.
const TkwJBIG2HuffmanTable* UserTable(const std::vector<TkwJBIG2HuffmanTablePtr>& ATables, size_t& ANext) {
  if (ANext >= ATables.size() || !ATables[ANext]) throw EkwJBIG2Exception("missing code table segment");
  return ATables[ANext++].get();
}

}  // namespace

TkwJBIG2SymbolDictionary::TkwJBIG2SymbolDictionary(TkwJBIG2StreamReader& AReader,
                                                   std::vector<TkwJBIG2BitmapPtr> AInputSymbols,
                                                   const std::vector<TkwJBIG2HuffmanTablePtr>& ATables,
                                                   const TkwJBIG2SymbolContexts* AReused) {
  const uint16_t flags = AReader.ReadUInt16();
  const bool huffman = flags & 1;
  const bool refAgg = flags & 2;
  const int dhSelect = (flags >> 2) & 3, dwSelect = (flags >> 4) & 3;
  const bool bmSizeUser = flags & 0x40, aggInstUser = flags & 0x80;
  const bool contextUsed = flags & 0x100, contextRetained = flags & 0x200;
  const int genericTemplate = (flags >> 10) & 3;
  const int refinementTemplate = (flags >> 12) & 1;

  TkwJBIG2GenericRegionParams gp;
  gp.Template = genericTemplate;
  if (!huffman) {
    const auto at = AReader.CreateAdaptiveTemplates(genericTemplate == 0 ? 4 : 1);
    for (size_t i = 0; i < at.size(); ++i) gp.AdaptivePixels[i] = at[i];
  }
  std::array<TkwJBIG2AdaptivePixel, 2> refinementPixels{{{-1, -1}, {-1, -1}}};
  if (refAgg && refinementTemplate == 0) {
    const auto at = AReader.CreateAdaptiveTemplates(2);
    refinementPixels = {at[0], at[1]};
  }
  const uint32_t exportedCount = AReader.ReadUInt32();
  const uint32_t newCount = AReader.ReadUInt32();
  if (newCount > kwJBIG2MaxSymbols) throw EkwJBIG2Exception("too many new symbols");
  const uint64_t totalCount = uint64_t(AInputSymbols.size()) + newCount;
  if (exportedCount > totalCount) throw EkwJBIG2Exception("more exported symbols than symbols");

  // Huffman tables (user tables in the order of the flags).
  size_t nextTable = 0;
  const TkwJBIG2HuffmanTable *dh = nullptr, *dw = nullptr, *bmSize = nullptr, *aggInst = nullptr;
  if (huffman) {
    if (dhSelect == 2 || dwSelect == 2) throw EkwJBIG2Exception("bad Huffman table selection");
    dh = dhSelect == 3 ? UserTable(ATables, nextTable) : &TkwJBIG2HuffmanTable::Standard(dhSelect == 0 ? 4 : 5);
    dw = dwSelect == 3 ? UserTable(ATables, nextTable) : &TkwJBIG2HuffmanTable::Standard(dwSelect == 0 ? 2 : 3);
    bmSize = bmSizeUser ? UserTable(ATables, nextTable) : &TkwJBIG2HuffmanTable::Standard(1);
    aggInst = aggInstUser ? UserTable(ATables, nextTable) : &TkwJBIG2HuffmanTable::Standard(1);
  }

  auto contexts = std::make_shared<TkwJBIG2SymbolContexts>();
  if (contextUsed && AReused) {
    if (AReused->Template == genericTemplate) contexts->Generic = AReused->Generic;
    if (AReused->RefinementTemplate == refinementTemplate) contexts->Refinement = AReused->Refinement;
  }
  contexts->Template = genericTemplate;
  contexts->RefinementTemplate = refinementTemplate;

  std::unique_ptr<TkwJBIG2Decoder> decoder;
  if (!huffman) decoder = std::make_unique<TkwJBIG2Decoder>(AReader.Data(), AReader.Position(), AReader.End());
  const int codeLength = kwJBIG2CodeLength(totalCount);
  TkwJBIG2TextContexts text(huffman ? 0 : codeLength);
  text.Refinement = std::move(contexts->Refinement);
  TkwJBIG2ArithmeticIntContext iadh, iadw, iaex;

  auto decodeInt = [&](TkwJBIG2ArithmeticIntContext& AContext, const TkwJBIG2HuffmanTable* ATable, int32_t& AValue) {
    return huffman ? ATable->Decode(AReader, AValue) : AContext.Decode(*decoder, AValue);
  };
  auto decodeValue = [&](TkwJBIG2ArithmeticIntContext& AContext, const TkwJBIG2HuffmanTable* ATable) {
    int32_t v = 0;
    if (!decodeInt(AContext, ATable, v)) throw EkwJBIG2Exception("unexpected out-of-band value");
    return int64_t(v);
  };

  std::vector<TkwJBIG2BitmapPtr> all = std::move(AInputSymbols);
  const size_t inputCount = all.size();
  all.reserve(size_t(totalCount));
  uint64_t pixels = 0;
  int64_t classHeight = 0;
  while (all.size() - inputCount < newCount) {
    classHeight += decodeValue(iadh, dh);
    if (classHeight < 0 || classHeight > 0xFFFFFF) throw EkwJBIG2Exception("bad height class");
    int64_t symbolWidth = 0, totalWidth = 0;
    const size_t classFirst = all.size();
    std::vector<uint32_t> widths;
    for (;;) {
      int32_t deltaWidth = 0;
      if (!decodeInt(iadw, dw, deltaWidth)) break;
      if (all.size() - inputCount >= newCount) throw EkwJBIG2Exception("more symbols than announced");
      symbolWidth += deltaWidth;
      if (symbolWidth < 0 || symbolWidth > 0xFFFFFF) throw EkwJBIG2Exception("bad symbol width");
      totalWidth += symbolWidth;
      pixels += uint64_t(symbolWidth) * uint64_t(classHeight);
      if (pixels > kMaxSymbolPixels) throw EkwJBIG2Exception("symbols above the ceiling");
      const uint32_t w = uint32_t(symbolWidth), h = uint32_t(classHeight);
      if (huffman && !refAgg) {
        widths.push_back(w);
        all.push_back(nullptr);  // cut from the collective bitmap below
        continue;
      }
      auto bitmap = std::make_shared<TkwJBIG2Bitmap>(w, h);
      if (!refAgg) {
        gp.Width = w;
        gp.Height = h;
        TkwJBIG2GenericRegionDecoder::Decode(gp, *decoder, contexts->Generic, *bitmap);
      } else {
        const int64_t instances = decodeValue(text.IAAI, aggInst);
        if (instances <= 0 || instances > kwJBIG2MaxInstances) throw EkwJBIG2Exception("bad aggregate instance count");
        if (instances > 1) {
          TkwJBIG2TextRegionParams tp;
          tp.Huffman = huffman;
          tp.Refine = true;
          tp.Width = w;
          tp.Height = h;
          tp.Instances = uint32_t(instances);
          tp.Symbols = &all;
          tp.RefinementTemplate = refinementTemplate;
          tp.RefinementPixels = refinementPixels;
          TkwJBIG2TextHuffmanTables tables;
          if (huffman) {
            tables.FS = &TkwJBIG2HuffmanTable::Standard(6);
            tables.DS = &TkwJBIG2HuffmanTable::Standard(8);
            tables.DT = &TkwJBIG2HuffmanTable::Standard(11);
            tables.RDW = tables.RDH = tables.RDX = tables.RDY = &TkwJBIG2HuffmanTable::Standard(15);
            tables.RSize = &TkwJBIG2HuffmanTable::Standard(1);
            tables.SymbolCodeLength = codeLength;
          }
          TkwJBIG2TextRegionDecoder::Decode(tp, decoder.get(), &text, &AReader, huffman ? &tables : nullptr, *bitmap);
        } else {
          uint32_t id;
          int64_t rdx, rdy;
          if (huffman) {
            id = AReader.ReadBits(codeLength);
            rdx = TkwJBIG2HuffmanTable::Standard(15).DecodeValue(AReader);
            rdy = TkwJBIG2HuffmanTable::Standard(15).DecodeValue(AReader);
          } else {
            id = text.IAID.Decode(*decoder);
            rdx = text.IARDX.DecodeValue(*decoder);
            rdy = text.IARDY.DecodeValue(*decoder);
          }
          if (id >= all.size() || !all[id]) throw EkwJBIG2Exception("symbol ID out of range");
          TkwJBIG2RefinementParams rp;
          rp.Width = w;
          rp.Height = h;
          rp.Template = refinementTemplate;
          rp.Reference = all[id].get();
          rp.ReferenceDX = int32_t(rdx);
          rp.ReferenceDY = int32_t(rdy);
          rp.AdaptivePixels = refinementPixels;
          if (huffman) {
            const int64_t size = TkwJBIG2HuffmanTable::Standard(1).DecodeValue(AReader);
            AReader.AlignToByte();
            if (size < 0 || uint64_t(size) > AReader.Remaining()) throw EkwJBIG2Exception("refinement data too long");
            TkwJBIG2Decoder refinementDecoder(AReader.Data(), AReader.Position(), AReader.Position() + size_t(size));
            TkwJBIG2RefinementDecoder::Decode(rp, refinementDecoder, text.Refinement, *bitmap);
            AReader.Skip(size_t(size));
          } else {
            TkwJBIG2RefinementDecoder::Decode(rp, *decoder, text.Refinement, *bitmap);
          }
        }
      }
      all.push_back(std::move(bitmap));
    }
    if (huffman && !refAgg) {
      // The height class as one bitmap, cut into the symbols.
      const int64_t size = decodeValue(iadh, bmSize);
      AReader.AlignToByte();
      kwJBIG2CheckSize(uint64_t(totalWidth), uint64_t(classHeight));
      TkwJBIG2Bitmap collective(static_cast<uint32_t>(totalWidth), static_cast<uint32_t>(classHeight));
      if (size == 0) {
        const size_t bytes = size_t(collective.Stride()) * collective.Height();
        if (bytes > AReader.Remaining()) throw EkwJBIG2Exception("collective bitmap data end early");
        if (bytes) std::memcpy(collective.Data().data(), AReader.Data() + AReader.Position(), bytes);
        AReader.Skip(bytes);
      } else {
        if (size < 0 || uint64_t(size) > AReader.Remaining()) throw EkwJBIG2Exception("collective bitmap too long");
        TkwJBIG2GenericRegionDecoder::DecodeMMR(AReader.Data() + AReader.Position(), size_t(size), collective);
        AReader.Skip(size_t(size));
      }
      int64_t x = 0;
      for (size_t i = 0; i < widths.size(); ++i) {
        all[classFirst + i] = std::make_shared<TkwJBIG2Bitmap>(collective.Crop(x, 0, widths[i], uint32_t(classHeight)));
        x += widths[i];
      }
    }
  }

  // Export flags: alternating runs over the input and the new symbols.
  bool exported = false;
  uint64_t index = 0;
  FExported.reserve(exportedCount);
  for (size_t runs = 0; index < all.size(); ++runs) {
    if (runs > 2 * all.size() + 2) throw EkwJBIG2Exception("bad export runs");
    const int64_t run = decodeValue(iaex, huffman ? &TkwJBIG2HuffmanTable::Standard(1) : nullptr);
    if (run < 0 || uint64_t(run) > all.size() - index) throw EkwJBIG2Exception("bad export run");
    if (exported)
      for (int64_t i = 0; i < run; ++i) {
        if (FExported.size() >= exportedCount) throw EkwJBIG2Exception("more symbols exported than announced");
        FExported.push_back(all[size_t(index + uint64_t(i))]);
      }
    index += uint64_t(run);
    exported = !exported;
  }
  if (contextRetained) {
    contexts->Refinement = std::move(text.Refinement);
    FRetained = contexts;
  }
}

}  // namespace kw
