#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/document/kwPDFDocument.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

// A simple font without /Encoding whose embedded Type 1 program has its own
// encoding: codes map through the program's glyph names.
TEST(FontProgramEncoding, EmbeddedType1EncodingGivesTheGlyphs) {
  const std::string path = "/usr/share/fonts/type1/urw-base35/D050000L.t1";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "URW fonts not installed";
  std::ifstream in(path, std::ios::binary);
  std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The three parts: clear text up to the binary eexec data, the cipher,
  // and the zeros with cleartomark.
  size_t cipher = program.find("currentfile eexec");
  ASSERT_NE(cipher, std::string::npos);
  cipher += 17;
  while (program[cipher] == '\r' || program[cipher] == '\n') ++cipher;
  size_t trailer = program.rfind("cleartomark");
  ASSERT_NE(trailer, std::string::npos);
  while (trailer > cipher && (program[trailer - 1] == '0' || program[trailer - 1] == '\r' || program[trailer - 1] == '\n'))
    --trailer;
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Resources << /Font << /F1 4 0 R >> >> >> endobj\n"
      "4 0 obj << /Type /Font /Subtype /Type1 /BaseFont /D050000L /FirstChar 33 /LastChar 33 /Widths [974]"
      " /FontDescriptor 5 0 R >> endobj\n"
      "5 0 obj << /Type /FontDescriptor /FontName /D050000L /Flags 4 /FontBBox [0 0 1000 1000] /ItalicAngle 0"
      " /Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile 6 0 R >> endobj\n"
      "6 0 obj << /Length1 " + std::to_string(cipher) + " /Length2 " + std::to_string(trailer - cipher) +
      " /Length3 " + std::to_string(program.size() - trailer) + " /Length @LENGTH >>\nstream\n" + program +
      "\nendstream\nendobj\n";
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  auto* font = dynamic_cast<TkwPDFCustomFont*>(doc.PageInfo(0)->Resources()->GetFont("F1"));
  ASSERT_NE(font, nullptr);
  std::vector<TkwPDFShownGlyph> glyphs = font->DecodeString(TkwBytes{0x21});
  ASSERT_EQ(glyphs.size(), 1u);
  // Code 0x21 of the Dingbats program is the glyph a1, the upper blade scissors.
  EXPECT_EQ(glyphs[0].Text, u"\u2701");
}
