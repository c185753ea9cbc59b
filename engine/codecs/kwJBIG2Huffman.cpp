#include "engine/codecs/kwJBIG2Huffman.h"

#include <array>

#include "engine/codecs/kwJBIG2Bitmap.h"

namespace kw {

namespace {

constexpr auto N = TkwJBIG2HuffmanLineKind::jhlNormal;
constexpr auto L = TkwJBIG2HuffmanLineKind::jhlLower;
constexpr auto U = TkwJBIG2HuffmanLineKind::jhlUpper;
constexpr auto O = TkwJBIG2HuffmanLineKind::jhlOutOfBand;

// The standard tables (prefix length, range length, range low, kind).
const std::vector<TkwJBIG2HuffmanLine>& StandardLines(int ANumber) {
  static const std::array<std::vector<TkwJBIG2HuffmanLine>, 15> tables = {{
      {{1, 4, 0, N}, {2, 8, 16, N}, {3, 16, 272, N}, {3, 32, 65808, U}},
      {{1, 0, 0, N}, {2, 0, 1, N}, {3, 0, 2, N}, {4, 3, 3, N}, {5, 6, 11, N}, {6, 32, 75, U}, {6, 0, 0, O}},
      {{8, 8, -256, N},
       {1, 0, 0, N},
       {2, 0, 1, N},
       {3, 0, 2, N},
       {4, 3, 3, N},
       {5, 6, 11, N},
       {8, 32, -257, L},
       {7, 32, 75, U},
       {6, 0, 0, O}},
      {{1, 0, 1, N}, {2, 0, 2, N}, {3, 0, 3, N}, {4, 3, 4, N}, {5, 6, 12, N}, {5, 32, 76, U}},
      {{7, 8, -255, N},
       {1, 0, 1, N},
       {2, 0, 2, N},
       {3, 0, 3, N},
       {4, 3, 4, N},
       {5, 6, 12, N},
       {7, 32, -256, L},
       {6, 32, 76, U}},
      {{5, 10, -2048, N},
       {4, 9, -1024, N},
       {4, 8, -512, N},
       {4, 7, -256, N},
       {5, 6, -128, N},
       {5, 5, -64, N},
       {4, 5, -32, N},
       {2, 7, 0, N},
       {3, 7, 128, N},
       {3, 8, 256, N},
       {4, 9, 512, N},
       {4, 10, 1024, N},
       {6, 32, -2049, L},
       {6, 32, 2048, U}},
      {{4, 9, -1024, N},
       {3, 8, -512, N},
       {4, 7, -256, N},
       {5, 6, -128, N},
       {5, 5, -64, N},
       {4, 5, -32, N},
       {4, 5, 0, N},
       {5, 5, 32, N},
       {5, 6, 64, N},
       {4, 7, 128, N},
       {3, 8, 256, N},
       {3, 9, 512, N},
       {3, 10, 1024, N},
       {5, 32, -1025, L},
       {5, 32, 2048, U}},
      {{8, 3, -15, N}, {9, 1, -7, N},  {8, 1, -5, N},  {9, 0, -3, N},  {7, 0, -2, N},       {4, 0, -1, N},
       {2, 1, 0, N},   {5, 0, 2, N},   {6, 0, 3, N},   {3, 4, 4, N},   {6, 1, 20, N},       {4, 4, 22, N},
       {4, 5, 38, N},  {5, 6, 70, N},  {5, 7, 134, N}, {6, 7, 262, N}, {7, 8, 390, N},      {6, 10, 646, N},
       {9, 32, -16, L}, {9, 32, 1670, U}, {2, 0, 0, O}},
      {{8, 4, -31, N},  {9, 2, -15, N},  {8, 2, -11, N},  {9, 1, -7, N},   {7, 1, -5, N},       {4, 1, -3, N},
       {3, 1, -1, N},   {3, 1, 1, N},    {5, 1, 3, N},    {6, 1, 5, N},    {3, 5, 7, N},        {6, 2, 39, N},
       {4, 5, 43, N},   {4, 6, 75, N},   {5, 7, 139, N},  {5, 8, 267, N},  {6, 8, 523, N},      {7, 9, 779, N},
       {6, 11, 1291, N}, {9, 32, -32, L}, {9, 32, 3339, U}, {2, 0, 0, O}},
      {{7, 4, -21, N},  {8, 0, -5, N},   {7, 0, -4, N},   {5, 0, -3, N},   {2, 2, -2, N},       {5, 0, 2, N},
       {6, 0, 3, N},    {7, 0, 4, N},    {8, 0, 5, N},    {2, 6, 6, N},    {5, 5, 70, N},       {6, 5, 102, N},
       {6, 6, 134, N},  {6, 7, 198, N},  {6, 8, 326, N},  {6, 9, 582, N},  {6, 10, 1094, N},    {7, 11, 2118, N},
       {8, 32, -22, L}, {8, 32, 4166, U}, {2, 0, 0, O}},
      {{1, 0, 1, N},
       {2, 1, 2, N},
       {4, 0, 4, N},
       {4, 1, 5, N},
       {5, 1, 7, N},
       {5, 2, 9, N},
       {6, 2, 13, N},
       {7, 2, 17, N},
       {7, 3, 21, N},
       {7, 4, 29, N},
       {7, 5, 45, N},
       {7, 6, 77, N},
       {7, 32, 141, U}},
      {{1, 0, 1, N},
       {2, 0, 2, N},
       {3, 1, 3, N},
       {5, 0, 5, N},
       {5, 1, 6, N},
       {6, 1, 8, N},
       {7, 0, 10, N},
       {7, 1, 11, N},
       {7, 2, 13, N},
       {7, 3, 17, N},
       {7, 4, 25, N},
       {8, 5, 41, N},
       {8, 32, 73, U}},
      {{1, 0, 1, N},
       {3, 0, 2, N},
       {4, 0, 3, N},
       {5, 0, 4, N},
       {4, 1, 5, N},
       {3, 3, 7, N},
       {6, 1, 15, N},
       {6, 2, 17, N},
       {6, 3, 21, N},
       {6, 4, 29, N},
       {6, 5, 45, N},
       {7, 6, 77, N},
       {7, 32, 141, U}},
      {{3, 0, -2, N}, {3, 0, -1, N}, {1, 0, 0, N}, {3, 0, 1, N}, {3, 0, 2, N}},
      {{7, 4, -24, N},
       {6, 2, -8, N},
       {5, 1, -4, N},
       {4, 0, -2, N},
       {3, 0, -1, N},
       {1, 0, 0, N},
       {3, 0, 1, N},
       {4, 0, 2, N},
       {5, 1, 3, N},
       {6, 2, 5, N},
       {7, 4, 9, N},
       {7, 32, -25, L},
       {7, 32, 25, U}},
  }};
  return tables[size_t(ANumber - 1)];
}

constexpr int kMaxPrefixLength = 32;

}  // namespace

TkwJBIG2HuffmanTable::TkwJBIG2HuffmanTable(std::vector<TkwJBIG2HuffmanLine> ALines) : FLines(std::move(ALines)) {
  int maxLength = 0;
  std::vector<uint32_t> count(kMaxPrefixLength + 1, 0);
  for (const auto& line : FLines) {
    if (line.PrefixLength < 0 || line.PrefixLength > kMaxPrefixLength || line.RangeLength < 0 || line.RangeLength > 32)
      throw EkwJBIG2Exception("bad Huffman table line");
    if (line.Kind == TkwJBIG2HuffmanLineKind::jhlOutOfBand) FHasOutOfBand = true;
    if (line.PrefixLength == 0) continue;
    ++count[size_t(line.PrefixLength)];
    if (line.PrefixLength > maxLength) maxLength = line.PrefixLength;
  }
  FFirstCode.assign(size_t(maxLength) + 1, 0);
  FLinesByLength.assign(size_t(maxLength) + 1, {});
  uint64_t first = 0;
  for (int length = 1; length <= maxLength; ++length) {
    first = (first + count[size_t(length - 1)]) << 1;
    FFirstCode[size_t(length)] = uint32_t(first);
    if (first + count[size_t(length)] > (uint64_t(1) << length)) throw EkwJBIG2Exception("bad Huffman table");
  }
  for (uint32_t i = 0; i < FLines.size(); ++i)
    if (FLines[i].PrefixLength > 0) FLinesByLength[size_t(FLines[i].PrefixLength)].push_back(i);
}

bool TkwJBIG2HuffmanTable::Decode(TkwJBIG2StreamReader& AReader, int32_t& AValue) const {
  uint32_t code = 0;
  for (size_t length = 1; length < FFirstCode.size(); ++length) {
    code = (code << 1) | AReader.ReadBit();
    const auto& lines = FLinesByLength[length];
    if (code >= FFirstCode[length] && code - FFirstCode[length] < lines.size()) {
      const TkwJBIG2HuffmanLine& line = FLines[lines[code - FFirstCode[length]]];
      int64_t value;
      switch (line.Kind) {
        case TkwJBIG2HuffmanLineKind::jhlOutOfBand: return false;
        case TkwJBIG2HuffmanLineKind::jhlLower: value = int64_t(line.RangeLow) - AReader.ReadBits(line.RangeLength); break;
        default: value = int64_t(line.RangeLow) + AReader.ReadBits(line.RangeLength); break;
      }
      if (value < INT32_MIN || value > INT32_MAX) throw EkwJBIG2Exception("Huffman value out of range");
      AValue = int32_t(value);
      return true;
    }
  }
  throw EkwJBIG2Exception("no Huffman code matches");
}

int32_t TkwJBIG2HuffmanTable::DecodeValue(TkwJBIG2StreamReader& AReader) const {
  int32_t v = 0;
  if (!Decode(AReader, v)) throw EkwJBIG2Exception("unexpected out-of-band value");
  return v;
}

const TkwJBIG2HuffmanTable& TkwJBIG2HuffmanTable::Standard(int ANumber) {
  if (ANumber < 1 || ANumber > 15) throw EkwJBIG2Exception("no such standard Huffman table");
  static const std::array<TkwJBIG2HuffmanTable, 15> tables = {
      TkwJBIG2HuffmanTable(StandardLines(1)),  TkwJBIG2HuffmanTable(StandardLines(2)),
      TkwJBIG2HuffmanTable(StandardLines(3)),  TkwJBIG2HuffmanTable(StandardLines(4)),
      TkwJBIG2HuffmanTable(StandardLines(5)),  TkwJBIG2HuffmanTable(StandardLines(6)),
      TkwJBIG2HuffmanTable(StandardLines(7)),  TkwJBIG2HuffmanTable(StandardLines(8)),
      TkwJBIG2HuffmanTable(StandardLines(9)),  TkwJBIG2HuffmanTable(StandardLines(10)),
      TkwJBIG2HuffmanTable(StandardLines(11)), TkwJBIG2HuffmanTable(StandardLines(12)),
      TkwJBIG2HuffmanTable(StandardLines(13)), TkwJBIG2HuffmanTable(StandardLines(14)),
      TkwJBIG2HuffmanTable(StandardLines(15))};
  return tables[size_t(ANumber - 1)];
}

TkwJBIG2HuffmanTablePtr TkwJBIG2HuffmanTable::Parse(TkwJBIG2StreamReader& AReader) {
  const uint8_t flags = AReader.ReadByte();
  const bool hasOutOfBand = flags & 1;
  const int prefixBits = ((flags >> 1) & 7) + 1;
  const int rangeBits = ((flags >> 4) & 7) + 1;
  const int32_t low = AReader.ReadInt32();
  const int32_t high = AReader.ReadInt32();
  if (low > high) throw EkwJBIG2Exception("bad code table range");
  std::vector<TkwJBIG2HuffmanLine> lines;
  for (int64_t current = low; current < high;) {
    const int prefix = int(AReader.ReadBits(prefixBits));
    const int range = int(AReader.ReadBits(rangeBits));
    if (range > 32) throw EkwJBIG2Exception("bad code table line");
    lines.push_back({prefix, range, int32_t(current), N});
    current += int64_t(1) << range;
  }
  lines.push_back({int(AReader.ReadBits(prefixBits)), 32, int32_t(int64_t(low) - 1 < INT32_MIN ? INT32_MIN : low - 1), L});
  lines.push_back({int(AReader.ReadBits(prefixBits)), 32, high, U});
  if (hasOutOfBand) lines.push_back({int(AReader.ReadBits(prefixBits)), 0, 0, O});
  return std::make_shared<TkwJBIG2HuffmanTable>(std::move(lines));
}

}  // namespace kw
