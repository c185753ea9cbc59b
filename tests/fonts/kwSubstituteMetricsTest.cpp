// Fonts drawn by an installed substitute: the widths a font without Widths
// or program of its own advances by, and the narrowing of substitute glyphs
// that are wider than the widths the font gives.
#include <gtest/gtest.h>

#include "engine/document/kwPDFDocument.h"
#include "engine/fonts/kwPDFFontDrawing.h"
#include "engine/model/kwPDFPage.h"
#include "engine/model/kwPDFResources.h"
#include "platform/graphics/kwGraphicsQt.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// A one-page document whose font resources F10, F11, ... are the given dictionaries.
struct TFonts {
  TkwPDFDocument Document;
  TkwPDFResources* Resources = nullptr;
  explicit TFonts(const std::vector<std::string>& AFonts) {
    std::string names, objects;
    for (size_t i = 0; i < AFonts.size(); ++i) {
      std::string n = std::to_string(10 + i);
      names += "/F" + n + " " + n + " 0 R ";
      objects += n + " 0 obj " + AFonts[i] + " endobj\n";
    }
    std::string file = kwtest::BuildPDF(
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /Resources << /Font << " + names + ">> >> >> endobj\n" + objects);
    Document.LoadFromStream(TkwBytes(file.begin(), file.end()));
    Resources = Document.PageInfo(0)->Resources();
  }
  TkwPDFSimpleFont& Font(size_t AIndex) const {
    auto* font = dynamic_cast<TkwPDFSimpleFont*>(Resources->GetFont("F" + std::to_string(10 + AIndex)));
    if (!font) throw std::runtime_error("no such font");
    return *font;
  }
};

std::string TrueType(const std::string& AName, int AFlags, const std::string& AMore = "") {
  return "<< /Type /Font /Subtype /TrueType /BaseFont /" + AName + " /Encoding /WinAnsiEncoding " + AMore +
         " /FontDescriptor << /Type /FontDescriptor /FontName /" + AName + " /Flags " + std::to_string(AFlags) +
         " /FontBBox [0 -200 1000 800] /ItalicAngle 0 /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 >> >>";
}

}  // namespace

TEST(SubstituteMetrics, FontsWithoutWidthsAdvanceByTheirSubstitutesKind) {
  // Widths of 'i' and 'm' in the standard fonts that the substitutes share.
  struct TCase {
    std::string Font;
    double I, M;
  } cases[] = {
      {TrueType("Verdana", 32), 222, 833},                     // sans serif: Helvetica
      {TrueType("Verdana,Bold", 32), 278, 889},                // bold by name: Helvetica-Bold
      {TrueType("Georgia", 34), 278, 778},                     // serif: Times-Roman
      {TrueType("Consolas", 33), 600, 600},                    // fixed pitch: Courier
      {"<< /Type /Font /Subtype /Type1 /BaseFont /Frutiger-Black >>", 278, 889},  // no descriptor, bold by name
  };
  std::vector<std::string> fonts;
  for (const auto& c : cases) fonts.push_back(c.Font);
  TFonts doc(fonts);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Font);
    EXPECT_EQ(doc.Font(i).GetCharacterWidth('i'), cases[i].I);
    EXPECT_EQ(doc.Font(i).GetCharacterWidth('m'), cases[i].M);
  }
}

TEST(SubstituteMetrics, WidthsOfTheFileOrTheProgramStay) {
  // Widths given by the file, a standard font's own table and a Type 3 font keep their values.
  TFonts doc({TrueType("Verdana", 32, "/FirstChar 105 /LastChar 105 /Widths [444]"),
              "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>"});
  EXPECT_EQ(doc.Font(0).GetCharacterWidth('i'), 444);
  EXPECT_EQ(doc.Font(0).GetCharacterWidth('m'), 0);  // outside FirstChar..LastChar: MissingWidth
  EXPECT_EQ(doc.Font(1).GetCharacterWidth('i'), 278);
  EXPECT_EQ(doc.Font(1).GetCharacterWidth('m'), 833);
}

TEST(SubstituteMetrics, WiderSubstituteGlyphsAreNarrowedToTheWidths) {
  if (!platform::EnsureGuiApplication()) GTEST_SKIP() << "no GUI application possible";
  std::string narrow = "/FirstChar 72 /LastChar 105 /Widths [361";  // H at half the width of Helvetica's 722
  for (int c = 73; c <= 105; ++c) narrow += c == 105 ? " 444" : " 0";  // i wider than Helvetica's 222
  narrow += "]";
  TFonts doc({TrueType("SomeNarrowSans", 32, narrow), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"});
  TkwPDFFontRegistrationData data = kwGetFontRegistrationData(doc.Font(0));
  if (data.PlatformFont.IsNull() || data.SubstituteGlyphs.size() != 256) GTEST_SKIP() << "no substitute font";
  ASSERT_EQ(data.SubstituteScales.size(), 256u);
  std::vector<double> advances = data.PlatformFont.GlyphAdvances({data.SubstituteGlyphs['H']});
  ASSERT_EQ(advances.size(), 1u);
  EXPECT_NEAR(data.SubstituteScales['H'], 0.361 / advances[0], 1e-9);
  EXPECT_LT(data.SubstituteScales['H'], 0.6);
  EXPECT_EQ(data.SubstituteScales['i'], 1);  // never widened
  EXPECT_EQ(data.SubstituteScales['A'], 1);  // no width of its own
  // A standard font's substitute shares its metrics: nothing to narrow.
  EXPECT_TRUE(kwGetFontRegistrationData(doc.Font(1)).SubstituteScales.empty());
}

TEST(SubstituteMetrics, StandardWidthsOfVariantAndUnicodeGlyphNames) {
  // Differences naming glyphs the standard font's table lacks: the width of
  // the glyph they are a variant of or stand for; none for an unknown name.
  TFonts doc({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
              "[65 /uni0048 /H.sc /uni00E9 /eacute.smcp /Hsomething /uniD800] >> >>",
              "<< /Type /Font /Subtype /Type1 /BaseFont /Verdana /Encoding << /Differences [65 /uni0048] >> >>"});
  const double expected[] = {722, 722, 556, 556, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(doc.Font(0).GetCharacterWidth('A' + i), expected[i]) << i;
  EXPECT_EQ(doc.Font(1).GetCharacterWidth('A'), 722);
}

TEST(SubstituteMetrics, VariantNamesTheSubstituteLacksDrawTheirBaseGlyph) {
  if (!platform::EnsureGuiApplication()) GTEST_SKIP() << "no GUI application possible";
  TFonts doc({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding << /Differences "
              "[65 /H.sc /uni0048.alt /eacute.smcp /.notdef] >> >>"});
  TkwPDFFontRegistrationData data = kwGetFontRegistrationData(doc.Font(0));
  if (data.PlatformFont.IsNull() || data.SubstituteGlyphs.size() != 256) GTEST_SKIP() << "no substitute font";
  std::vector<uint16_t> expected = data.PlatformFont.GlyphIndices({"H", "H", "eacute"}, {U'H', U'H', U'\u00E9'});
  ASSERT_EQ(expected.size(), 3u);
  ASSERT_NE(expected[0], 0);
  EXPECT_EQ(data.SubstituteGlyphs['A'], expected[0]);
  EXPECT_EQ(data.SubstituteGlyphs['B'], expected[1]);
  EXPECT_EQ(data.SubstituteGlyphs['C'], expected[2]);

}
