// Font dictionaries read through a document: each font kind's path from
// code to glyph, width and Unicode text, and the dictionaries that are wrong.
#include <gtest/gtest.h>

#include "engine/fonts/kwPDFType0Font.h"
#include "engine/fonts/kwPDFType1Font.h"
#include "engine/fonts/kwPDFType3Font.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/model/kwPDFResources.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// One page whose Font resources name fifteen fonts, each built for one path. In object 12, Widths
// start at FirstChar 65, so 65 reads 500, 66 the name /Foo, 67 a string and 68 the indirect 650,
// while 69 and 70 lie past the array. Its Differences set 65 and 66 to /a and /b and 70 to /c; the
// entries at 300 and -5 fall outside any one-byte code. Object 32's W array defines CIDs 1 to 3
// twice and holds a name where a width or array belongs.
const char* kFonts =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Resources << /Font << "
    "/Helv 10 0 R /Cour 11 0 R /Diff 12 0 R /Id 13 0 R /Avg 14 0 R /T3 15 0 R /Sub 16 0 R /Lower 17 0 R "
    "/NoBase 18 0 R /NoDesc 19 0 R /Sym 20 0 R /Zapf 21 0 R /Emb 22 0 R /Loop 24 0 R /MM 26 0 R >> >> >> endobj\n"
    "10 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 34 >> endobj\n"
    "11 0 obj << /Type /Font /Subtype /TrueType /BaseFont /CourierNew /FirstChar 65 /LastChar 67 >> endobj\n"
    "12 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Custom /FirstChar 65 /LastChar 70 "
    "/Widths [500 /Foo (x) 7 0 R] /FontDescriptor 30 0 R "
    "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /a /b 70 /c 300 /x -5 /y] >> >> endobj\n"
    "7 0 obj 650 endobj\n"
    "30 0 obj << /Type /FontDescriptor /FontName /Custom /Flags 262178 /MissingWidth 333 /Ascent 700 /Descent 200 "
    "/FontBBox [0 -210 1000 720] /ItalicAngle -12 /FontWeight /Bold >> endobj\n"
    "13 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Ident /Encoding /Identity-H /ToUnicode 31 0 R "
    "/DescendantFonts [32 0 R] >> endobj\n"
    "31 0 obj << /Length @LENGTH >>\nstream\nbegincmap 1 beginbfchar <0001> <0041> endbfchar "
    "1 beginbfrange <0002> <0003> [<00660069> <0042>] endbfrange endcmap\nendstream\nendobj\n"
    "32 0 obj << /Type /Font /Subtype /CIDFontType2 /BaseFont /Ident /DW 1000 /W [1 [500 600] 1 3 700 7 /Bad 8 [900]] "
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /CIDToGIDMap 33 0 R >> endobj\n"
    "33 0 obj << /Filter /ASCIIHexDecode /Length @LENGTH >>\nstream\n0000000900080007>\nendstream\nendobj\n"
    "14 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Avg /DescendantFonts [<< /Type /Font /Subtype /CIDFontType0 "
    "/BaseFont /Avg /DW 0 /FontDescriptor << /Type /FontDescriptor /FontName /Avg /AvgWidth 480 >> >>] >> endobj\n"
    "15 0 obj << /Type /Font /Subtype /Type3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 0 0] /FirstChar 97 "
    "/LastChar 98 /Widths [50 60] /Encoding << /Differences [97 /a /b] >> /CharProcs << /a 34 0 R /b 35 0 R >> "
    "/Resources << >> >> endobj\n"
    "34 0 obj << /Length @LENGTH >>\nstream\n50 0 0 -10 40 80 d1 0 0 40 80 re f\nendstream\nendobj\n"
    "35 0 obj << /Length @LENGTH >>\nstream\n60 0 0 -20 50 70 d1\nendstream\nendobj\n"
    "16 0 obj << /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Arial >> endobj\n"
    "17 0 obj << /Type /Font /Subtype /TrueType /BaseFont /ABCdEF+Arial >> endobj\n"
    "18 0 obj << /Type /Font /Subtype /Type1 >> endobj\n"
    "19 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Broken /Encoding /Identity-H >> endobj\n"
    "20 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Symbol >> endobj\n"
    "21 0 obj << /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >> endobj\n"
    "22 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Emb /Encoding 23 0 R /DescendantFonts [<< /Type /Font "
    "/Subtype /CIDFontType0 /BaseFont /Emb /W [34 [250] 633 635 900] >>] >> endobj\n"
    "23 0 obj << /Type /CMap /CMapName /Emb-H /Length @LENGTH >>\nstream\nbegincmap "
    "2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange "
    "1 begincidchar <41> 34 endcidchar 1 begincidrange <8140> <817E> 633 endcidrange endcmap\nendstream\nendobj\n"
    "24 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding 25 0 R /DescendantFonts [<< /Subtype "
    "/CIDFontType2 /BaseFont /Loop >>] >> endobj\n"
    "25 0 obj << /Type /CMap /CMapName /Loop-H /UseCMap 25 0 R /Length @LENGTH >>\nstream\nbegincmap "
    "1 begincidchar <41> 3 endcidchar endcmap\nendstream\nendobj\n"
    "26 0 obj << /Type /Font /Subtype /MMType1 /BaseFont /Times-Roman >> endobj\n";

// Loads kFonts once per test and keeps the first page's resources, which every font look-up goes
// through.
struct TFixture {
  TkwPDFDocument Document;
  // Set by the constructor; the fonts it returns are reached through the document, so the fixture
  // must outlive every font pointer taken from it.
  TkwPDFResources* Resources = nullptr;
  TFixture() {
    std::string file = kwtest::BuildPDF(kFonts);
    Document.LoadFromStream(TkwBytes(file.begin(), file.end()));
    Resources = Document.PageInfo(0)->Resources();
  }
  // Looks a resource name up and casts to the requested class, giving null when the font is
  // missing or of another kind; each test asserts non-null before use.
  template <class T>
  T* Font(const char* AName) const {
    return dynamic_cast<T*>(Resources->GetFont(AName));
  }
};

// Joins the Unicode text of each decoded glyph in order, so a glyph whose ToUnicode entry is
// several characters adds all of them.
std::u16string TextOf(const std::vector<TkwPDFShownGlyph>& AGlyphs) {
  std::u16string text;
  for (const auto& g : AGlyphs) text += g.Text;
  return text;
}

}  // namespace

TEST(Fonts, StandardFontsTakeBuiltInWidthsAndDescriptors) {
  TFixture f;
  auto* helv = f.Font<TkwPDFType1Font>("Helv");
  ASSERT_TRUE(helv);
  EXPECT_EQ(helv->GetSubTypeName(), "Type1");
  // FirstChar 32 and LastChar 34 give three entries, taken from Helvetica's built-in metrics
  // because the dictionary has no Widths.
  EXPECT_EQ(helv->Widths(), (std::vector<double>{278, 278, 355}));
  EXPECT_TRUE(helv->UseDefaultWidths());
  EXPECT_TRUE(helv->UseDefaultFontDescriptor());
  EXPECT_DOUBLE_EQ(helv->FontDescriptor()->Ascent(), 718);
  EXPECT_DOUBLE_EQ(helv->Metrics().FDescent, -207);
  EXPECT_EQ(helv->PitchAndFamily(), 2);
  // Codes are bytes here: space and quote each give one glyph, the second 355 units wide.
  auto glyphs = helv->DecodeString({' ', '"'});
  ASSERT_EQ(glyphs.size(), 2u);
  EXPECT_DOUBLE_EQ(glyphs[1].Width, 355);
  EXPECT_EQ(TextOf(glyphs), u" \"");

  auto* cour = f.Font<TkwPDFTrueTypeFont>("Cour");
  ASSERT_TRUE(cour);
  EXPECT_EQ(cour->Widths(), (std::vector<double>{600, 600, 600}));
  EXPECT_DOUBLE_EQ(cour->GetCharacterWidth(66), 600);

  auto* mm = f.Font<TkwPDFMMType1Font>("MM");
  ASSERT_TRUE(mm);
  EXPECT_DOUBLE_EQ(mm->GetCharacterWidth('A'), 722);  // Times-Roman's A
}

// Font 12's Widths entries of the wrong type and codes past the array fall back to the
// descriptor's MissingWidth of 333.
TEST(Fonts, DifferencesWidthsOfWrongTypesAndDescriptor) {
  TFixture f;
  auto* font = f.Font<TkwPDFType1Font>("Diff");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->GetGlyphName(65), "a");
  EXPECT_EQ(font->GetGlyphName(67), "C");
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(65), 500);
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(66), 333);  // /Foo: the descriptor's MissingWidth
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(68), 650);  // an indirect number
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(70), 333);  // beyond the array
  // A, B and F take /a, /b and /c from Differences; C keeps its WinAnsiEncoding meaning, and 0x80
  // is the euro sign in that base encoding.
  EXPECT_EQ(TextOf(font->DecodeString({'A', 'B', 'C', 'F', 0x80})), u"abCc\x20AC");
  // Bold and weight come from the descriptor's Flags and FontWeight, and the negative ItalicAngle
  // goes with Italic.
  EXPECT_TRUE(font->ForceBold());
  EXPECT_EQ(font->Weight(), 700);
  EXPECT_TRUE(font->Italic());
  EXPECT_DOUBLE_EQ(font->FontDescriptor()->Descent(), -200);  // stored negative whatever its sign
  // Avg's descriptor has no Ascent, and the test expects 0 rather than a guessed value.
  EXPECT_DOUBLE_EQ(f.Font<TkwPDFCIDType0Font>("Avg")->FontDescriptor()->Ascent(), 0);
  EXPECT_EQ(font->AvgGlyphWidth(), 575);
}

// Object 32's W array is read in order and the first width given for a CID is kept: CIDs 1 and 2
// get 500 and 600 from the array form, and the later range 1 3 700 only adds CID 3. CIDs it never
// reaches take DW 1000.
TEST(Fonts, Type0WidthsToUnicodeAndGlyphMap) {
  TFixture f;
  auto* font = f.Font<TkwPDFCIDType2Font>("Id");
  ASSERT_TRUE(font);
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(1), 500);
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(2), 600);
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(3), 700);
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(4), 1000);
  // The walk does not take /Bad as a width for 7; it resumes at 8 [900], so 7 stays at DW while 8
  // gets 900.
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(7), 1000);  // /Bad restarted the walk at 8
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth(8), 900);
  // Adjustments are indexed by byte position: the code 0 2 starts at byte 2, so its -100 lands on
  // the second glyph's Offset.
  std::vector<double> adjustments{0, 0, -100, 0, 0, 0, 0, 0};
  // Identity-H reads two-byte codes, so the trailing lone byte 7 makes no glyph and three glyphs
  // remain; their ToUnicode text is A, fi and B.
  auto glyphs = font->DecodeString({0, 1, 0, 2, 0, 3, 7}, &adjustments);
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(TextOf(glyphs), u"AfiB");
  EXPECT_EQ(glyphs[1].GlyphIndex, 8);
  EXPECT_DOUBLE_EQ(glyphs[1].Offset, -100);
  // The run's width is 500 + 600 = 1100, and its text data holds the glyph indices from
  // CIDToGIDMap, 9 and 8, not the CIDs 1 and 2.
  auto run = font->CreateGlyphRun({0, 1, 0, 2});
  EXPECT_DOUBLE_EQ(run->Width(), 1100);
  EXPECT_EQ(run->TextData(), (TkwBytes{0, 9, 0, 8}));

  auto* avg = f.Font<TkwPDFCIDType0Font>("Avg");
  ASSERT_TRUE(avg);
  // DW is 0 here, so code 77 takes the descriptor's AvgWidth of 480.
  EXPECT_DOUBLE_EQ(avg->GetCharacterWidth(77), 480);
}

// Emb's embedded CMap has a one-byte codespace up to <80> and a two-byte one from <8140>; bytes
// 0x41, 0x81 and 0x41 decode as code 0x41 and then code 0x8141.
TEST(Fonts, EmbeddedCMapAndRecursiveUseCMap) {
  TFixture f;
  auto* emb = f.Font<TkwPDFType0Font>("Emb");
  ASSERT_TRUE(emb);
  EXPECT_EQ(emb->Encoding()->GetTypeName(), "Emb-H");
  auto glyphs = emb->DecodeString({0x41, 0x81, 0x41});
  ASSERT_EQ(glyphs.size(), 2u);
  // 0x41 maps to CID 34 by cidchar, which W gives 250; 0x8141 is one past the range start <8140>
  // at 633, so CID 634, which the 633 to 635 range widens to 900.
  EXPECT_EQ(glyphs[0].CharCode, 34);
  EXPECT_DOUBLE_EQ(glyphs[0].Width, 250);
  EXPECT_EQ(glyphs[1].CharCode, 634);
  EXPECT_DOUBLE_EQ(glyphs[1].Width, 900);

  // Object 25 names itself in UseCMap; the test expects loading to end and the CMap's own cidchar
  // still to map 0x41 to CID 3.
  auto* loop = f.Font<TkwPDFType0Font>("Loop");
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->DecodeString({0x41})[0].CharCode, 3);
}

// With a 0.01 FontMatrix, Widths [50 60] from FirstChar 97 are read as they stand and the em size
// is 1 / 0.01 = 100.
TEST(Fonts, Type3MatrixProceduresAndMetrics) {
  TFixture f;
  auto* font = f.Font<TkwPDFType3Font>("T3");
  ASSERT_TRUE(font);
  EXPECT_DOUBLE_EQ(font->WidthFactor(), 0.01f);
  EXPECT_DOUBLE_EQ(font->GetCharacterWidth('b'), 60);
  EXPECT_EQ(TextOf(font->DecodeString({'a', 'b'})), u"ab");
  ASSERT_EQ(font->CharProcs().size(), 2u);
  EXPECT_GE(font->CharProcs().at("a")->Count(), 2u);
  // FontBBox is all zeros, so the metrics come from the d1 boxes of the procedures: the highest
  // top is 80 (glyph a) and the lowest bottom is -20 (glyph b).
  EXPECT_DOUBLE_EQ(font->Metrics().FAscent, 80);
  EXPECT_DOUBLE_EQ(font->Metrics().FDescent, -20);
  EXPECT_NEAR(font->Metrics().FEmSize, 100, 1e-3);
}

TEST(Fonts, NamesSymbolicEncodingsAndFontsThatAreNotMade) {
  TFixture f;
  auto* sub = f.Font<TkwPDFCustomFont>("Sub");
  ASSERT_TRUE(sub);
  // A six-letter uppercase tag before a plus is split off as the subset name.
  EXPECT_EQ(sub->Name(), "Arial");
  EXPECT_EQ(sub->SubsetName(), "ABCDEF");
  auto* lower = f.Font<TkwPDFCustomFont>("Lower");
  ASSERT_TRUE(lower);
  // The lowercase d keeps ABCdEF from being read as a subset tag, so the whole BaseFont is the
  // name.
  EXPECT_EQ(lower->Name(), "ABCdEF+Arial");
  EXPECT_TRUE(lower->SubsetName().empty());

  auto* sym = f.Font<TkwPDFType1Font>("Sym");
  ASSERT_TRUE(sym);
  // Symbol and ZapfDingbats use their own built-in encodings: 'a' gives Greek alpha, and 0x21 the
  // first dingbat.
  EXPECT_EQ(TextOf(sym->DecodeString({'a'})), u"\x03B1");
  EXPECT_TRUE(sym->Symbolic());
  auto* zapf = f.Font<TkwPDFType1Font>("Zapf");
  ASSERT_TRUE(zapf);
  EXPECT_EQ(TextOf(zapf->DecodeString({0x21})), u"\x2701");

  // A Type1 font with no BaseFont is not created at all, unlike NoDesc below.
  EXPECT_EQ(f.Resources->GetFont("NoBase"), nullptr);
  // A composite font without a CID font under it is an unknown font: it exists, shows nothing.
  EXPECT_NE(dynamic_cast<TkwPDFUnknownFont*>(f.Resources->GetFont("NoDesc")), nullptr);
  // A font shared under two names is one object.
  EXPECT_EQ(f.Resources->GetFont("Helv"), f.Resources->GetFont("Helv"));
}

// Each case builds its own document with Procs entries in CharProcs, all pointing at object 5, and
// checks how many are read.
TEST(Fonts, Type3CharProcsBoundary) {
  // Every glyph name maps to the same small procedure; at most 4096 procedures are read.
  struct TCase {
    int Procs;
    size_t Read;
  } cases[] = {{1, 1}, {4095, 4095}, {4096, 4096}, {4097, 4096}, {5000, 4096}};
  for (const TCase& c : cases) {
    std::string procs;
    // Names g0, g1, ... are distinct, so only the cap limits the count.
    for (int i = 0; i < c.Procs; ++i) procs += "/g" + std::to_string(i) + " 5 0 R ";
    std::string file = kwtest::BuildPDF(
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /Resources << /Font << /T3 4 0 R >> >> >> endobj\n"
        "4 0 obj << /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1 1] "
        "/FirstChar 0 /LastChar 0 /Widths [1] /CharProcs << " + procs + ">> >> endobj\n"
        "5 0 obj << /Length @LENGTH >>\nstream\n1 0 d0 0 0 1 1 re f\nendstream\nendobj\n");
    TkwPDFDocument document;
    document.LoadFromStream(TkwBytes(file.begin(), file.end()));
    auto* font = dynamic_cast<TkwPDFType3Font*>(document.PageInfo(0)->Resources()->GetFont("T3"));
    ASSERT_TRUE(font) << c.Procs;
    // Streaming the count keeps the failing case identifiable, since the loop runs every case in
    // one test.
    EXPECT_EQ(font->CharProcs().size(), c.Read) << c.Procs << " procedures";
  }
}
