// Fonts of a document made drawable: each kind of embedded program is
// registered and draws the glyph its code names (compared in pixels with
// the same program drawn directly), fonts without a usable program get the
// expected installed substitute, and the storage registers a font once per
// document, bounds how many stay registered and forgets fonts that go away.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwPDFFontDrawing.h"
#include "engine/fonts/kwPDFFontSubstitutionHelper.h"
#include "engine/fonts/kwPDFType0Font.h"
#include "engine/fonts/kwType1FontCompactFontProgram.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/model/kwPDFResources.h"
#include "fonts/kwFontFileTestSupport.h"
#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwGraphicsQt.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using platform::Argb;
using platform::Bitmap;

namespace {

const char* kNimbusType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
const char* kNimbusOpenType = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";

std::string Str(const TkwBytes& AData) { return std::string(AData.begin(), AData.end()); }

// A one-page document whose resources are the given font objects (numbered
// from 10, named F10, F11, ...), followed by any further objects.
struct TDocument {
  TkwPDFDocument Document;
  TkwPDFResources* Resources = nullptr;
  explicit TDocument(const std::vector<std::string>& AFonts, const std::string& AMore = {}) {
    std::string names, objects;
    for (size_t i = 0; i < AFonts.size(); ++i) {
      std::string n = std::to_string(10 + i);
      names += "/F" + n + " " + n + " 0 R ";
      objects += n + " 0 obj " + AFonts[i] + " endobj\n";
    }
    std::string file = kwtest::BuildPDF(
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /Resources << /Font << " +
        names + ">> >> >> endobj\n" + objects + AMore);
    Document.LoadFromStream(TkwBytes(file.begin(), file.end()));
    Resources = Document.PageInfo(0)->Resources();
  }
  TkwPDFCustomFont* Font(size_t AIndex) const {
    return dynamic_cast<TkwPDFCustomFont*>(Resources->GetFont("F" + std::to_string(10 + AIndex)));
  }
};

std::string FontFileStream(int ANumber, const std::string& AExtra, const TkwBytes& AData) {
  return std::to_string(ANumber) + " 0 obj << /Length @LENGTH " + AExtra + " >>\nstream\n" + Str(AData) +
         "\nendstream\nendobj\n";
}

std::string Descriptor(const std::string& AName, const std::string& AFileKey, int AFileNumber, int AFlags = 32) {
  return "<< /Type /FontDescriptor /FontName /" + AName + " /Flags " + std::to_string(AFlags) +
         " /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 " +
         (AFileKey.empty() ? "" : "/" + AFileKey + " " + std::to_string(AFileNumber) + " 0 R ") + ">>";
}

// The codes drawn at one em each, 40 pixels to the em, baseline at y = 40.
Bitmap Draw(const platform::Font& AFont, const std::vector<uint16_t>& ACodes, bool AGlyphIndices) {
  Bitmap bitmap = Bitmap::Create(48 * int(ACodes.size()), 48, platform::PixelFormat::PArgb32);
  bitmap.Fill(0xFFFFFFFFu);
  platform::Graphics graphics(bitmap);
  graphics.SetTransform(platform::Matrix{40, 0, 0, 40, 4, 40});
  std::vector<double> positions;
  for (size_t i = 0; i < ACodes.size(); ++i) positions.push_back(double(i) * 1.2);
  platform::GlyphRun run;
  run.Codes = ACodes;
  run.Positions = positions;
  run.GlyphIndices = AGlyphIndices;
  graphics.DrawGlyphs(AFont, run);
  return bitmap;
}

// Draws the string through the font's registration data, as the renderer does.
Bitmap DrawThroughFont(TkwPDFCustomFont& AFont, const std::string& AString, bool* AGlyphIndices = nullptr) {
  TkwPDFFontRegistrationData data = kwGetFontRegistrationData(AFont);
  std::vector<uint16_t> codes;
  bool glyphIndices = kwGetGlyphCodes(data, AFont.DecodeString(TkwBytes(AString.begin(), AString.end())), codes);
  if (AGlyphIndices) *AGlyphIndices = glyphIndices;
  return Draw(data.PlatformFont, codes, glyphIndices);
}

int InkPixels(const Bitmap& ABitmap) {
  int n = 0;
  for (int y = 0; y < ABitmap.Height(); ++y)
    for (int x = 0; x < ABitmap.Width(); ++x) n += ABitmap.GetPixel(x, y) != 0xFFFFFFFFu;
  return n;
}

int DifferentPixels(const Bitmap& A, const Bitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return -1;
  int n = 0;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x) {
      Argb a = A.GetPixel(x, y), b = B.GetPixel(x, y);
      int d = std::abs(int(a & 0xFF) - int(b & 0xFF));
      n += d > 48;
    }
  return n;
}

// The program registered as it is, drawn by its own character map.
Bitmap DrawReference(const TkwBytes& AProgram, const std::vector<uint16_t>& ACodes, bool AGlyphIndices) {
  static int counter = 0;
  std::string name = "kwReference" + std::to_string(++counter);
  auto handle = platform::FontRegistry::RegisterFromMemory(name, AProgram);
  EXPECT_NE(handle, 0u);
  Bitmap b = Draw(platform::Font::Create(name), ACodes, AGlyphIndices);
  platform::FontRegistry::Unregister(handle);
  return b;
}

class FontRegistration : public ::testing::Test {
protected:
  void SetUp() override {
    if (!platform::EnsureGuiApplication()) GTEST_SKIP() << "no GUI application possible";
  }
};

}  // namespace

TEST_F(FontRegistration, EmbeddedTrueTypeDrawsTheGlyphOfItsCodes) {
  TkwBytes program = kwtest::BuildTrueTypeFont(kwtest::StandardTestGlyphs());
  // Simple (WinAnsi codes through the cmap), symbolic (codes through the
  // cmap by code) and CID-keyed (Identity-H, CID = glyph) fonts over it.
  TDocument doc({"<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Tiny /FirstChar 65 /LastChar 69 "
                 "/Widths [500 500 500 500 500] /Encoding /WinAnsiEncoding /FontDescriptor 20 0 R >>",
                 "<< /Type /Font /Subtype /TrueType /BaseFont /Tiny2 /FontDescriptor 21 0 R >>",
                 "<< /Type /Font /Subtype /Type0 /BaseFont /Tiny3 /Encoding /Identity-H /DescendantFonts [<< "
                 "/Type /Font /Subtype /CIDFontType2 /BaseFont /Tiny3 /CIDSystemInfo << /Registry (Adobe) "
                 "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 22 0 R >>] >>"},
                "20 0 obj " + Descriptor("ABCDEF+Tiny", "FontFile2", 30) + " endobj\n" + "21 0 obj " +
                    Descriptor("Tiny2", "FontFile2", 30, 4) + " endobj\n" + "22 0 obj " +
                    Descriptor("Tiny3", "FontFile2", 30, 4) + " endobj\n" + FontFileStream(30, "", program));
  Bitmap reference = DrawReference(program, {1, 5}, true);  // A, E
  ASSERT_GT(InkPixels(reference), 200);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TkwPDFFontRegistrationData data = kwGetFontRegistrationData(*doc.Font(i));
    EXPECT_TRUE(data.UseEmbeddedEncoding);
    EXPECT_EQ(data.Name, doc.Font(i)->UniqueName());
    EXPECT_TRUE(platform::FontRegistry::IsRegistered(data.Name));
    bool glyphIndices = false;
    EXPECT_EQ(DifferentPixels(DrawThroughFont(*doc.Font(i), "AE", &glyphIndices), reference), 0);
    EXPECT_TRUE(glyphIndices);
  }
  EXPECT_EQ(DifferentPixels(DrawThroughFont(*doc.Font(2), std::string("\0\1\0\5", 4)), reference), 0);
}

TEST_F(FontRegistration, EmbeddedType1AndCFFProgramsDrawTheirGlyphs) {
  if (!std::filesystem::exists(kNimbusType1) || !std::filesystem::exists(kNimbusOpenType))
    GTEST_SKIP() << "fonts-urw-base35 not installed";
  TkwBytes type1 = kwtest::ReadBytes(kNimbusType1);
  TkwBytes openType = kwtest::ReadBytes(kNimbusOpenType);
  TkwBytes cff = TkwFontFile::GetCFFData(openType);
  ASSERT_FALSE(cff.empty());
  // The Type 1 program as a PFB file (its segment headers give the lengths);
  // the bare CFF program with a Differences entry that moves a glyph.
  TDocument doc({"<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor 20 0 R "
                 "/Encoding << /Differences [66 /Q] >> >>",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /ABCDEF+NimbusSans-Regular /FontDescriptor 21 0 R "
                 "/Encoding << /Differences [66 /Q] >> >>"},
                "20 0 obj " + Descriptor("NimbusSans-Regular", "FontFile", 30) + " endobj\n" + "21 0 obj " +
                    Descriptor("ABCDEF+NimbusSans-Regular", "FontFile3", 31) + " endobj\n" +
                    FontFileStream(30, "/Length1 0 /Length2 0 /Length3 0", type1) +
                    FontFileStream(31, "/Subtype /Type1C", cff));
  Bitmap type1Reference = DrawReference(type1, {u'A', u'Q', u'g'}, false);
  // The bare program by its glyph indices (FreeType draws the same program
  // inside the installed OpenType file a little thinner).
  auto program = TkwType1FontCompactFontProgram::Parse(cff);
  ASSERT_TRUE(program);
  Bitmap cffReference = DrawReference(
      cff, {program->GlyphOfName("A"), program->GlyphOfName("Q"), program->GlyphOfName("g")}, true);
  ASSERT_GT(InkPixels(type1Reference), 300);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    TkwPDFFontRegistrationData data = kwGetFontRegistrationData(*doc.Font(i));
    EXPECT_TRUE(data.UseEmbeddedEncoding);
    EXPECT_TRUE(data.PlatformFont.IsRegistered());
    bool glyphIndices = false;
    Bitmap drawn = DrawThroughFont(*doc.Font(i), "ABg", &glyphIndices);
    EXPECT_TRUE(glyphIndices);
    EXPECT_LE(DifferentPixels(drawn, i == 0 ? type1Reference : cffReference), 4);
  }
}

TEST_F(FontRegistration, ProgramsThatCannotBeUsedFallBackToASubstitute) {
  TkwBytes junk(3000);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 7919 % 251);
  TkwBytes truncated = kwtest::BuildTrueTypeFont(kwtest::StandardTestGlyphs());
  truncated.resize(40);
  TkwBytes cffHeaderOverJunk = {1, 0, 4, 4};
  cffHeaderOverJunk.insert(cffHeaderOverJunk.end(), junk.begin(), junk.end());
  TDocument doc({"<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /FontDescriptor 20 0 R >>",
                 "<< /Type /Font /Subtype /TrueType /BaseFont /Helvetica /FontDescriptor 21 0 R >>",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic /FontDescriptor 22 0 R >>",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FontDescriptor 23 0 R >>"},
                "20 0 obj " + Descriptor("Arial,Bold", "FontFile2", 30) + " endobj\n" + "21 0 obj " +
                    Descriptor("Helvetica", "FontFile2", 31) + " endobj\n" + "22 0 obj " +
                    Descriptor("Times-Italic", "FontFile3", 32) + " endobj\n" + "23 0 obj " +
                    Descriptor("Courier", "FontFile", 33) + " endobj\n" + FontFileStream(30, "", junk) +
                    FontFileStream(31, "", truncated) + FontFileStream(32, "/Subtype /Type1C", cffHeaderOverJunk) +
                    FontFileStream(33, "/Length1 100 /Length2 2900 /Length3 0", junk));
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    TkwPDFFontRegistrationData data = kwGetFontRegistrationData(*doc.Font(i));
    EXPECT_FALSE(data.UseEmbeddedEncoding);
    EXPECT_FALSE(data.Registrator);
    ASSERT_FALSE(data.PlatformFont.IsNull());
    EXPECT_GT(InkPixels(DrawThroughFont(*doc.Font(i), "Ag")), 100);
  }
  auto& storage = TkwPDFFontDataStorage::ForFont(*doc.Font(0));
  EXPECT_EQ(storage.FallbackCount(), 4u);
  EXPECT_EQ(storage.Warnings().size(), 4u);
}

TEST_F(FontRegistration, SubstitutesDrawTheGlyphsOfTheInstalledFamily) {
  platform::Font nimbus = platform::Font::Create("Nimbus Sans");
  platform::Font symbol = platform::Font::Create("Standard Symbols PS");
  platform::Font dingbats = platform::Font::Create("D050000L");
  if (nimbus.FamilyName() != "Nimbus Sans" || symbol.IsNull() || dingbats.IsNull())
    GTEST_SKIP() << "fonts-urw-base35 not installed";
  // Codes reach the substitute's glyphs by glyph name (a Differences entry,
  // the symbol fonts' own names) or, for a non-embedded TrueType font with
  // an empty encoding, as characters.
  TDocument doc({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences [65 /B] >> >>",
                 "<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>",
                 "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"});
  auto byName = [](const platform::Font& AFont, std::vector<std::string> ANames) {
    return Draw(AFont, AFont.GlyphIndices(ANames, {}), true);
  };
  bool glyphIndices = false;
  EXPECT_EQ(DifferentPixels(DrawThroughFont(*doc.Font(0), "AC", &glyphIndices), byName(nimbus, {"B", "C"})), 0);
  EXPECT_TRUE(glyphIndices);
  EXPECT_EQ(DifferentPixels(DrawThroughFont(*doc.Font(1), "xy"), Draw(nimbus, {u'x', u'y'}, false)), 0);
  Bitmap alphaBeta = byName(symbol, {"alpha", "beta"});
  EXPECT_GT(InkPixels(alphaBeta), 100);
  EXPECT_EQ(DifferentPixels(DrawThroughFont(*doc.Font(2), "ab"), alphaBeta), 0);
  Bitmap scissors = byName(dingbats, {"a1", "a2"});  // codes 0x21, 0x22
  EXPECT_GT(InkPixels(scissors), 100);
  EXPECT_EQ(DifferentPixels(DrawThroughFont(*doc.Font(3), "!\""), scissors), 0);
}

TEST(FontSubstitution, StandardNamesStyleWordsAndCJKFonts) {
  auto helper = TkwPDFGDIFontSubstitutionHelper::Default();
  for (const char* family : {"Nimbus Sans", "Nimbus Roman", "Nimbus Mono PS", "Standard Symbols PS", "D050000L",
                             "Noto Sans CJK JP", "Noto Serif CJK SC", "Noto Sans CJK KR", "Noto Serif CJK TC"})
    if (!helper->FontFamilyInfos().IsInstalled(family)) GTEST_SKIP() << family << " not installed";
  struct TCase {
    std::string Font;
    const char* Family;
    int Weight;
    bool Italic;
  };
  auto cid = [](const char* AName, const char* AOrdering, int AFlags) {
    return std::string("<< /Type /Font /Subtype /Type0 /BaseFont /") + AName +
           " /Encoding /Identity-H /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + AName +
           " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + AOrdering + ") /Supplement 2 >> /FontDescriptor " +
           Descriptor(AName, "", 0, AFlags) + " >>] >>";
  };
  auto simple = [](const char* ASubtype, const char* AName) {
    return std::string("<< /Type /Font /Subtype /") + ASubtype + " /BaseFont /" + AName + " >>";
  };
  const std::vector<TCase> cases = {
      {simple("Type1", "Helvetica"), "Nimbus Sans", 400, false},
      {simple("Type1", "Helvetica-BoldOblique"), "Nimbus Sans", 700, true},
      {simple("TrueType", "Arial,Bold"), "Nimbus Sans", 700, false},
      {simple("TrueType", "Arial-BoldItalicMT"), "Nimbus Sans", 700, true},
      {simple("TrueType", "ArialMT"), "Nimbus Sans", 400, false},
      {simple("Type1", "Times-Roman"), "Nimbus Roman", 400, false},
      {simple("Type1", "Times-Italic"), "Nimbus Roman", 400, true},
      {simple("TrueType", "TimesNewRomanPS-BoldMT"), "Nimbus Roman", 700, false},
      {simple("TrueType", "TimesNewRoman,BoldItalic"), "Nimbus Roman", 700, true},
      {simple("Type1", "Courier-Oblique"), "Nimbus Mono PS", 400, true},
      {simple("TrueType", "CourierNewPSMT"), "Nimbus Mono PS", 400, false},
      {simple("Type1", "Symbol"), "Standard Symbols PS", 400, false},
      {simple("Type1", "ZapfDingbats"), "D050000L", 400, false},
      {cid("KozMinPr6N-Regular", "Japan1", 4 | 2), "Noto Serif CJK JP", 400, false},
      {cid("SimHei", "GB1", 4), "Noto Sans CJK SC", 400, false},
      {cid("STSong-Light", "GB1", 4 | 2), "Noto Serif CJK SC", 400, false},
      {cid("HYGoThic-Medium", "Korea1", 4), "Noto Sans CJK KR", 400, false},
      {cid("MingLiU", "CNS1", 4), "Noto Serif CJK TC", 400, false},
      {cid("MS-Gothic", "Japan1", 4 | 2), "Noto Sans CJK JP", 400, false},
  };
  std::vector<std::string> fonts;
  for (const auto& c : cases) fonts.push_back(c.Font);
  TDocument doc(fonts);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].Font);
    ASSERT_NE(doc.Font(i), nullptr);
    TkwPDFFontRegistratorParameters p = helper->GetSubstituteFontParameters(*doc.Font(i));
    EXPECT_EQ(p.FName, cases[i].Family);
    EXPECT_EQ(p.FWeight, cases[i].Weight);
    EXPECT_EQ(p.FIsItalic, cases[i].Italic);
  }
}

TEST(FontSubstitution, InstalledFamiliesAndTheirStyles) {
  EXPECT_EQ(TkwFontFamilyInfos::GetFamily("Arial,BoldItalic"), "Arial");
  EXPECT_EQ(TkwFontFamilyInfos::NormalizeFamily("Arial-BoldItalicMT"), "arial");
  EXPECT_EQ(TkwFontFamilyInfos::NormalizeStyle("Arial-BoldItalicMT"), "bolditalicmt");
  EXPECT_EQ(TkwFontFamilyInfos::NormalizeStyle("Segoe UI Semibold"), "semibold");
  TkwPDFGDIFontSubstitutionHelper helper(std::make_shared<const TkwFontFamilyInfos>(
      std::vector<std::string>{"Arial", "Arial Black", "Segoe UI", "Segoe UI Semibold", "Symbol"}));
  TDocument doc({"<< /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold >>",
                 "<< /Type /Font /Subtype /TrueType /BaseFont /Arial-Black >>",
                 "<< /Type /Font /Subtype /TrueType /BaseFont /SegoeUI-SemiboldItalic >>",
                 "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol >>"});
  auto p = helper.GetSubstituteFontParameters(*doc.Font(0));
  EXPECT_EQ(p.FName, "Arial");
  EXPECT_EQ(p.FWeight, 700);
  p = helper.GetSubstituteFontParameters(*doc.Font(1));  // the style is the family's own
  EXPECT_EQ(p.FName, "Arial Black");
  EXPECT_EQ(p.FWeight, 400);
  p = helper.GetSubstituteFontParameters(*doc.Font(2));
  EXPECT_EQ(p.FName, "Segoe UI Semibold");
  EXPECT_FALSE(p.FIsItalic);
  // A family the filter rejects is not looked up: the font's own name stays.
  auto black = [](const std::string& AFamily) { return AFamily != "arial"; };
  EXPECT_EQ(helper.GetSubstituteFontParameters(*doc.Font(1), black).FName, "Arial");
  EXPECT_EQ(helper.GetSubstituteFontParameters(*doc.Font(1), black).FWeight, 700);
}

TEST_F(FontRegistration, OncePerDocumentFromSeveralThreadsAndForgottenWithTheDocument) {
  TkwBytes program = kwtest::BuildTrueTypeFont(kwtest::StandardTestGlyphs());
  std::vector<std::string> fonts;
  std::string more = FontFileStream(99, "", program);
  for (int i = 0; i < 6; ++i)
    fonts.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /T" + std::to_string(i) +
                    " /FontDescriptor << /Type /FontDescriptor /FontName /T" + std::to_string(i) +
                    " /Flags 32 /FontFile2 99 0 R >> >>");
  std::vector<std::string> names;
  {
    TDocument doc(fonts, more);
    size_t before = platform::FontRegistry::Count();
    std::vector<std::thread> threads;
    std::atomic<int> glyphIndexRuns{0};
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&] {
        for (int round = 0; round < 20; ++round)
          for (size_t i = 0; i < fonts.size(); ++i) {
            TkwPDFFontRegistrationData data = kwGetFontRegistrationData(*doc.Font(i));
            std::vector<uint16_t> codes;
            if (kwGetGlyphCodes(data, doc.Font(i)->DecodeString(TkwBytes{'B'}), codes) && codes == std::vector<uint16_t>{2})
              ++glyphIndexRuns;
          }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(glyphIndexRuns.load(), 4 * 20 * 6);
    EXPECT_EQ(platform::FontRegistry::Count(), before + fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) names.push_back(doc.Font(i)->UniqueName());
    TkwPDFCustomFont* found = nullptr;
    EXPECT_TRUE(TkwPDFFontDataStorage::ForFont(*doc.Font(0)).TryGetValue(doc.Font(3)->Number(), found));
    EXPECT_EQ(found, doc.Font(3));
  }
  for (const auto& name : names) EXPECT_FALSE(platform::FontRegistry::IsRegistered(name));
}

TEST_F(FontRegistration, TheThirtyFourthFontReleasesTheThirtyThreeBefore) {
  TkwBytes program = kwtest::BuildTrueTypeFont(kwtest::StandardTestGlyphs());
  std::vector<std::string> fonts;
  for (int i = 0; i < 34; ++i)
    fonts.push_back("<< /Type /Font /Subtype /TrueType /BaseFont /T" + std::to_string(i) +
                    " /FontDescriptor << /Type /FontDescriptor /FontName /T" + std::to_string(i) +
                    " /Flags 32 /FontFile2 99 0 R >> >>");
  TDocument doc(fonts, FontFileStream(99, "", program));
  auto& storage = TkwPDFFontDataStorage::ForFont(*doc.Font(0));
  std::vector<TkwPDFFontRegistrationData> kept;
  for (size_t i = 0; i < 33; ++i) kept.push_back(storage.Add(doc.Font(i)));
  EXPECT_EQ(storage.Count(), 33u);
  for (size_t i = 0; i < 33; ++i) EXPECT_TRUE(platform::FontRegistry::IsRegistered(doc.Font(i)->UniqueName()));
  storage.Add(doc.Font(33));
  EXPECT_EQ(storage.Count(), 1u);
  for (size_t i = 0; i < 33; ++i) EXPECT_FALSE(platform::FontRegistry::IsRegistered(doc.Font(i)->UniqueName()));
  EXPECT_TRUE(platform::FontRegistry::IsRegistered(doc.Font(33)->UniqueName()));
  // Data handed out before still draw; asking again registers anew.
  EXPECT_GT(InkPixels(Draw(kept[0].PlatformFont, {1}, true)), 100);
  EXPECT_TRUE(storage.Add(doc.Font(0)).UseEmbeddedEncoding);
  EXPECT_TRUE(platform::FontRegistry::IsRegistered(doc.Font(0)->UniqueName()));
}
