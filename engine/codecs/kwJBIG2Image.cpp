#include "engine/codecs/kwJBIG2Image.h"

#include "engine/codecs/kwJBIG2GenericRegion.h"
#include "engine/codecs/kwJBIG2Halftone.h"
#include "engine/codecs/kwJBIG2Huffman.h"
#include "engine/codecs/kwJBIG2RefinementRegion.h"
#include "engine/codecs/kwJBIG2SymbolDictionary.h"
#include "engine/codecs/kwJBIG2TextRegion.h"

namespace kw {

// What a segment leaves for the segments that refer to it.
struct TkwJBIG2SegmentResult {
  int Type = 0;
  std::shared_ptr<TkwJBIG2SymbolDictionary> Symbols;
  std::shared_ptr<TkwJBIG2PatternDictionary> Patterns;
  TkwJBIG2HuffmanTablePtr Table;
  // An intermediate region, kept for a refinement region to refine.
  std::shared_ptr<TkwJBIG2Bitmap> Region;
  TkwJBIG2RegionSegmentInfo RegionInfo;
};

namespace {

// A region bitmap of the information field's size (checked there).
TkwJBIG2Bitmap RegionBitmap(const TkwJBIG2RegionSegmentInfo& AInfo) { return TkwJBIG2Bitmap(AInfo.FWidth, AInfo.FHeight); }

bool IsImmediate(int AType) {
  return AType == jstImmediateTextRegion || AType == jstImmediateLosslessTextRegion ||
         AType == jstImmediateHalftoneRegion || AType == jstImmediateLosslessHalftoneRegion ||
         AType == jstImmediateGenericRegion || AType == jstImmediateLosslessGenericRegion ||
         AType == jstImmediateRefinementRegion || AType == jstImmediateLosslessRefinementRegion;
}

// Decodes a region; a bitmap cut short by the end of its data is kept.
template <typename F>
void DecodeRegion(std::vector<std::string>& AWarnings, uint32_t ASegment, F ADecode) {
  try {
    ADecode();
  } catch (const EkwJBIG2Exception& e) {
    AWarnings.push_back("segment " + std::to_string(ASegment) + ": " + e.what() + " (decoded in part)");
  }
}

}  // namespace

TkwJBIG2Image::TkwJBIG2Image() = default;
TkwJBIG2Image::~TkwJBIG2Image() = default;

TkwBytes TkwJBIG2Image::Decode(const TkwBytes& AData, const TkwBytes& AGlobalData) {
  TkwJBIG2Image image;
  image.DecodePage(AData, AGlobalData);
  TkwBytes result = std::move(image.FPage.Data());
  for (uint8_t& b : result) b = uint8_t(~b);
  return result;
}

void TkwJBIG2Image::DecodePage(const TkwBytes& AData, const TkwBytes& AGlobalData) {
  if (!AGlobalData.empty()) ReadSegments(AGlobalData, true);
  ReadSegments(AData, false);
  if (!FHasPage) throw EkwJBIG2Exception("no page information segment");
}

const TkwJBIG2SegmentResult* TkwJBIG2Image::Find(uint32_t ANumber) const {
  auto it = FSegments.find(ANumber);
  if (it != FSegments.end()) return it->second.get();
  it = FGlobalSegments.find(ANumber);
  if (it != FGlobalSegments.end()) return it->second.get();
  throw EkwJBIG2Exception("referred-to segment " + std::to_string(ANumber) + " is missing");
}

void TkwJBIG2Image::ReadSegments(const TkwBytes& AData, bool AGlobal) {
  TkwJBIG2StreamReader reader(AData.data(), 0, AData.size());
  while (reader.Remaining() > 0 && !FEndOfPage) {
    TkwJBIG2SegmentHeader header;
    try {
      header = TkwJBIG2SegmentHeader::Read(reader);
    } catch (const EkwJBIG2Exception& e) {
      // Damage in a header: the segments after it cannot be found.
      if (!FHasPage && !AGlobal) throw;
      FWarnings.push_back(std::string(e.what()));
      return;
    }
    if (header.IsEOF()) return;
    try {
      Process(header, AData.data(), AGlobal);
    } catch (const EkwJBIG2Exception& e) {
      if (!FHasPage && !AGlobal) throw;
      FWarnings.push_back("segment " + std::to_string(header.FNumber) + ": " + e.what());
    }
    reader.Seek(header.FDataEnd);
  }
}

void TkwJBIG2Image::ReadPageInformation(TkwJBIG2StreamReader& AReader) {
  if (FHasPage) throw EkwJBIG2Exception("a second page information segment");
  const uint32_t width = AReader.ReadUInt32();
  const uint32_t height = AReader.ReadUInt32();
  AReader.Skip(8);  // resolutions
  const uint8_t flags = AReader.ReadByte();
  AReader.ReadUInt16();  // striping
  FDefaultPixel = flags & 4;
  FUnknownHeight = height == 0xFFFFFFFFu;
  FPage = TkwJBIG2Bitmap(width, FUnknownHeight ? 0 : height, FDefaultPixel);
  FHasPage = true;
}

void TkwJBIG2Image::GrowPage(uint64_t ABottom) {
  if (FUnknownHeight && ABottom > FPage.Height()) {
    if (ABottom > 0xFFFFFFFEu) throw EkwJBIG2Exception("page too tall");
    FPage.SetHeight(uint32_t(ABottom), FDefaultPixel);
  }
}

void TkwJBIG2Image::ComposeRegion(const TkwJBIG2Bitmap& ARegion, const TkwJBIG2RegionSegmentInfo& AInfo, int AType,
                                  uint32_t ASegment) {
  if (IsImmediate(AType)) {
    if (!FHasPage) throw EkwJBIG2Exception("region before the page information");
    GrowPage(uint64_t(std::max<int64_t>(0, int64_t(AInfo.FY) + ARegion.Height())));
    FPage.Compose(ARegion, AInfo.FX, AInfo.FY, AInfo.FComposeOperator);
  } else {
    auto result = std::make_shared<TkwJBIG2SegmentResult>();
    result->Type = AType;
    result->Region = std::make_shared<TkwJBIG2Bitmap>(ARegion);
    result->RegionInfo = AInfo;
    FSegments[ASegment] = result;
  }
}

void TkwJBIG2Image::Process(const TkwJBIG2SegmentHeader& AHeader, const uint8_t* AData, bool AGlobal) {
  TkwJBIG2StreamReader reader(AData, AHeader.FDataStart, AHeader.FDataEnd);
  const int type = AHeader.Type();
  auto& table = AGlobal ? FGlobalSegments : FSegments;
  auto result = std::make_shared<TkwJBIG2SegmentResult>();
  result->Type = type;
  // The referred-to segments of one kind, in order.
  auto referred = [&](int AType) {
    std::vector<const TkwJBIG2SegmentResult*> list;
    for (uint32_t n : AHeader.FReferredToSegments) {
      const TkwJBIG2SegmentResult* r = Find(n);
      if (r->Type == AType) list.push_back(r);
    }
    return list;
  };
  auto tables = [&] {
    std::vector<TkwJBIG2HuffmanTablePtr> list;
    for (const auto* r : referred(jstTables)) list.push_back(r->Table);
    return list;
  };
  auto inputSymbols = [&] {
    std::vector<TkwJBIG2BitmapPtr> symbols;
    for (const auto* r : referred(jstSymbolDictionary)) {
      const auto& s = r->Symbols->Symbols();
      if (symbols.size() + s.size() > kwJBIG2MaxSymbols) throw EkwJBIG2Exception("too many symbols");
      symbols.insert(symbols.end(), s.begin(), s.end());
    }
    return symbols;
  };

  switch (type) {
    case jstSymbolDictionary: {
      const auto dictionaries = referred(jstSymbolDictionary);
      const TkwJBIG2SymbolContexts* reused =
          dictionaries.empty() ? nullptr : dictionaries.back()->Symbols->RetainedContexts().get();
      result->Symbols = std::make_shared<TkwJBIG2SymbolDictionary>(reader, inputSymbols(), tables(), reused);
      table[AHeader.FNumber] = result;
      return;
    }
    case jstPatternDictionary:
      result->Patterns = std::make_shared<TkwJBIG2PatternDictionary>(reader);
      table[AHeader.FNumber] = result;
      return;
    case jstTables:
      result->Table = TkwJBIG2HuffmanTable::Parse(reader);
      table[AHeader.FNumber] = result;
      return;
    case jstPageInformation: ReadPageInformation(reader); return;
    case jstEndOfPage: FEndOfPage = true; return;
    case jstEndOfStripe:
      if (FHasPage) GrowPage(uint64_t(reader.ReadUInt32()) + 1);
      return;
    case jstIntermediateTextRegion:
    case jstImmediateTextRegion:
    case jstImmediateLosslessTextRegion: {
      const auto info = TkwJBIG2RegionSegmentInfo::Read(reader);
      const uint16_t flags = reader.ReadUInt16();
      TkwJBIG2TextRegionParams p;
      p.Huffman = flags & 1;
      p.Refine = flags & 2;
      p.LogStrips = (flags >> 2) & 3;
      p.ReferenceCorner = (flags >> 4) & 3;
      p.Transposed = flags & 0x40;
      p.Operator = TkwJBIG2ComposeOperator((flags >> 7) & 3);
      p.DefaultPixel = flags & 0x200;
      p.DSOffset = (flags >> 10) & 0x1F;
      if (p.DSOffset > 15) p.DSOffset -= 32;
      p.RefinementTemplate = (flags >> 15) & 1;
      p.Width = info.FWidth;
      p.Height = info.FHeight;
      uint16_t huffmanFlags = 0;
      if (p.Huffman) huffmanFlags = reader.ReadUInt16();
      if (p.Refine && p.RefinementTemplate == 0) {
        const auto at = reader.CreateAdaptiveTemplates(2);
        p.RefinementPixels = {at[0], at[1]};
      }
      p.Instances = reader.ReadUInt32();
      if (p.Instances > kwJBIG2MaxInstances) throw EkwJBIG2Exception("too many symbol instances");
      const std::vector<TkwJBIG2BitmapPtr> symbols = inputSymbols();
      p.Symbols = &symbols;
      const int codeLength = kwJBIG2CodeLength(symbols.size());
      TkwJBIG2TextContexts contexts(p.Huffman ? 0 : codeLength);
      TkwJBIG2TextHuffmanTables huffman;
      std::unique_ptr<TkwJBIG2Decoder> decoder;
      if (p.Huffman) {
        const auto user = tables();
        size_t next = 0;
        auto pick = [&](int ASelect, std::initializer_list<int> AStandard) -> const TkwJBIG2HuffmanTable* {
          if (ASelect == 3) {
            if (next >= user.size()) throw EkwJBIG2Exception("missing code table segment");
            return user[next++].get();
          }
          if (size_t(ASelect) >= AStandard.size()) throw EkwJBIG2Exception("bad Huffman table selection");
          return &TkwJBIG2HuffmanTable::Standard(AStandard.begin()[ASelect]);
        };
        huffman.FS = pick(huffmanFlags & 3, {6, 7});
        huffman.DS = pick((huffmanFlags >> 2) & 3, {8, 9, 10});
        huffman.DT = pick((huffmanFlags >> 4) & 3, {11, 12, 13});
        huffman.RDW = pick((huffmanFlags >> 6) & 3, {14, 15});
        huffman.RDH = pick((huffmanFlags >> 8) & 3, {14, 15});
        huffman.RDX = pick((huffmanFlags >> 10) & 3, {14, 15});
        huffman.RDY = pick((huffmanFlags >> 12) & 3, {14, 15});
        huffman.RSize = (huffmanFlags >> 14) & 1 ? pick(3, {}) : &TkwJBIG2HuffmanTable::Standard(1);
        huffman.SymbolCodes = TkwJBIG2TextRegionDecoder::ReadSymbolCodes(reader, uint32_t(symbols.size()));
      } else {
        decoder = std::make_unique<TkwJBIG2Decoder>(AData, reader.Position(), reader.End());
      }
      TkwJBIG2Bitmap region = RegionBitmap(info);
      DecodeRegion(FWarnings, AHeader.FNumber, [&] {
        TkwJBIG2TextRegionDecoder::Decode(p, decoder.get(), &contexts, &reader, p.Huffman ? &huffman : nullptr, region);
      });
      ComposeRegion(region, info, type, AHeader.FNumber);
      return;
    }
    case jstIntermediateHalftoneRegion:
    case jstImmediateHalftoneRegion:
    case jstImmediateLosslessHalftoneRegion: {
      const auto info = TkwJBIG2RegionSegmentInfo::Read(reader);
      const auto dictionaries = referred(jstPatternDictionary);
      if (dictionaries.size() != 1) throw EkwJBIG2Exception("halftone region without one pattern dictionary");
      TkwJBIG2Bitmap region = RegionBitmap(info);
      TkwJBIG2ComposeOperator op;
      DecodeRegion(FWarnings, AHeader.FNumber,
                   [&] { TkwJBIG2HalftoneRegion::Decode(reader, *dictionaries[0]->Patterns, region, op); });
      ComposeRegion(region, info, type, AHeader.FNumber);
      return;
    }
    case jstIntermediateGenericRegion:
    case jstImmediateGenericRegion:
    case jstImmediateLosslessGenericRegion: {
      auto info = TkwJBIG2RegionSegmentInfo::Read(reader);
      const uint8_t flags = reader.ReadByte();
      const bool mmr = flags & 1;
      TkwJBIG2GenericRegionParams p;
      p.Template = (flags >> 1) & 3;
      p.TypicalPrediction = flags & 8;
      if (!mmr) {
        const auto at = reader.CreateAdaptiveTemplates(p.Template == 0 ? 4 : 1);
        for (size_t i = 0; i < at.size(); ++i) p.AdaptivePixels[i] = at[i];
      }
      size_t end = reader.End();
      if (AHeader.FDataLength == 0xFFFFFFFFu) {
        // The row count after the end marker gives the region's real height.
        end -= 4;
        TkwJBIG2StreamReader rows(AData, end, end + 4);
        info.FHeight = std::min(info.FHeight, rows.ReadUInt32());
      }
      p.Width = info.FWidth;
      p.Height = info.FHeight;
      TkwJBIG2Bitmap region = RegionBitmap(info);
      DecodeRegion(FWarnings, AHeader.FNumber, [&] {
        if (mmr) {
          TkwJBIG2GenericRegionDecoder::DecodeMMR(AData + reader.Position(), end - reader.Position(), region);
        } else {
          TkwJBIG2Decoder decoder(AData, reader.Position(), end);
          TkwJBIG2Contexts contexts;
          TkwJBIG2GenericRegionDecoder::Decode(p, decoder, contexts, region);
        }
      });
      ComposeRegion(region, info, type, AHeader.FNumber);
      return;
    }
    case jstIntermediateRefinementRegion:
    case jstImmediateRefinementRegion:
    case jstImmediateLosslessRefinementRegion: {
      const auto info = TkwJBIG2RegionSegmentInfo::Read(reader);
      const uint8_t flags = reader.ReadByte();
      TkwJBIG2RefinementParams p;
      p.Template = flags & 1;
      p.TypicalPrediction = flags & 2;
      if (p.Template == 0) {
        const auto at = reader.CreateAdaptiveTemplates(2);
        p.AdaptivePixels = {at[0], at[1]};
      }
      p.Width = info.FWidth;
      p.Height = info.FHeight;
      // The reference: an intermediate region referred to, else the page under the region.
      TkwJBIG2Bitmap pageArea;
      std::shared_ptr<TkwJBIG2Bitmap> reference;
      if (!AHeader.FReferredToSegments.empty()) {
        const TkwJBIG2SegmentResult* r = Find(AHeader.FReferredToSegments.front());
        if (!r->Region) throw EkwJBIG2Exception("refinement of a segment that is no region");
        reference = r->Region;
      } else {
        if (!FHasPage) throw EkwJBIG2Exception("region before the page information");
        GrowPage(uint64_t(std::max<int64_t>(0, int64_t(info.FY) + info.FHeight)));
        reference = std::make_shared<TkwJBIG2Bitmap>(FPage.Crop(info.FX, info.FY, info.FWidth, info.FHeight));
      }
      p.Reference = reference.get();
      TkwJBIG2Bitmap region = RegionBitmap(info);
      DecodeRegion(FWarnings, AHeader.FNumber, [&] {
        TkwJBIG2Decoder decoder(AData, reader.Position(), reader.End());
        TkwJBIG2Contexts contexts;
        TkwJBIG2RefinementDecoder::Decode(p, decoder, contexts, region);
      });
      ComposeRegion(region, info, type, AHeader.FNumber);
      return;
    }
    default:
      // Profiles, extensions and unknown types: skipped by their length.
      return;
  }
}

}  // namespace kw
