// CCITT fax decoding on hand-assembled code sequences (ITU-T T.4 / T.6).
#include <gtest/gtest.h>

#include <string>

#include "engine/base/kwPDFObjects.h"
#include "engine/filters/kwPDFStreamFilter.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// "0011 000111" -> bytes, most significant bit first, zero-padded.
TkwBytes Bits(const std::string& ABits) {
  TkwBytes out;
  int n = 0;
  for (char c : ABits) {
    if (c != '0' && c != '1') continue;
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= uint8_t(0x80 >> (n % 8));
    ++n;
  }
  return out;
}

using kwtest::Hex;

TkwBytes Fax(const TkwBytes& AData, int AK, int AColumns, bool ABlackIs1 = false, int ARows = 0,
             bool AByteAlign = false) {
  auto d = kwMake<TkwPDFDictionary>();
  d->AddName("Filter", "CCITTFaxDecode");
  auto p = kwMake<TkwPDFDictionary>();
  p->AddInteger("K", AK);
  p->AddInteger("Columns", AColumns);
  if (ARows) p->AddInteger("Rows", ARows);
  if (ABlackIs1) p->AddBoolean("BlackIs1", true);
  if (AByteAlign) p->AddBoolean("EncodedByteAlign", true);
  d->Add("DecodeParms", p.get());
  return TkwPDFStreamFilter::DecodeStream(*d, AData);
}

// The row "white 3, black 2, white 3" (pixels 111 00 111 = E7).
const char* kRow1D = "1000 11 1000";                 // runs W3 B2 W3
const char* kRow2DFirst = "001 1000 11  1";           // H(W3, B2), V0 against all white
const char* kRow2DSame = "1 1 1";                     // V0 V0 V0 against the row above
const char* kEOL = "000000000001";

}  // namespace

TEST(CCITTFax, OneDimensional) {
  EXPECT_EQ(Hex(Fax(Bits(kRow1D), 0, 8)), "E7");
  // EOLs between rows are skipped; two rows.
  EXPECT_EQ(Hex(Fax(Bits(std::string(kEOL) + kRow1D + kEOL + kRow1D + kEOL + kEOL), 0, 8)), "E7E7");
  // BlackIs1 inverts the rows; Rows stops early.
  EXPECT_EQ(Hex(Fax(Bits(std::string(kRow1D) + kRow1D), 0, 8, true)), "1818");
  EXPECT_EQ(Hex(Fax(Bits(std::string(kRow1D) + kRow1D), 0, 8, false, 1)), "E7");
  // Columns not a multiple of 8: a 10-pixel row W3 B2 W5 is E7 then
  // 11 and white padding.
  EXPECT_EQ(Hex(Fax(Bits("1000 11 1100"), 0, 10)), "E7FF");
}

TEST(CCITTFax, DefaultsAreOneDimensional1728Columns) {
  // Make-up 1728 then terminating 0: one white row of 216 bytes.
  auto d = kwMake<TkwPDFDictionary>();
  d->AddName("Filter", "CCF");
  const TkwBytes out = TkwPDFStreamFilter::DecodeStream(*d, Bits("010011011 00110101"));
  EXPECT_EQ(out, TkwBytes(216, 0xFF));
}

TEST(CCITTFax, LongRunsUseMakeUpCodes) {
  // 2000 columns: white 1984 (extended make-up) + white 16, then nothing.
  const TkwBytes out = Fax(Bits("000000010010 101010"), 0, 2000);
  EXPECT_EQ(out, TkwBytes(250, 0xFF));
  // Black 64 (make-up) + black 0 after white 0 across 64 columns.
  EXPECT_EQ(Fax(Bits("00110101 0000001111 0000110111"), 0, 64), TkwBytes(8, 0x00));
}

TEST(CCITTFax, TwoDimensionalGroup4) {
  const std::string data = std::string(kRow2DFirst) + kRow2DSame + kEOL + kEOL;
  EXPECT_EQ(Hex(Fax(Bits(data), -1, 8)), "E7E7");
  // Without the end-of-block the data's end ends decoding.
  EXPECT_EQ(Hex(Fax(Bits(std::string(kRow2DFirst) + kRow2DSame), -1, 8)), "E7E7");
  // Vertical offsets: row 2 = 11100111 -> 11000011 (VL1 on the first
  // change, VR1 on the second, V0 at the end).
  EXPECT_EQ(Hex(Fax(Bits(std::string(kRow2DFirst) + "010 011 1"), -1, 8)), "E7C3");
  // Pass mode: row 2 all white skips the black run of row 1.
  EXPECT_EQ(Hex(Fax(Bits(std::string(kRow2DFirst) + "0001 1"), -1, 8)), "E7FF");
}

TEST(CCITTFax, MixedGroup3TwoDimensional) {
  // EOL + tag 1 (one-dimensional row), EOL + tag 0 (two-dimensional row).
  const std::string data = std::string(kEOL) + "1" + kRow1D + kEOL + "0" + kRow2DSame + kEOL + "1";
  EXPECT_EQ(Hex(Fax(Bits(data), 2, 8)), "E7E7");
}

TEST(CCITTFax, ByteAlignmentIsRetried) {
  // Rows padded to byte boundaries, but EncodedByteAlign not set: the
  // second pass with alignment decodes them.
  const std::string row1 = std::string(kRow2DFirst) + "000000";  // 10 bits + 6 fill
  const std::string row2 = std::string(kRow2DSame) + "00000";    // 3 bits + 5 fill
  EXPECT_EQ(Hex(Fax(Bits(row1 + row2), -1, 8, false, 2)), "E7E7");
  EXPECT_EQ(Hex(Fax(Bits(row1 + row2), -1, 8, false, 2, true)), "E7E7");
}

TEST(CCITTFax, CorruptDataKeepsDecodedRows) {
  // A run beyond the columns in row 2: row 1 stands.
  const std::string data = std::string(kRow1D) + "1000 11 1011";  // W3 B2 W4 > 8
  EXPECT_EQ(Hex(Fax(Bits(data), 0, 8)), "E7");
  // Garbage never reads past the input or loops.
  TkwBytes noise(4096);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = uint8_t(i * 37 + 11);
  for (int k : {-1, 0, 3}) EXPECT_LE(Fax(noise, k, 1728).size(), 4096u * 216u);
  // Columns out of range: nothing.
  EXPECT_TRUE(Fax(Bits(kRow1D), 0, 0).empty());
}
