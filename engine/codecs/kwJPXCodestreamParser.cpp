#include "engine/codecs/kwJPXCodestreamParser.h"

#include <algorithm>

namespace kw {
namespace {

enum : uint32_t {
  kSOC = 0xFF4F, kSIZ = 0xFF51, kCOD = 0xFF52, kCOC = 0xFF53, kTLM = 0xFF55, kPLM = 0xFF57,
  kPLT = 0xFF58, kQCD = 0xFF5C, kQCC = 0xFF5D, kRGN = 0xFF5E, kPOC = 0xFF5F, kPPM = 0xFF60,
  kPPT = 0xFF61, kCRG = 0xFF63, kCOM = 0xFF64, kSOT = 0xFF90, kSOD = 0xFF93, kEOC = 0xFFD9,
};

// The largest tile grid a codestream can address (Isot is 16 bits).
constexpr int64_t kMaxTiles = 65535;
// Components: Csiz is at most 16384.
constexpr uint32_t kMaxComponents = 16384;

int64_t CeilDiv(int64_t A, int64_t B) { return (A + B - 1) / B; }

// Reads a segment's length and returns a reader over its content.
TkwBigEndianStreamReader Segment(TkwBigEndianStreamReader& AReader) {
  const uint32_t length = AReader.ReadInt16();
  if (length < 2 || length - 2 > AReader.Remaining()) kwJPXFail();
  TkwBigEndianStreamReader content(AReader.Data() + AReader.Position(), length - 2);
  AReader.Skip(length - 2);
  return content;
}

void ReadCodeBlockStyle(TkwBigEndianStreamReader& AReader, bool APrecincts, TkwJPXCodingStyleComponent& AStyle) {
  AStyle.FDecompositionLevelCount = AReader.ReadByte();
  if (AStyle.FDecompositionLevelCount > kwJPXMaxDecompositionLevels) kwJPXFail();
  AStyle.FCodeBlockWidthExponent = (AReader.ReadByte() & 0x0F) + 2;
  AStyle.FCodeBlockHeightExponent = (AReader.ReadByte() & 0x0F) + 2;
  if (AStyle.FCodeBlockWidthExponent > 10 || AStyle.FCodeBlockHeightExponent > 10 ||
      AStyle.FCodeBlockWidthExponent + AStyle.FCodeBlockHeightExponent > 12)
    kwJPXFail();
  AStyle.FCodeBlockCodingStyle = AReader.ReadByte();
  const uint8_t transform = AReader.ReadByte();
  if (transform > 1) kwJPXFail();
  AStyle.FUseWaveletTransformation = transform == 1;
  for (int r = 0; r <= AStyle.FDecompositionLevelCount; ++r) {
    const uint8_t value = APrecincts ? AReader.ReadByte() : 0xFF;
    AStyle.FPrecinctSizes[size_t(r)].FWidthExponent = value & 0x0F;
    AStyle.FPrecinctSizes[size_t(r)].FHeightExponent = value >> 4;
    // Only the lowest resolution may have precincts of one sample.
    if (r > 0 && ((value & 0x0F) == 0 || (value >> 4) == 0)) kwJPXFail();
  }
}

TkwJPXQuantization ReadQuantizationValues(TkwBigEndianStreamReader& AReader) {
  TkwJPXQuantization result;
  const uint8_t sq = AReader.ReadByte();
  result.FGuardBitCount = sq >> 5;
  result.FStyle = sq & 0x1F;
  if (result.FStyle == 0) {
    while (!AReader.IsEOF()) result.FStepSizes.push_back({AReader.ReadByte() >> 3, 0});
  } else if (result.FStyle == 1 || result.FStyle == 2) {
    do {
      const uint32_t value = AReader.ReadInt16();
      result.FStepSizes.push_back({int(value >> 11), int(value & 0x7FF)});
    } while (result.FStyle == 2 && AReader.Remaining() >= 2);
  } else {
    kwJPXFail();
  }
  if (result.FStepSizes.empty()) kwJPXFail();
  return result;
}

}  // namespace

bool TkwJPXQuantization::StepSize(int ABand, int AResolution, TkwJPXQuantizationStepSize& AResult) const {
  if (FStyle == 1) {
    // Derived from the LL value: the exponent grows by one per level down.
    AResult = FStepSizes[0];
    if (AResolution > 1) AResult.FEpsilon -= AResolution - 1;
    return AResult.FEpsilon >= 0;
  }
  if (ABand < 0 || size_t(ABand) >= FStepSizes.size()) return false;
  AResult = FStepSizes[size_t(ABand)];
  return true;
}

TkwJPXCodestreamParser::TkwJPXCodestreamParser(TkwJPXImage& AImage, size_t AOffset, size_t ALength)
    : FImage(AImage), FReader(AImage.FData.data() + AOffset, ALength) {}

void TkwJPXCodestreamParser::Parse(TkwJPXImage& AImage, size_t AOffset, size_t ALength) {
  if (AOffset > AImage.FData.size() || ALength > AImage.FData.size() - AOffset) kwJPXFail();
  AImage.FCodestreamOffset = AOffset;
  TkwJPXCodestreamParser parser(AImage, AOffset, ALength);
  parser.ReadMainHeader();
  parser.ReadTileParts();
}

void TkwJPXCodestreamParser::ReadMainHeader() {
  if (FReader.ReadInt16() != kSOC) kwJPXFail();
  if (FReader.ReadInt16() != kSIZ) kwJPXFail();
  {
    TkwBigEndianStreamReader content = Segment(FReader);
    ReadSize(content);
  }
  for (;;) {
    const uint32_t code = FReader.ReadInt16();
    if (code == kSOT || code == kEOC) {
      FReader.Seek(FReader.Position() - 2);
      break;
    }
    if (code < 0xFF00) kwJPXFail();
    TkwBigEndianStreamReader content = Segment(FReader);
    switch (code) {
      case kCOD: ReadCodingStyle(content, FImage.FMain); break;
      case kCOC: ReadComponentCodingStyle(content, FImage.FMain); break;
      case kQCD: ReadQuantization(content, FImage.FMain); break;
      case kQCC: ReadComponentQuantization(content, FImage.FMain); break;
      case kPOC: ReadProgressionChanges(content, FImage.FMain); break;
      case kPPM: {
        // Zppm, then (Nppm, headers) records; records may continue over segments.
        content.ReadByte();
        while (!content.IsEOF()) {
          const uint32_t length = content.ReadInt32();
          if (length > content.Remaining()) kwJPXFail();
          const uint8_t* start = content.Data() + content.Position();
          FPackedMainHeaders.emplace_back(start, start + length);
          content.Skip(length);
        }
        break;
      }
      default: break;  // TLM, PLM, CRG, COM, RGN and unknown segments carry nothing we use.
    }
  }
  if (!FHasCodingStyle || !FHasQuantization) kwJPXFail();
  for (const TkwJPXQuantization& q : FImage.FMain.FQuantization)
    if (q.FStyle < 0) kwJPXFail();
}

void TkwJPXCodestreamParser::ReadSize(TkwBigEndianStreamReader& AReader) {
  TkwJPXSize& s = FImage.FSize;
  AReader.ReadInt16();  // Rsiz
  s.FGridWidth = AReader.ReadInt32();
  s.FGridHeight = AReader.ReadInt32();
  s.FGridHorizontalOffset = AReader.ReadInt32();
  s.FGridVerticalOffset = AReader.ReadInt32();
  s.FTileWidth = AReader.ReadInt32();
  s.FTileHeight = AReader.ReadInt32();
  s.FTileHorizontalOffset = AReader.ReadInt32();
  s.FTileVerticalOffset = AReader.ReadInt32();
  const uint32_t count = AReader.ReadInt16();
  if (count == 0 || count > kMaxComponents || AReader.Remaining() != 3 * count) kwJPXFail();
  if (s.FGridWidth <= s.FGridHorizontalOffset || s.FGridHeight <= s.FGridVerticalOffset || s.FTileWidth <= 0 ||
      s.FTileHeight <= 0 || s.FTileHorizontalOffset > s.FGridHorizontalOffset ||
      s.FTileVerticalOffset > s.FGridVerticalOffset ||
      s.FTileHorizontalOffset + s.FTileWidth <= s.FGridHorizontalOffset ||
      s.FTileVerticalOffset + s.FTileHeight <= s.FGridVerticalOffset)
    kwJPXFail();
  for (uint32_t i = 0; i < count; ++i) {
    TkwJPXComponent c;
    const uint8_t ssiz = AReader.ReadByte();
    c.FBitsPerComponent = (ssiz & 0x7F) + 1;
    c.FIsSigned = (ssiz & 0x80) != 0;
    c.FHorizontalSeparation = AReader.ReadByte();
    c.FVerticalSeparation = AReader.ReadByte();
    if (c.FBitsPerComponent > 16 || c.FHorizontalSeparation == 0 || c.FVerticalSeparation == 0) kwJPXFail();
    s.FComponents.push_back(c);
  }
  const int64_t tilesWide = CeilDiv(s.FGridWidth - s.FTileHorizontalOffset, s.FTileWidth);
  const int64_t tilesHigh = CeilDiv(s.FGridHeight - s.FTileVerticalOffset, s.FTileHeight);
  if (tilesWide * tilesHigh > kMaxTiles) kwJPXFail();
  FImage.FNumXTiles = int(tilesWide);
  FImage.FNumYTiles = int(tilesHigh);
  FImage.FTiles.resize(size_t(tilesWide * tilesHigh));
  TkwJPXCodingParameters& p = FImage.FMain;
  p.FComponents.assign(count, {});
  p.FQuantization.assign(count, {});
  p.FOwnComponentStyle.assign(count, 0);
  p.FOwnQuantization.assign(count, 0);
}

int TkwJPXCodestreamParser::ReadComponentIndex(TkwBigEndianStreamReader& AReader) {
  const size_t count = FImage.FSize.FComponents.size();
  const uint32_t index = count < 257 ? AReader.ReadByte() : AReader.ReadInt16();
  if (index >= count) kwJPXFail();
  return int(index);
}

void TkwJPXCodestreamParser::ReadCodingStyle(TkwBigEndianStreamReader& AReader, TkwJPXCodingParameters& AParameters) {
  const uint8_t scod = AReader.ReadByte();
  TkwJPXDefaultCodingStyle style;
  const uint8_t order = AReader.ReadByte();
  if (order > 4) kwJPXFail();
  style.FProgressionOrder = TkwJPXProgressionOrder(order);
  style.FLayerCount = int(AReader.ReadInt16());
  if (style.FLayerCount == 0) kwJPXFail();
  style.FMultipleTransformation = AReader.ReadByte() != 0;
  style.FStartOfPacketMarkers = (scod & 0x02) != 0;
  style.FEndOfPacketHeaderMarkers = (scod & 0x04) != 0;
  TkwJPXCodingStyleComponent component;
  ReadCodeBlockStyle(AReader, (scod & 0x01) != 0, component);
  AParameters.FStyle = style;
  for (size_t c = 0; c < AParameters.FComponents.size(); ++c)
    if (!AParameters.FOwnComponentStyle[c]) AParameters.FComponents[c] = component;
  FHasCodingStyle = true;
}

void TkwJPXCodestreamParser::ReadComponentCodingStyle(TkwBigEndianStreamReader& AReader,
                                                      TkwJPXCodingParameters& AParameters) {
  const int index = ReadComponentIndex(AReader);
  const uint8_t scoc = AReader.ReadByte();
  TkwJPXCodingStyleComponent component;
  ReadCodeBlockStyle(AReader, (scoc & 0x01) != 0, component);
  AParameters.FComponents[size_t(index)] = component;
  AParameters.FOwnComponentStyle[size_t(index)] = 1;
}

void TkwJPXCodestreamParser::ReadQuantization(TkwBigEndianStreamReader& AReader, TkwJPXCodingParameters& AParameters) {
  const TkwJPXQuantization q = ReadQuantizationValues(AReader);
  for (size_t c = 0; c < AParameters.FQuantization.size(); ++c)
    if (!AParameters.FOwnQuantization[c]) AParameters.FQuantization[c] = q;
  FHasQuantization = true;
}

void TkwJPXCodestreamParser::ReadComponentQuantization(TkwBigEndianStreamReader& AReader,
                                                       TkwJPXCodingParameters& AParameters) {
  const int index = ReadComponentIndex(AReader);
  AParameters.FQuantization[size_t(index)] = ReadQuantizationValues(AReader);
  AParameters.FOwnQuantization[size_t(index)] = 1;
}

void TkwJPXCodestreamParser::ReadProgressionChanges(TkwBigEndianStreamReader& AReader,
                                                    TkwJPXCodingParameters& AParameters) {
  const bool wide = FImage.FSize.FComponents.size() >= 257;
  const size_t entry = wide ? 9 : 7;
  if (AReader.Remaining() < entry) kwJPXFail();
  while (AReader.Remaining() >= entry) {
    TkwJPXProgressionChange change;
    change.FResolutionStart = AReader.ReadByte();
    change.FComponentStart = int(wide ? AReader.ReadInt16() : AReader.ReadByte());
    change.FLayerEnd = int(AReader.ReadInt16());
    change.FResolutionEnd = AReader.ReadByte();
    change.FComponentEnd = int(wide ? AReader.ReadInt16() : AReader.ReadByte());
    if (change.FComponentEnd == 0) change.FComponentEnd = 16384;
    const uint8_t order = AReader.ReadByte();
    if (order > 4) kwJPXFail();
    change.FOrder = TkwJPXProgressionOrder(order);
    AParameters.FProgressionChanges.push_back(change);
  }
}

void TkwJPXCodestreamParser::ReadTileParts() {
  // Tile-parts follow one another; a damaged or truncated one ends the
  // reading, and the tiles read before it still decode.
  while (FReader.Remaining() >= 2) {
    const size_t start = FReader.Position();
    if (FReader.ReadInt16() != kSOT) break;
    try {
      if (!ReadTilePart(start)) break;
    } catch (const EkwJPXException&) {
      break;
    }
  }
}

bool TkwJPXCodestreamParser::ReadTilePart(size_t AStart) {
  TkwBigEndianStreamReader sot = Segment(FReader);
  if (sot.Length() != 8) kwJPXFail();
  const uint32_t index = sot.ReadInt16();
  const uint32_t length = sot.ReadInt32();
  if (index >= FImage.FTiles.size()) kwJPXFail();
  // Psot 0: the tile-part runs to the end of the codestream (its EOC aside).
  size_t end = FReader.Length();
  if (length == 0) {
    if (end >= 2 && FReader.Data()[end - 2] == 0xFF && FReader.Data()[end - 1] == 0xD9) end -= 2;
  } else {
    if (length < 14) kwJPXFail();
    end = std::min<size_t>(AStart + length, end);  // a truncated tile-part keeps what it has
  }
  TkwJPXTileData& tile = FImage.FTiles[index];
  const size_t partNumber = FTilePartCount++;
  for (;;) {
    if (FReader.Position() + 2 > end) kwJPXFail();
    const uint32_t code = FReader.ReadInt16();
    if (code == kSOD) break;
    if (code < 0xFF00) kwJPXFail();
    TkwBigEndianStreamReader content = Segment(FReader);
    if (FReader.Position() > end) kwJPXFail();
    if (code == kCOD || code == kCOC || code == kQCD || code == kQCC || code == kPOC) {
      if (!tile.FHasOwnParameters) {
        tile.FParameters = FImage.FMain;
        std::fill(tile.FParameters.FOwnComponentStyle.begin(), tile.FParameters.FOwnComponentStyle.end(), 0);
        std::fill(tile.FParameters.FOwnQuantization.begin(), tile.FParameters.FOwnQuantization.end(), 0);
        tile.FHasOwnParameters = true;
      }
      switch (code) {
        case kCOD: ReadCodingStyle(content, tile.FParameters); break;
        case kCOC: ReadComponentCodingStyle(content, tile.FParameters); break;
        case kQCD: ReadQuantization(content, tile.FParameters); break;
        case kQCC: ReadComponentQuantization(content, tile.FParameters); break;
        default:
          // A tile's own progression changes replace the main header's.
          if (!tile.FHasOwnProgressionChanges) tile.FParameters.FProgressionChanges.clear();
          tile.FHasOwnProgressionChanges = true;
          ReadProgressionChanges(content, tile.FParameters);
          break;
      }
    } else if (code == kPPT) {
      content.ReadByte();  // Zppt
      tile.FPackedHeaders.insert(tile.FPackedHeaders.end(), content.Data() + content.Position(),
                                 content.Data() + content.Length());
    }
  }
  if (partNumber < FPackedMainHeaders.size()) {
    const std::vector<uint8_t>& headers = FPackedMainHeaders[partNumber];
    tile.FPackedHeaders.insert(tile.FPackedHeaders.end(), headers.begin(), headers.end());
  }
  const size_t dataStart = FReader.Position();
  if (dataStart > end) kwJPXFail();
  tile.FParts.emplace_back(dataStart + FImage.FCodestreamOffset, end - dataStart);
  FReader.Seek(end);
  return end < FReader.Length();
}

}  // namespace kw
