#include "engine/filters/kwPDFCCITTFaxDecodeFilter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "engine/base/kwPDFObjects.h"

namespace kw {
namespace {

// ---- code tables (ITU-T T.4, tables 2 and 3) --------------------------------

struct TCode {
  const char* Bits;
  int16_t Run;
};

constexpr TCode kWhiteCodes[] = {
    {"00110101", 0},     {"000111", 1},       {"0111", 2},         {"1000", 3},         {"1011", 4},
    {"1100", 5},         {"1110", 6},         {"1111", 7},         {"10011", 8},        {"10100", 9},
    {"00111", 10},       {"01000", 11},       {"001000", 12},      {"000011", 13},      {"110100", 14},
    {"110101", 15},      {"101010", 16},      {"101011", 17},      {"0100111", 18},     {"0001100", 19},
    {"0001000", 20},     {"0010111", 21},     {"0000011", 22},     {"0000100", 23},     {"0101000", 24},
    {"0101011", 25},     {"0010011", 26},     {"0100100", 27},     {"0011000", 28},     {"00000010", 29},
    {"00000011", 30},    {"00011010", 31},    {"00011011", 32},    {"00010010", 33},    {"00010011", 34},
    {"00010100", 35},    {"00010101", 36},    {"00010110", 37},    {"00010111", 38},    {"00101000", 39},
    {"00101001", 40},    {"00101010", 41},    {"00101011", 42},    {"00101100", 43},    {"00101101", 44},
    {"00000100", 45},    {"00000101", 46},    {"00001010", 47},    {"00001011", 48},    {"01010010", 49},
    {"01010011", 50},    {"01010100", 51},    {"01010101", 52},    {"00100100", 53},    {"00100101", 54},
    {"01011000", 55},    {"01011001", 56},    {"01011010", 57},    {"01011011", 58},    {"01001010", 59},
    {"01001011", 60},    {"00110010", 61},    {"00110011", 62},    {"00110100", 63},    {"11011", 64},
    {"10010", 128},      {"010111", 192},     {"0110111", 256},    {"00110110", 320},   {"00110111", 384},
    {"01100100", 448},   {"01100101", 512},   {"01101000", 576},   {"01100111", 640},   {"011001100", 704},
    {"011001101", 768},  {"011010010", 832},  {"011010011", 896},  {"011010100", 960},  {"011010101", 1024},
    {"011010110", 1088}, {"011010111", 1152}, {"011011000", 1216}, {"011011001", 1280}, {"011011010", 1344},
    {"011011011", 1408}, {"010011000", 1472}, {"010011001", 1536}, {"010011010", 1600}, {"011000", 1664},
    {"010011011", 1728}};

constexpr TCode kBlackCodes[] = {
    {"0000110111", 0},     {"010", 1},            {"11", 2},             {"10", 3},
    {"011", 4},            {"0011", 5},           {"0010", 6},           {"00011", 7},
    {"000101", 8},         {"000100", 9},         {"0000100", 10},       {"0000101", 11},
    {"0000111", 12},       {"00000100", 13},      {"00000111", 14},      {"000011000", 15},
    {"0000010111", 16},    {"0000011000", 17},    {"0000001000", 18},    {"00001100111", 19},
    {"00001101000", 20},   {"00001101100", 21},   {"00000110111", 22},   {"00000101000", 23},
    {"00000010111", 24},   {"00000011000", 25},   {"000011001010", 26},  {"000011001011", 27},
    {"000011001100", 28},  {"000011001101", 29},  {"000001101000", 30},  {"000001101001", 31},
    {"000001101010", 32},  {"000001101011", 33},  {"000011010010", 34},  {"000011010011", 35},
    {"000011010100", 36},  {"000011010101", 37},  {"000011010110", 38},  {"000011010111", 39},
    {"000001101100", 40},  {"000001101101", 41},  {"000011011010", 42},  {"000011011011", 43},
    {"000001010100", 44},  {"000001010101", 45},  {"000001010110", 46},  {"000001010111", 47},
    {"000001100100", 48},  {"000001100101", 49},  {"000001010010", 50},  {"000001010011", 51},
    {"000000100100", 52},  {"000000110111", 53},  {"000000111000", 54},  {"000000100111", 55},
    {"000000101000", 56},  {"000001011000", 57},  {"000001011001", 58},  {"000000101011", 59},
    {"000000101100", 60},  {"000001011010", 61},  {"000001100110", 62},  {"000001100111", 63},
    {"0000001111", 64},    {"000011001000", 128}, {"000011001001", 192}, {"000001011011", 256},
    {"000000110011", 320}, {"000000110100", 384}, {"000000110101", 448}, {"0000001101100", 512},
    {"0000001101101", 576}, {"0000001001010", 640}, {"0000001001011", 704}, {"0000001001100", 768},
    {"0000001001101", 832}, {"0000001110010", 896}, {"0000001110011", 960}, {"0000001110100", 1024},
    {"0000001110101", 1088}, {"0000001110110", 1152}, {"0000001110111", 1216}, {"0000001010010", 1280},
    {"0000001010011", 1344}, {"0000001010100", 1408}, {"0000001010101", 1472}, {"0000001011010", 1536},
    {"0000001011011", 1600}, {"0000001100100", 1664}, {"0000001100101", 1728}};

// Extended make-up codes, the same for both colours.
constexpr TCode kExtendedCodes[] = {
    {"00000001000", 1792},  {"00000001100", 1856},  {"00000001101", 1920},  {"000000010010", 1984},
    {"000000010011", 2048}, {"000000010100", 2112}, {"000000010101", 2176}, {"000000010110", 2240},
    {"000000010111", 2304}, {"000000011100", 2368}, {"000000011101", 2432}, {"000000011110", 2496},
    {"000000011111", 2560}};

constexpr int kLookupBits = 13;
constexpr int16_t kInvalid = -1;
constexpr int16_t kEOL = -2;

struct TLookup {
  int16_t Run = kInvalid;
  uint8_t Length = 0;
};

// Every 13-bit pattern mapped to the code it starts with.
struct TRunTable {
  std::array<TLookup, 1 << kLookupBits> Entries;
  void Put(const char* ABits, int16_t ARun) {
    const int length = int(std::char_traits<char>::length(ABits));
    unsigned code = 0;
    for (int i = 0; i < length; ++i) code = code << 1 | unsigned(ABits[i] - '0');
    const unsigned shift = unsigned(kLookupBits - length);
    for (unsigned fill = 0; fill < (1u << shift); ++fill) Entries[(code << shift) | fill] = {ARun, uint8_t(length)};
  }
  TRunTable(const TCode* ACodes, size_t ACount) {
    for (size_t i = 0; i < ACount; ++i) Put(ACodes[i].Bits, ACodes[i].Run);
    for (const TCode& c : kExtendedCodes) Put(c.Bits, c.Run);
    Put("000000000001", kEOL);
  }
};

const TRunTable& WhiteTable() {
  static const TRunTable table(kWhiteCodes, std::size(kWhiteCodes));
  return table;
}
const TRunTable& BlackTable() {
  static const TRunTable table(kBlackCodes, std::size(kBlackCodes));
  return table;
}

// Two-dimensional mode codes (T.4 table 4).
enum TMode : int8_t { mInvalid, mPass, mHorizontal, mV0, mVR1, mVR2, mVR3, mVL1, mVL2, mVL3 };

struct TModeTable {
  std::array<std::pair<TMode, uint8_t>, 128> Entries{};
  void Put(const char* ABits, TMode AMode) {
    const int length = int(std::char_traits<char>::length(ABits));
    unsigned code = 0;
    for (int i = 0; i < length; ++i) code = code << 1 | unsigned(ABits[i] - '0');
    const unsigned shift = unsigned(7 - length);
    for (unsigned fill = 0; fill < (1u << shift); ++fill) Entries[(code << shift) | fill] = {AMode, uint8_t(length)};
  }
  TModeTable() {
    Put("1", mV0);
    Put("011", mVR1);
    Put("000011", mVR2);
    Put("0000011", mVR3);
    Put("010", mVL1);
    Put("000010", mVL2);
    Put("0000010", mVL3);
    Put("0001", mPass);
    Put("001", mHorizontal);
  }
};

const TModeTable& ModeTable() {
  static const TModeTable table;
  return table;
}

// The input ran out in the middle of a row.
struct TEndOfData {};

class TBitReader {
public:
  explicit TBitReader(const TkwBytes& AData) : FData(AData), FBits(AData.size() * 8) {}
  // The next ACount (at most 24) bits, zeros past the end.
  uint32_t Peek(int ACount) const {
    uint32_t v = 0;
    size_t byte = FPos / 8;
    for (int i = 0; i < 4; ++i, ++byte) v = v << 8 | (byte < FData.size() ? FData[byte] : 0);
    return (v << (FPos % 8)) >> (32 - ACount);
  }
  void Skip(int ACount) {
    FPos += size_t(ACount);
    if (FPos > FBits) throw TEndOfData();
  }
  bool AtEnd() const { return FPos >= FBits; }
  void Align() { FPos = std::min(FBits, (FPos + 7) & ~size_t(7)); }
  // Skips end-of-line codes (at least 11 zero bits then a one) and the fill
  // before them; true when the data ended in fill.
  bool SkipEOLs() {
    for (;;) {
      size_t zeros = 0;
      while (FPos + zeros < FBits && Peek24At(FPos + zeros) == 0) ++zeros;
      if (FPos + zeros >= FBits) {
        if (zeros >= 11) FPos = FBits;
        return AtEnd();
      }
      if (zeros < 11) return false;
      FPos += zeros + 1;
    }
  }
  // True when nothing but zero bits (fill) is left.
  bool OnlyFillLeft() const {
    for (size_t p = FPos; p < FBits; ++p)
      if (Peek24At(p)) return false;
    return true;
  }
  // True when an EOL starts here (11 zeros then a one, no fill).
  bool AtEOL() const { return !AtEnd() && Peek(12) == 1; }

private:
  int Peek24At(size_t ABit) const { return (FData[ABit / 8] >> (7 - ABit % 8)) & 1; }
  const TkwBytes& FData;
  size_t FBits;
  size_t FPos = 0;
};

// A run of one colour: make-up codes and a terminating code.
int ReadRun(TBitReader& AReader, bool ABlack) {
  const TRunTable& table = ABlack ? BlackTable() : WhiteTable();
  int total = 0;
  for (;;) {
    if (AReader.AtEnd()) throw TEndOfData();
    const TLookup& e = table.Entries[AReader.Peek(kLookupBits)];
    if (e.Run < 0) throw EkwPDFCCITTFaxDecodeException();
    AReader.Skip(e.Length);
    total += e.Run;
    if (total > (1 << 24)) throw EkwPDFCCITTFaxDecodeException();
    if (e.Run < 64) return total;
  }
}

// The positions where a row changes colour, strictly increasing and below
// the width; zero-length runs cancel out.
void Normalize(const std::vector<int>& AChanges, int AColumns, std::vector<int>& ATransitions) {
  ATransitions.clear();
  for (int p : AChanges) {
    if (p >= AColumns) break;
    if (!ATransitions.empty() && ATransitions.back() == p)
      ATransitions.pop_back();
    else
      ATransitions.push_back(p);
  }
}

void DecodeRow1D(TBitReader& AReader, int AColumns, std::vector<int>& AChanges) {
  AChanges.clear();
  int a0 = 0;
  bool black = false;
  while (a0 < AColumns) {
    a0 += ReadRun(AReader, black);
    if (a0 > AColumns) throw EkwPDFCCITTFaxDecodeException();
    AChanges.push_back(a0);
    black = !black;
  }
}

// ARef: the transitions of the reference row followed by sentinels.
void DecodeRow2D(TBitReader& AReader, int AColumns, const std::vector<int>& ARef, std::vector<int>& AChanges) {
  AChanges.clear();
  int a0 = -1;
  bool black = false;
  size_t first = 0;  // first reference transition right of a0
  while (a0 < AColumns) {
    while (ARef[first] <= a0) ++first;
    size_t i = first;
    if ((i & 1) != (black ? 1u : 0u)) ++i;  // even: to black, odd: to white
    const int b1 = ARef[i], b2 = ARef[i + 1];
    if (AReader.AtEnd()) throw TEndOfData();
    const auto [mode, length] = ModeTable().Entries[AReader.Peek(7)];
    if (mode == mInvalid) throw EkwPDFCCITTFaxDecodeException();
    AReader.Skip(length);
    const int start = std::max(a0, 0);
    switch (mode) {
      case mPass:
        if (b2 < start) throw EkwPDFCCITTFaxDecodeException();
        a0 = b2;
        break;
      case mHorizontal: {
        const int a1 = start + ReadRun(AReader, black);
        const int a2 = a1 + ReadRun(AReader, !black);
        if (a1 > AColumns || a2 > AColumns) throw EkwPDFCCITTFaxDecodeException();
        AChanges.push_back(a1);
        AChanges.push_back(a2);
        a0 = a2;
        break;
      }
      default: {
        static constexpr int kOffsets[] = {0, 0, 0, 0, 1, 2, 3, -1, -2, -3};
        const int a1 = b1 + kOffsets[mode];
        if (a1 < start || a1 > AColumns) throw EkwPDFCCITTFaxDecodeException();
        AChanges.push_back(a1);
        a0 = a1;
        black = !black;
        break;
      }
    }
  }
}

void EmitRow(const std::vector<int>& AChanges, int AColumns, bool ABlackIs1, TkwBytes& AOut) {
  const size_t rowBytes = (size_t(AColumns) + 7) / 8;
  const size_t base = AOut.size();
  AOut.resize(base + rowBytes, 0xFF);
  uint8_t* row = AOut.data() + base;
  int start = 0;
  bool black = false;
  for (int p : AChanges) {
    const int end = std::min(p, AColumns);
    if (black)
      for (int x = start; x < end; ++x) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
    start = std::max(start, end);
    black = !black;
  }
  if (black)
    for (int x = start; x < AColumns; ++x) row[x >> 3] &= uint8_t(~(0x80 >> (x & 7)));
  if (ABlackIs1)
    for (size_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(~row[i]);
}

}  // namespace

void TkwPDFCCITTFaxDecodeFilter::ReadParameters(const TkwPDFDictionary* AParameters) {
  if (AParameters) {
    FK = AParameters->GetInteger("K", 0);
    FEndOfLine = AParameters->GetBoolean("EndOfLine", false);
    FEncodedByteAlign = AParameters->GetBoolean("EncodedByteAlign", false);
    FColumns = AParameters->GetInteger("Columns", 1728);
    FRows = AParameters->GetInteger("Rows", 0);
    FEndOfBlock = AParameters->GetBoolean("EndOfBlock", true);
    FBlackIs1 = AParameters->GetBoolean("BlackIs1", false);
    FDamagedRowsBeforeError = AParameters->GetInteger("DamagedRowsBeforeError", 0);
  }
  if (FK == kwInvalidValue) FK = 0;
  FEncodingScheme = FK < 0   ? TkwPDFCCITTFaxEncodingScheme::fesTwoDimensional
                    : FK == 0 ? TkwPDFCCITTFaxEncodingScheme::fesOneDimensional
                              : TkwPDFCCITTFaxEncodingScheme::fesMixed;
  FTwoDimensionalLineCount = FK > 0 ? FK - 1 : 0;
}

void TkwPDFCCITTFaxDecodeFilter::Write(TkwPDFDictionary& AParameters) const {
  if (FEncodingScheme == TkwPDFCCITTFaxEncodingScheme::fesTwoDimensional)
    AParameters.AddInteger("K", -1);
  else if (FEncodingScheme == TkwPDFCCITTFaxEncodingScheme::fesMixed)
    AParameters.AddInteger("K", FTwoDimensionalLineCount + 1);
  AParameters.AddBoolean("EndOfLine", FEndOfLine);
  AParameters.AddBoolean("EncodedByteAlign", FEncodedByteAlign);
  AParameters.AddInteger("Columns", FColumns);
  AParameters.AddInteger("Rows", FRows);
  AParameters.AddBoolean("EndOfBlock", FEndOfBlock);
  AParameters.AddBoolean("BlackIs1", FBlackIs1);
  AParameters.AddInteger("DamagedRowsBeforeError", FDamagedRowsBeforeError);
}

TkwBytes TkwPDFCCITTFaxDecodeFilter::DecodePass(const TkwBytes& AData, bool AByteAlign, bool& AFailed) const {
  AFailed = false;
  TkwBytes out;
  const int columns = FColumns;
  const size_t rowBytes = (size_t(columns) + 7) / 8;
  const int32_t rowLimit = FRows > 0 ? FRows : INT32_MAX;
  TBitReader reader(AData);
  std::vector<int> changes, transitions, ref;
  auto setReference = [&] {
    Normalize(changes, columns, transitions);
    ref.assign(transitions.begin(), transitions.end());
    ref.insert(ref.end(), 3, columns);
  };
  ref.assign(3, columns);  // an all-white row before the first
  try {
    for (int32_t rows = 0; rows < rowLimit && out.size() + rowBytes <= FOutputLimit; ++rows) {
      if (AByteAlign && rows > 0) reader.Align();
      if (reader.OnlyFillLeft()) break;
      bool twoDimensional = FK < 0;
      if (FK < 0) {
        if (reader.AtEnd() || reader.AtEOL()) break;  // end of block
      } else {
        if (reader.SkipEOLs()) break;
        if (FK > 0) {
          twoDimensional = reader.Peek(1) == 0;  // tag bit: 1 one-dimensional, 0 two-dimensional
          reader.Skip(1);
        }
      }
      if (twoDimensional)
        DecodeRow2D(reader, columns, ref, changes);
      else
        DecodeRow1D(reader, columns, changes);
      EmitRow(changes, columns, FBlackIs1, out);
      setReference();
    }
  } catch (const TEndOfData&) {
    // The row in progress is incomplete: the rows before it stand.
  } catch (const EkwPDFCCITTFaxDecodeException&) {
    AFailed = true;
  }
  return out;
}

TkwBytes TkwPDFCCITTFaxDecodeFilter::DoDecode(const TkwBytes& AData) {
  if (FColumns < 1 || FColumns > (1 << 20)) throw EkwPDFAbortException();
  bool failed = false;
  TkwBytes out = DecodePass(AData, FEncodedByteAlign, failed);
  if (!failed) return out;
  // Encoders disagree about byte alignment: try the other one, and keep the
  // pass that decoded more rows (the clean one when they tie).
  bool failedAgain = false;
  TkwBytes retry = DecodePass(AData, !FEncodedByteAlign, failedAgain);
  if (retry.size() > out.size() || (retry.size() == out.size() && !failedAgain)) return retry;
  return out;
}

}  // namespace kw
