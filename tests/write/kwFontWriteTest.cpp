// Fonts written back by the document model: every font kind read, saved and
// read again keeps its widths, encoding, descriptor, program, text and
// glyphs; fonts made in code write complete dictionaries.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/fonts/kwPDFType0Font.h"
#include "engine/fonts/kwPDFType1Font.h"
#include "engine/fonts/kwPDFType3Font.h"
#include "engine/model/kwPDFPage.h"
#include "engine/model/kwPDFResources.h"
#include "../fonts/kwFontFileTestSupport.h"
#include "platform/graphics/kwPaintThreads.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// A hexadecimal string operand (its closing bracket included).
std::string Hex(const TkwBytes& AData) { return kwtest::Hex(AData) + ">"; }

std::string Str(const TkwBytes& AData) { return std::string(AData.begin(), AData.end()); }
TkwBytes Bytes(const std::string& AText) { return TkwBytes(AText.begin(), AText.end()); }

// A Type 1 program: clear text, an encrypted part, 512 zeros and
// cleartomark, with the lengths of the three parts.
struct TType1Program {
  TkwBytes Data;
  size_t Length1 = 0, Length2 = 0, Length3 = 0;
};

TType1Program Type1Program() {
  TType1Program p;
  p.Data = Bytes(
      "%!PS-AdobeFont-1.0: Small 001.000\n12 dict begin\n/FontType 1 def\n/FontName /Small def\n"
      "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {0 0 0 0} readonly def\n"
      "/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n");
  p.Length1 = p.Data.size();
  kwPutBytes(p.Data, TkwPDFType1FontEexecCipher::Encrypt(Bytes("dup /Private 8 dict dup begin end\n")));
  p.Length2 = p.Data.size() - p.Length1;
  const TkwBytes trailer = Bytes(std::string(512, '0') + "\ncleartomark\n");
  kwPutBytes(p.Data, trailer);
  p.Length3 = trailer.size();
  return p;
}

// Every font kind: standard, Differences with a descriptor and a Type 1
// program, TrueType with and without an encoding sharing a descriptor and
// an embedded program, composite fonts (Identity-H with ToUnicode and a
// glyph map, Identity-V with vertical metrics, an embedded CMap over a
// predefined one), Type 3, multiple master, a bare CFF program, and a font
// the model cannot read.
std::string Fixture() {
  const std::string trueType = Hex(kwtest::BuildTrueTypeFont(kwtest::StandardTestGlyphs()));
  const TType1Program type1 = Type1Program();
  const std::string cff = Hex(TkwBytes{1, 0, 4, 1, 0, 5, 'S', 'm', 'a', 'l', 'l'});
  std::string t =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /Helv 10 0 R /Diff 12 0 R "
      "/TT 40 0 R /TT2 41 0 R /CID 13 0 R /Vert 50 0 R /Emb 22 0 R /T3 15 0 R /MM 26 0 R /CFF 60 0 R "
      "/Broken 19 0 R >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\n"
      "BT /TT 40 Tf 10 150 Td (ABC) Tj ET BT /CID 40 Tf 10 90 Td <000100020003> Tj ET "
      "BT /T3 1 Tf 160 110 Td (ab) Tj ET BT /Vert 30 Tf 260 180 Td <00010002> Tj ET "
      "BT /TT2 30 Tf 150 20 Td (DE) Tj ET\nendstream\nendobj\n"
      "10 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 34 >> endobj\n"
      "12 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Small /FirstChar 65 /LastChar 70 "
      "/Widths [500 /Foo (x) 7 0 R] /FontDescriptor 30 0 R "
      "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [65 /a /b 70 /c 300 /x -5 /y] >> >> endobj\n"
      "7 0 obj 650 endobj\n"
      "30 0 obj << /Type /FontDescriptor /FontName /Small /Flags 262178 /MissingWidth 333 /Ascent 700 "
      "/Descent 200 /FontBBox [0 -210 1000 720] /ItalicAngle -12 /FontWeight /Bold /FontStretch /Condensed "
      "/CharSet (/a/b/c) /StemH 30 /XHeight 480 /Leading 40 /AvgWidth 510 /MaxWidth 990 /StemV 80 "
      "/CapHeight 650 /FontFamily (Small) /Style << /Panose <0805> >> /FontFile 31 0 R >> endobj\n"
      "31 0 obj << /Length1 " + std::to_string(type1.Length1) + " /Length2 " + std::to_string(type1.Length2) +
      " /Length3 " + std::to_string(type1.Length3) + " /Length @LENGTH >>\nstream\n" + Str(type1.Data) +
      "\nendstream\nendobj\n"
      "40 0 obj << /Type /Font /Subtype /TrueType /BaseFont /KwTest /FirstChar 65 /LastChar 69 "
      "/Widths [600 600 600 400 600] /Encoding /WinAnsiEncoding /FontDescriptor 42 0 R >> endobj\n"
      "41 0 obj << /Type /Font /Subtype /TrueType /BaseFont /KwTest /FirstChar 68 /LastChar 69 "
      "/Widths [300 600] /FontDescriptor 42 0 R >> endobj\n"
      "42 0 obj << /Type /FontDescriptor /FontName /KwTest /Flags 4 /FontBBox [0 0 1100 700] /ItalicAngle 0 "
      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 37 0 R >> endobj\n"
      "37 0 obj << /Filter /ASCIIHexDecode /Length @LENGTH >>\nstream\n" + trueType + "\nendstream\nendobj\n"
      "13 0 obj << /Type /Font /Subtype /Type0 /BaseFont /KwTest-Identity-H /Encoding /Identity-H "
      "/ToUnicode 33 0 R /DescendantFonts [34 0 R] >> endobj\n"
      "33 0 obj << /Length @LENGTH >>\nstream\nbegincmap 1 beginbfchar <0001> <0041> endbfchar "
      "1 beginbfrange <0002> <0003> [<00660069> <0042>] endbfrange endcmap\nendstream\nendobj\n"
      "34 0 obj << /Type /Font /Subtype /CIDFontType2 /BaseFont /KwTest /DW 1000 /W [1 [500 600] 3 [700]] "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 35 0 R "
      "/CIDToGIDMap 36 0 R >> endobj\n"
      "35 0 obj << /Type /FontDescriptor /FontName /KwTest /Flags 4 /FontBBox [0 0 1100 700] /ItalicAngle 0 "
      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 37 0 R >> endobj\n"
      "36 0 obj << /Filter /ASCIIHexDecode /Length @LENGTH >>\nstream\n0000000100020005>\nendstream\nendobj\n"
      "50 0 obj << /Type /Font /Subtype /Type0 /BaseFont /KwTest /Encoding /Identity-V "
      "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /KwTest /FontDescriptor 35 0 R "
      "/DW2 [900 -1100] /W2 [1 [-500 250 772]] /CIDToGIDMap /Identity >>] >> endobj\n"
      "22 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Emb /Encoding 23 0 R /DescendantFonts [<< /Type /Font "
      "/Subtype /CIDFontType0 /BaseFont /Emb /W [34 [250] 633 635 900] /DW 800 "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> >>] >> endobj\n"
      "23 0 obj << /Type /CMap /CMapName /Emb-H /UseCMap /Identity-H "
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> /Length @LENGTH >>\nstream\n"
      "begincmap 2 begincodespacerange <00> <80> <8140> <9FFC> endcodespacerange "
      "1 begincidchar <41> 34 endcidchar 1 begincidrange <8140> <817E> 633 endcidrange endcmap\nendstream\nendobj\n"
      "15 0 obj << /Type /Font /Subtype /Type3 /Name /T3 /FontMatrix [0.01 0 0 0.01 0 0] /FontBBox [0 0 0 0] "
      "/FirstChar 97 /LastChar 98 /Widths [50 60] /Encoding << /Differences [97 /a /b] >> "
      "/CharProcs << /a 16 0 R /b 17 0 R >> /Resources << >> >> endobj\n"
      "16 0 obj << /Length @LENGTH >>\nstream\n50 0 0 -10 40 80 d1 0 0 40 80 re f\nendstream\nendobj\n"
      "17 0 obj << /Length @LENGTH >>\nstream\n60 0 0 -20 50 70 d1 10 -20 m 50 70 l 10 70 l f\nendstream\nendobj\n"
      "26 0 obj << /Type /Font /Subtype /MMType1 /BaseFont /Times-Roman >> endobj\n"
      "60 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Small /FirstChar 65 /LastChar 66 /Widths [100 50] "
      "/FontDescriptor 61 0 R >> endobj\n"
      "61 0 obj << /Type /FontDescriptor /FontName /Small /Flags 32 /FontBBox [0 -200 800 900] /ItalicAngle 0 "
      "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 62 0 R >> endobj\n"
      "62 0 obj << /Subtype /Type1C /Filter /ASCIIHexDecode /Length @LENGTH >>\nstream\n" + cff +
      "\nendstream\nendobj\n"
      "19 0 obj << /Type /Font /Subtype /Type0 /BaseFont /Broken /Encoding /Identity-H >> endobj\n";
  return kwtest::BuildPDF(t);
}

std::unique_ptr<TkwPDFDocument> Load(const std::string& AFile) {
  auto doc = std::make_unique<TkwPDFDocument>();
  doc->LoadFromStream(Bytes(AFile));
  return doc;
}

std::string Save(TkwPDFDocument& ADocument) {
  TkwBytes out;
  ADocument.SaveToStream(out);
  return Str(out);
}

size_t Sum(const TkwBytes& AData) {
  size_t sum = 0;
  for (uint8_t b : AData) sum = sum * 31 + b;
  return sum;
}

// What a font answers, as text: widths, encoding, descriptor, program,
// text of its codes, composite and Type 3 specifics.
std::string Describe(TkwPDFCustomFont& AFont) {
  std::ostringstream s;
  s << AFont.GetSubTypeName() << " " << AFont.BaseFont() << " vertical " << AFont.IsVertical() << "\n";
  auto* simple = dynamic_cast<TkwPDFSimpleFont*>(&AFont);
  auto* composite = dynamic_cast<TkwPDFType0Font*>(&AFont);
  if (simple) {
    s << "chars " << simple->FirstChar() << "-" << simple->LastChar() << "\n";
    for (int code = 0; code < 256; ++code) {
      auto glyph = AFont.DecodeString({uint8_t(code)});
      s << code << ":" << simple->GetGlyphName(code) << ":" << AFont.GetCharacterWidth(code) << ":"
        << TkwPDFUtils::ToUTF8(glyph.empty() ? std::u16string() : glyph[0].Text) << " ";
    }
  }
  if (composite) {
    s << "DW " << composite->DefaultWidth() << " map";
    for (uint16_t gid : composite->CIDToGIDMap()) s << " " << gid;
    if (auto* info = composite->SystemInfo())
      s << " info " << info->Registry() << "-" << info->Ordering() << "-" << info->Supplement();
    s << "\n";
    for (int cid = 0; cid < 700; ++cid)
      if (AFont.GetCharacterWidth(cid) != composite->DefaultWidth())
        s << cid << ":" << AFont.GetCharacterWidth(cid) << ":" << composite->GetVerticalAdvance(cid) << " ";
    s << "v1 " << composite->GetVerticalAdvance(1) << " v5 " << composite->GetVerticalAdvance(5) << "\n";
    for (const TkwBytes& text : {TkwBytes{0, 1, 0, 2, 0, 3}, TkwBytes{0x41, 0x81, 0x40, 0x81, 0x42}})
      for (const TkwPDFShownGlyph& g : AFont.DecodeString(text))
        s << g.CharCode << "/" << g.GlyphIndex << "/" << g.Width << "/" << g.VerticalAdvance << "/" << g.Vx << "/"
          << g.Vy << "/" << TkwPDFUtils::ToUTF8(g.Text) << " ";
  }
  if (auto* type3 = dynamic_cast<TkwPDFType3Font*>(&AFont)) {
    for (int i = 0; i < 6; ++i) s << type3->Matrix()[i] << " ";
    s << "procs";
    for (const auto& [name, commands] : type3->CharProcs()) s << " " << name << "=" << Str(commands->ToByteArray());
    s << " metrics " << AFont.Metrics().FAscent << " " << AFont.Metrics().FDescent << "\n";
  }
  const TkwPDFCustomFontDescriptor& d = *AFont.FontDescriptor();
  s << "\ndescriptor " << d.HasData() << " " << d.FontName() << " " << d.FontFamily() << " flags " << d.Flags()
    << " " << d.Ascent() << " " << d.Descent() << " " << d.CapHeight() << " " << d.XHeight() << " "
    << d.ItalicAngle() << " " << d.MissingWidth() << " " << d.AvgWidth() << " " << d.MaxWidth() << " "
    << d.FontWeight() << " " << int(d.FontStretch()) << " " << d.StemV() << " box " << d.FontBBox().FLeft << " "
    << d.FontBBox().FBottom << " " << d.FontBBox().FRight << " " << d.FontBBox().FTop << "\n";
  s << "programs " << d.FontFileData().size() << ":" << Sum(d.FontFileData()) << " "
    << d.CompactFontFileData().size() << ":" << Sum(d.CompactFontFileData()) << " "
    << d.OpenTypeFontFileData().size() << " " << d.Type1FontFileData().IsNull() << ":"
    << Sum(d.Type1FontFileData().FData) << ":" << d.Type1FontFileData().FPlainTextLength << ":"
    << d.Type1FontFileData().FCipherTextLength << "\n";
  s << "tounicode " << (AFont.ToUnicode() ? Str(AFont.ToUnicode()->Data()) : std::string("none"));
  return s.str();
}

const char* const kFontNames[] = {"Helv", "Diff", "TT", "TT2", "CID", "Vert", "Emb", "T3", "MM", "CFF"};

}  // namespace

TEST(FontWriting, EveryFontKindReadsBackTheSame) {
  const std::string original = Fixture();
  auto before = Load(original);
  const std::string saved = Save(*before);
  auto after = Load(saved);
  TkwPDFResources* a = before->PageInfo(0)->Resources();
  TkwPDFResources* b = after->PageInfo(0)->Resources();
  for (const char* name : kFontNames) {
    SCOPED_TRACE(name);
    auto* fa = dynamic_cast<TkwPDFCustomFont*>(a->GetFont(name));
    auto* fb = dynamic_cast<TkwPDFCustomFont*>(b->GetFont(name));
    ASSERT_TRUE(fa && fb);
    EXPECT_EQ(typeid(*fa), typeid(*fb));
    EXPECT_EQ(Describe(*fa), Describe(*fb));
  }
  EXPECT_TRUE(after->Repository().Warnings().Items().empty());
}

TEST(FontWriting, SavedFontsAreWrittenByTheModel) {
  const std::string saved = Save(*Load(Fixture()));
  // Differences rebuilt in code order from the codes that exist; a bold
  // weight given as a name becomes its number; the stretch is kept.
  EXPECT_NE(saved.find("/Differences [65 /a /b 70 /c]"), std::string::npos);
  EXPECT_EQ(saved.find("/x"), std::string::npos);
  EXPECT_NE(saved.find("/FontWeight 700"), std::string::npos);
  EXPECT_NE(saved.find("/FontStretch /Condensed"), std::string::npos);
  // Entries the model does not hold are kept as they were.
  EXPECT_NE(saved.find("/Style <</Panose (\x08\x05)>>"), std::string::npos);
  EXPECT_NE(saved.find("/Name /T3"), std::string::npos);
  // Widths of standard fonts are not written, nor an encoding for a font
  // that named none; the CID widths equal to DW are left out.
  EXPECT_NE(saved.find("<</Type /Font/Subtype /Type1/BaseFont /Helvetica/FirstChar 32/LastChar 34>>"),
            std::string::npos);
  EXPECT_NE(saved.find("<</Type /Font/Subtype /TrueType/BaseFont /KwTest/FontDescriptor"), std::string::npos);
  EXPECT_NE(saved.find("/W [1 [500 600 700]]"), std::string::npos);
  EXPECT_NE(saved.find("/W [34 [250] 633 [900 900 900]]"), std::string::npos);
  EXPECT_NE(saved.find("/DW2 [900 -1100]/W2 [1 [-500 250 772]]"), std::string::npos);
  // A descriptor shared by two fonts is written once.
  size_t count = 0;
  for (size_t at = saved.find("/FontName /KwTest"); at != std::string::npos; at = saved.find("/FontName /KwTest", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);  // 42 (TT, TT2) and 35 (CID, Vert)
  // Programs read from the file keep their stream (and its filter): the
  // TrueType program shared by both descriptors is written once, beside the
  // CFF program.
  count = 0;
  for (size_t at = saved.find("/ASCIIHexDecode"); at != std::string::npos; at = saved.find("/ASCIIHexDecode", at + 1))
    ++count;
  EXPECT_EQ(count, 2u);
  // The font the model cannot read is copied as read.
  EXPECT_NE(saved.find("/BaseFont /Broken"), std::string::npos);
}

TEST(FontWriting, GlyphsAreDrawnAlikeAfterASave) {
  platform::EnsurePaintRuntime();
  auto before = Load(Fixture());
  auto after = Load(Save(*before));
  platform::Bitmap a, b;
  ASSERT_TRUE(TkwPDFDocumentExport::RenderPageAtScale(*before->Pages().Items(0), 1, TkwPDFRotationAngle::ra0, a));
  ASSERT_TRUE(TkwPDFDocumentExport::RenderPageAtScale(*after->Pages().Items(0), 1, TkwPDFRotationAngle::ra0, b));
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  int dark = 0, different = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const auto pa = a.GetPixel(x, y) & 0xFFFFFFu, pb = b.GetPixel(x, y) & 0xFFFFFFu;
      dark += pa != 0xFFFFFFu;
      different += pa != pb;
    }
  EXPECT_GT(dark, 500);  // the glyphs are there to compare
  EXPECT_EQ(different, 0);
}

namespace {

// Numbers the objects a written font registers and keeps them.
class TRecordingContext : public IkwPDFWritingContext {
public:
  int32_t RegisterObject(TkwPDFBase* AObject) override {
    Objects.emplace_back(AObject);
    return static_cast<int32_t>(Objects.size());
  }
  std::vector<TkwPDFBaseRef> Objects;
};

}  // namespace

TEST(FontWriting, FontsMadeInCodeWriteCompleteDictionaries) {
  TRecordingContext context;
  TkwPDFWriterHelper helper(&context, nullptr);

  TkwPDFRef<TkwPDFType1Font> helvetica(new TkwPDFType1Font(nullptr));
  helvetica->SetBaseFont("Helvetica");
  helvetica->SetEncoding(new TkwPDFWinAnsiEncoding());
  EXPECT_EQ(kwPDFToString(helvetica->Write(helper).get()), "<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding 1 0 R>> ");
  ASSERT_EQ(context.Objects.size(), 1u);
  EXPECT_EQ(kwPDFToString(static_cast<TkwPDFWriterDataObject*>(context.Objects[0].get())->Data()),
            "<</Type /Encoding /BaseEncoding /WinAnsiEncoding>> ");

  // A TrueType font with its program: the descriptor is referred to and
  // writes the program as FontFile2 with Length1.
  TkwPDFRef<TkwPDFTrueTypeFont> trueType(new TkwPDFTrueTypeFont(nullptr));
  trueType->SetBaseFont("ABCDEF+KwTest");
  TkwPDFRef<TkwPDFCustomFontDescriptor> descriptor(new TkwPDFCustomFontDescriptor(trueType.get(), TkwPDFFontDescriptorKind::TrueType));
  descriptor->SetFontName("ABCDEF+KwTest");
  descriptor->SetFlags(TkwPDFCustomFontDescriptor::kSymbolic);
  descriptor->SetFontBBox(TkwPDFRectangle(0, -200, 1100, 800));
  descriptor->SetMetrics(800, -200, 700, 80, 0);
  descriptor->SetFontFileData(kwtest::BuildTrueTypeFont(kwtest::StandardTestGlyphs()));
  descriptor->SetHasData(true);
  trueType->SetFontDescriptor(descriptor.get());
  context.Objects.clear();
  EXPECT_EQ(kwPDFToString(trueType->Write(helper).get()),
            "<</Type /Font /Subtype /TrueType /BaseFont /ABCDEF+KwTest /FontDescriptor 1 0 R>> ");
  ASSERT_EQ(context.Objects.size(), 1u);
  EXPECT_EQ(context.Objects[0].get(), descriptor.get());
  const std::string written = kwPDFToString(descriptor->Write(helper).get());
  EXPECT_EQ(written,
            "<</Type /FontDescriptor /FontName /ABCDEF+KwTest /Flags 4 /ItalicAngle 0 /FontBBox [0 -200 1100 800] "
            "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 2 0 R>> ");
  auto* program = dynamic_cast<TkwPDFWriterDictionary*>(context.Objects.at(1).get());
  ASSERT_TRUE(program && program->HasStreamData());
  EXPECT_EQ(program->GetInteger("Length1", 0), int(descriptor->FontFileData().size()));
  EXPECT_EQ(program->GetName("Filter"), "FlateDecode");

  // A CID system info and the composite encodings' names.
  EXPECT_EQ(kwPDFToString(TkwPDFCIDSystemInfo(nullptr, "Adobe", "Japan1", 6).Write(helper).get()),
            "<</Registry (Adobe) /Ordering (Japan1) /Supplement 6>> ");
  EXPECT_EQ(kwPDFToString(TkwPDFVerticalIdentityEncoding().Write(helper).get()), "/Identity-V");
}
