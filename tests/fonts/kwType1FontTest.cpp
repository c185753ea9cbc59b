// Type 1 programs: file layout, eexec, parsing, regeneration, mappings,
// PFB/PFM files, and hostile programs.
#include <gtest/gtest.h>

#include "engine/base/kwPDFObjects.h"
#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"
#include "kwFontFileTestSupport.h"

using namespace kw;
using namespace kwtest;

namespace {

// The tests that read this file skip themselves when it is absent.
const char* const kNimbusT1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

TkwBytes Bytes(const std::string& AText) { return TkwBytes(AText.begin(), AText.end()); }

// A hand-made program: clear text, a binary encrypted part defining two
// glyphs, and the trailer.
TkwBytes SmallProgram(const std::string& AClearText, const std::string& APrivate) {
  // Laid out as clear text, then the eexec-encrypted private part, then the trailer: a newline,
  // 512 zeros, a newline and cleartomark, which is 1 + 512 + 13 bytes.
  TkwBytes out = Bytes(AClearText);
  kwPutBytes(out, TkwPDFType1FontEexecCipher::Encrypt(Bytes(APrivate)));
  kwPutBytes(out, Bytes("\n" + std::string(512, '0') + "\ncleartomark\n"));
  return out;
}

std::string CharString(const std::vector<uint8_t>& APlain) {
  // Four leading zero bytes match the lenIV 4 set in SmallPrivate, which the reader drops after
  // decrypting.
  TkwBytes plain{0, 0, 0, 0};
  plain.insert(plain.end(), APlain.begin(), APlain.end());
  // The charstring cipher is the eexec cipher with key 4330.
  TkwBytes c;
  uint16_t r = 4330;
  for (uint8_t p : plain) {
    // Each cipher byte is the plain byte XORed with the high byte of the running key, and the key
    // then advances from the cipher byte, not the plain one.
    uint8_t e = uint8_t(p ^ (r >> 8));
    r = uint16_t((e + r) * 52845u + 22719u);
    c.push_back(e);
  }
  return std::string(c.begin(), c.end());
}

std::string SmallPrivate() {
  // Charstring numbers are stored as value + 139, so 139 and 239 push 0 and 100, then 13 is hsbw
  // and 14 endchar; .notdef gets a width of 50.
  std::string a = CharString({139, 139 + 100, 13, 14});  // hsbw 0 100
  std::string n = CharString({139, 139 + 50, 13, 14});
  // .notdef is listed after A in CharStrings so that the parser's reordering shows in GlyphOrder.
  return "dup /Private 8 dict dup begin /RD{string currentfile exch readstring pop}executeonly def\n"
         "/ND{noaccess def}executeonly def /NP{noaccess put}executeonly def\n"
         "/lenIV 4 def /Subrs 0 array ND\n"
         "2 index /CharStrings 3 dict dup begin\n"
         "/A " + std::to_string(a.size()) + " RD " + a + " ND\n"
         "/.notdef " + std::to_string(n.size()) + " RD " + n + " ND\n"
         "end end readonly put noaccess put\n"
         "dup/FontName get exch definefont pop\nmark currentfile closefile\n";
}

// The Encoding puts /A at 65 and leaves every other code at .notdef; the zero FontBBox is replaced
// later by Validate.
const char* const kSmallClearText =
    "%!PS-AdobeFont-1.0: Small 001.000\n"
    "12 dict begin\n/FontType 1 def\n/FontName /Small def\n/PaintType 0 def\n"
    "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 0 0} readonly def\n"
    "/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for dup 65 /A put readonly def\n"
    "currentdict end\ncurrentfile eexec\n";

}  // namespace

TEST(Type1Font, EexecCipher) {
  TkwBytes plain = Bytes("dup /Private 8 dict");
  TkwBytes cipher = TkwPDFType1FontEexecCipher::Encrypt(plain);
  // The binary cipher is not taken for hex, while the same bytes as hex with line breaks are, and
  // decode to the same plain text.
  EXPECT_FALSE(TkwPDFType1FontEexecCipher::IsASCIICipher(cipher.data(), cipher.size()));
  EXPECT_EQ(TkwPDFType1FontEexecCipher::Decrypt(cipher.data(), cipher.size()), plain);
  std::string hex;
  for (uint8_t c : cipher) {
    char b[3];
    std::snprintf(b, sizeof b, "%02X", c);
    hex += b;
    if (hex.size() % 64 == 0) hex += "\r\n";
  }
  EXPECT_TRUE(TkwPDFType1FontEexecCipher::IsASCIICipher(reinterpret_cast<const uint8_t*>(hex.data()), hex.size()));
  EXPECT_EQ(TkwPDFType1FontEexecCipher::DecryptHex(reinterpret_cast<const uint8_t*>(hex.data()), hex.size()), plain);
  // Three bytes are fewer than the four random bytes that open every eexec section, so decryption
  // throws.
  EXPECT_THROW(TkwPDFType1FontEexecCipher::Decrypt(cipher.data(), 3), EkwPDFException);
}

TEST(Type1Font, FileDataFromLengthsPfbAndTrailerSearch) {
  TkwBytes program = SmallProgram(kSmallClearText, SmallPrivate());
  size_t clear = std::string(kSmallClearText).size();
  // Length3 of 0: the zeros and cleartomark are found at the end.
  auto data = TkwType1FontFileData::Create(program, int64_t(clear), int64_t(program.size() - clear), 0);
  // The plain text ends at the last letter of eexec; the newline after it is counted with the
  // cipher text, and the three lengths add up to the whole program.
  EXPECT_EQ(data.FPlainTextLength, int64_t(std::string(kSmallClearText).find("eexec") + 5));
  EXPECT_EQ(data.FNullSegmentLength, 1 + 512 + 13);
  EXPECT_EQ(data.FPlainTextLength + data.FCipherTextLength + data.FNullSegmentLength, int64_t(program.size()));

  // A PFB is read with its segment lengths whatever the dictionary says.
  TkwBytes pfb = kwCreatePfbFile(data);
  // The lengths passed in are ignored for a PFB, whose segment headers give the lengths.
  auto fromPfb = TkwType1FontFileData::Create(pfb, 1, 1, 1);
  EXPECT_EQ(fromPfb.FNullSegmentLength, data.FNullSegmentLength);
  EXPECT_EQ(fromPfb.NullSegment(), data.NullSegment());
  EXPECT_EQ(fromPfb.PlainText(), data.PlainText());

  // From a stream dictionary: every length present and the data long enough.
  TkwPDFDictionary dict;
  dict.AddInteger("Length1", int32_t(clear));
  dict.AddInteger("Length2", int32_t(program.size() - clear));
  // Without Length3 the dictionary is rejected.
  EXPECT_THROW(TkwType1FontFileData::Parse(dict, program), EkwPDFAbortException);
  dict.AddInteger("Length3", 0);
  EXPECT_NO_THROW(TkwType1FontFileData::Parse(dict, program));
  // With Length3 at 10000, the lengths run past the data, and parsing aborts.
  dict.AddInteger("Length3", 10000);
  EXPECT_THROW(TkwType1FontFileData::Parse(dict, program), EkwPDFAbortException);
}

TEST(Type1Font, ParsesMapsAndRegenerates) {
  TkwBytes program = SmallProgram(kSmallClearText, SmallPrivate());
  // The whole program is passed as the first length with zero for the other two.
  auto data = TkwType1FontFileData::Create(program, int64_t(program.size()), 0, 0);
  auto font = TkwPDFType1FontClassicFontProgram::Parse("Small", data);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->FFontName, "Small");
  ASSERT_EQ(font->FCharStrings.size(), 2u);
  EXPECT_EQ(font->GlyphOrder(), (std::vector<std::string>{".notdef", "A"}));  // .notdef moved to 0
  EXPECT_EQ(font->GetGlyphWidth("A"), 100);
  TkwGlyphNameArray names;
  names[66] = "A";
  // With the embedded flag set, code 65 takes A from the program's own Encoding, code 66 gets 0
  // despite the names array, and the extra pair maps 67 to A. Without it, the names array maps 66
  // to glyph 1.
  auto embedded = font->GetSimpleMapping(names, true, {{67, "A"}});
  EXPECT_EQ(embedded[65], 1);
  EXPECT_EQ(embedded[66], 0);
  EXPECT_EQ(embedded[67], 1);
  EXPECT_EQ(font->GetSimpleMapping(names, false, {})[66], 1);

  // Validate sets the new box and name that the regenerated clear text must carry, with the
  // version in the header line raised to 001.001.
  font->Validate({-10, -20, 900, 800}, "ABCDEF+Small");
  std::string text = font->ToPostScript();
  EXPECT_EQ(text.rfind("%!FontType1-1.0: ABCDEF+Small 001.001\n", 0), 0u);
  EXPECT_NE(text.find("/FontBBox {-10 -20 900 800} readonly def\n"), std::string::npos);
  EXPECT_NE(text.find("dup 65 /A put\n"), std::string::npos);
  // Only the clear text is replaced; the reparsed charstrings must equal the first parse, and
  // FreeType must see both glyphs in a PFB of the result.
  auto rebuilt = data.WithPlainText(text);
  auto again = TkwPDFType1FontClassicFontProgram::Parse("ABCDEF+Small", rebuilt);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FFontName, "ABCDEF+Small");
  EXPECT_EQ(again->FCharStrings, font->FCharStrings);
  EXPECT_EQ(FreeTypeGlyphCount(kwCreatePfbFile(rebuilt)), 2);
}

TEST(Type1Font, InstalledProgramRegeneratedLoads) {
  TkwBytes raw = ReadBytes(kNimbusT1);
  if (raw.empty()) GTEST_SKIP() << "URW base 35 Type 1 fonts not installed";
  auto data = TkwType1FontFileData::Create(raw, int64_t(raw.size()), 0, 0);
  auto font = TkwPDFType1FontClassicFontProgram::Parse("NimbusSans-Regular", data);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->FFontName, "NimbusSans-Regular");
  EXPECT_TRUE(font->FHasFontInfo);
  EXPECT_GT(font->FCharStrings.size(), 500u);
  EXPECT_EQ(font->FEncoding['A'], "A");
  EXPECT_NEAR(*font->GetGlyphWidth("A"), 667, 1);
  // FreeType's glyph count for the program before and after regeneration must both equal the
  // parsed number of charstrings.
  int before = FreeTypeGlyphCount(kwCreatePfbFile(data));
  EXPECT_EQ(before, int(font->FCharStrings.size()));

  // An all-zero box is passed to Validate here; the regenerated program must still load with the
  // same glyphs and FontInfo entries.
  font->Validate({0, 0, 0, 0}, "KWTEST+NimbusSans");
  auto rebuilt = data.WithPlainText(font->ToPostScript());
  TkwBytes pfb = kwCreatePfbFile(rebuilt);
  EXPECT_EQ(FreeTypeGlyphCount(pfb), before);
  auto again = TkwPDFType1FontClassicFontProgram::Parse("KWTEST+NimbusSans", rebuilt);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->FFontInfo.FEntries, font->FFontInfo.FEntries);
  TkwGlyphNameArray names;
  names['A'] = "A";
  // A regenerated program mapped through the names array must give A the same glyph the original
  // gives through its own encoding.
  EXPECT_EQ(again->GetSimpleMapping(names, false, {})['A'], font->GetSimpleMapping(names, true, {})['A']);

  TkwType1FontFilesParameters parameters;
  parameters.UniqueName = "KWTEST+NimbusSans";
  parameters.HasDescriptor = true;
  parameters.FontBBox = {-200, -300, 1000, 1100};
  parameters.Weight = 700;
  TkwBytes pfm = kwCreatePfmFile(parameters);
  EXPECT_EQ(platform::ReadPfmFaceName(pfm), "KWTEST+NimbusSans");
  // The little-endian 16-bit value at offsets 2 and 3 must equal the PFM's total size.
  EXPECT_EQ(pfm[2] | (pfm[3] << 8), int(pfm.size()));
  EXPECT_EQ(pfm[105] | (pfm[106] << 8), 210);
}

// Each program attacks the interpreter in one way: an endless loop, endless recursion, a huge for
// count, large allocations, a growing dictionary stack, an unterminated string, deep brace
// nesting, a self-referencing dictionary and a huge RD length. Parse must return for every one.
TEST(Type1Font, HostileProgramsEndWithoutAFont) {
  const char* const programs[] = {
      "{ } loop",
      "/a { a } def a",
      "1 1 1000000000 { pop } for",
      "100000 array 100000 array 100000 array 100000 array 100000 array 100000 array",
      "/x 5 dict def x begin x begin x begin",
      "((((((unterminated",
      "{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{{",
      "currentdict /a currentdict put currentdict dup definefont",
      "/F 3 dict def F /CharStrings 2 dict put /F F definefont 99999999 RD",
  };
  for (const char* p : programs) {
    auto data = TkwType1FontFileData::Create(Bytes(p), int64_t(std::string(p).size()), 0, 0);
    auto font = TkwPDFType1FontClassicFontProgram::Parse("F", data);
    // A font may still come back, but it must hold no charstrings.
    if (font) {
      EXPECT_TRUE(font->FCharStrings.empty()) << p;
    }
  }
  // A cipher part shorter than four bytes gives no font and no crash.
  TkwBytes shortCipher = Bytes(std::string(kSmallClearText) + "ab");
  EXPECT_FALSE(TkwPDFType1FontClassicFontProgram::Parse(
      "Small", TkwType1FontFileData::Create(shortCipher, int64_t(shortCipher.size()), 0, 0)));
}
