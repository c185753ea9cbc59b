#include "engine/codecs/kwJPXBoxParser.h"

#include <algorithm>

#include "engine/codecs/kwJPXCodestreamParser.h"

namespace kw {
namespace {

constexpr uint32_t BoxType(const char (&AName)[5]) {
  return uint32_t(uint8_t(AName[0])) << 24 | uint32_t(uint8_t(AName[1])) << 16 | uint32_t(uint8_t(AName[2])) << 8 |
         uint32_t(uint8_t(AName[3]));
}

constexpr uint32_t kSignature = BoxType("jP  ");
constexpr uint32_t kHeader = BoxType("jp2h");
constexpr uint32_t kImageHeader = BoxType("ihdr");
constexpr uint32_t kColorSpecification = BoxType("colr");
constexpr uint32_t kPalette = BoxType("pclr");
constexpr uint32_t kComponentMapping = BoxType("cmap");
constexpr uint32_t kChannelDefinition = BoxType("cdef");
constexpr uint32_t kCodestream = BoxType("jp2c");
constexpr int kMaxBoxDepth = 4;

}  // namespace

bool TkwJPXBoxParser::Parse(TkwJPXImage& AImage) {
  TkwJPXBoxParser parser(AImage);
  TkwBigEndianStreamReader reader(AImage.FData.data(), AImage.FData.size());
  parser.ReadBoxes(reader, 0);
  if (!parser.FHasCodestream) return false;
  TkwJPXCodestreamParser::Parse(AImage, parser.FCodestreamOffset, parser.FCodestreamLength);
  return true;
}

void TkwJPXBoxParser::ReadBoxes(TkwBigEndianStreamReader& AReader, int ADepth) {
  if (ADepth > kMaxBoxDepth) kwJPXFail();
  const size_t base = size_t(AReader.Data() - FImage.FData.data());
  while (AReader.Remaining() >= 8) {
    const uint32_t length = AReader.ReadInt32();
    const uint32_t type = AReader.ReadInt32();
    uint64_t content;
    if (length == 0) {
      content = AReader.Remaining();
    } else if (length == 1) {
      const uint64_t extended = AReader.ReadInt64();
      if (extended < 16) kwJPXFail();
      content = extended - 16;
    } else {
      if (length < 8) kwJPXFail();
      content = length - 8;
    }
    if (content > AReader.Remaining()) kwJPXFail();
    TkwBigEndianStreamReader box(AReader.Data() + AReader.Position(), size_t(content));
    const size_t boxOffset = base + AReader.Position();
    AReader.Skip(size_t(content));
    switch (type) {
      case kSignature:
        if (content != 4 || box.ReadInt32() != 0x0D0A870A) kwJPXFail();
        break;
      case kHeader: ReadBoxes(box, ADepth + 1); break;
      case kImageHeader:
        if (content != 14) kwJPXFail();
        break;
      case kColorSpecification: ReadColorSpecification(box); break;
      case kPalette: ReadPalette(box); break;
      case kComponentMapping: ReadComponentMapping(box); break;
      case kChannelDefinition: ReadChannelDefinition(box); break;
      case kCodestream:
        if (!FHasCodestream) {
          FHasCodestream = true;
          FCodestreamOffset = boxOffset;
          FCodestreamLength = size_t(content);
        }
        break;
      default: break;
    }
  }
}

void TkwJPXBoxParser::ReadColorSpecification(TkwBigEndianStreamReader& AReader) {
  // The first colour specification is the one to use; later ones are alternatives.
  if (FHasColorSpecification) return;
  const uint8_t method = AReader.ReadByte();
  AReader.Skip(2);  // PREC, APPROX
  if (method == 1) {
    FImage.FColor.FEnumeratedColorSpace = int(AReader.ReadInt32());
  } else if (method == 2 || method == 3) {
    FImage.FColor.FHasICCProfile = true;
  } else {
    return;
  }
  FHasColorSpecification = true;
}

void TkwJPXBoxParser::ReadPalette(TkwBigEndianStreamReader& AReader) {
  const uint32_t entries = AReader.ReadInt16();
  const uint32_t columns = AReader.ReadByte();
  if (entries == 0 || entries > 1024 || columns == 0) kwJPXFail();
  TkwJPXColorInfo& color = FImage.FColor;
  color.FPaletteBits.clear();
  for (uint32_t c = 0; c < columns; ++c) {
    const int bits = (AReader.ReadByte() & 0x7F) + 1;
    if (bits > 16) kwJPXFail();
    color.FPaletteBits.push_back(bits);
  }
  color.FPaletteColumns.assign(columns, std::vector<int32_t>(entries));
  for (uint32_t e = 0; e < entries; ++e)
    for (uint32_t c = 0; c < columns; ++c)
      color.FPaletteColumns[c][e] = int32_t(AReader.ReadNumber((color.FPaletteBits[c] + 7) / 8));
  // Entries wider than their stated depth: the depth is the bytes they take.
  for (uint32_t c = 0; c < columns; ++c) {
    const int32_t widest = *std::max_element(color.FPaletteColumns[c].begin(), color.FPaletteColumns[c].end());
    if (widest >= (int32_t(1) << color.FPaletteBits[c])) color.FPaletteBits[c] = (color.FPaletteBits[c] + 7) / 8 * 8;
  }
}

void TkwJPXBoxParser::ReadComponentMapping(TkwBigEndianStreamReader& AReader) {
  FImage.FColor.FMapping.clear();
  while (AReader.Remaining() >= 4) {
    const int component = int(AReader.ReadInt16());
    const uint8_t type = AReader.ReadByte();
    const uint8_t column = AReader.ReadByte();
    FImage.FColor.FMapping.emplace_back(component, type == 1 ? int(column) : -1);
  }
}

void TkwJPXBoxParser::ReadChannelDefinition(TkwBigEndianStreamReader& AReader) {
  const uint32_t count = AReader.ReadInt16();
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t channel = AReader.ReadInt16();
    const uint32_t type = AReader.ReadInt16();
    AReader.ReadInt16();  // association
    if (type == 1 || type == 2) {
      FImage.FColor.FOpacityChannel = int(channel);
      FImage.FColor.FPremultipliedOpacity = type == 2;
    }
  }
}

std::unique_ptr<TkwJPXImage> TkwJPXImage::DecodeImage(std::vector<uint8_t> AData) {
  auto image = std::make_unique<TkwJPXImage>();
  image->FData = std::move(AData);
  if (image->FData.size() < 2) kwJPXFail();
  if (image->FData[0] == 0xFF) {
    TkwJPXCodestreamParser::Parse(*image, 0, image->FData.size());
  } else if (!TkwJPXBoxParser::Parse(*image)) {
    kwJPXFail();
  }
  return image;
}

int TkwJPXImage::MinDecompositionLevels() const {
  int result = kwJPXMaxDecompositionLevels;
  auto take = [&result](const TkwJPXCodingParameters& AParameters) {
    for (const TkwJPXCodingStyleComponent& c : AParameters.FComponents)
      result = std::min(result, c.FDecompositionLevelCount);
  };
  take(FMain);
  for (const TkwJPXTileData& tile : FTiles)
    if (tile.FHasOwnParameters) take(tile.FParameters);
  return result;
}

}  // namespace kw
