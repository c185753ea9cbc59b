// Text drawn on a PDF painter stays text: the face is embedded as a font (not
// drawn as outlines) for TrueType and Type 1 (PFA and PFB) programs, and the
// renamed programs keep their glyphs.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <iterator>

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRawFont>

#include "platform/fonts/kwFont.h"
#include "platform/fonts/kwFontPrivate.h"
#include "platform/fonts/kwFontRegistry.h"
#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwGraphicsQt.h"

using namespace kw::platform;

namespace {

// Returns an empty vector when the file cannot be opened; the tests treat short data as missing
// fonts.
std::vector<uint8_t> ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The PFB form of a Type 1 program whose eexec part is binary: clear text,
// binary part, trailer.
std::vector<uint8_t> AsPfb(const std::vector<uint8_t>& APfa) {
  // The clear-text part ends after "eexec" and any line breaks; the second part runs up to the
  // last "cleartomark", minus the zeros and white space before it.
  std::string text(APfa.begin(), APfa.end());
  size_t eexec = text.find("eexec");
  size_t mark = text.rfind("cleartomark");
  // Without either marker there is nothing to split, and an empty vector comes back.
  if (eexec == std::string::npos || mark == std::string::npos) return {};
  size_t start = text.find_first_not_of("\r\n", eexec + 5);
  size_t end = mark;
  while (end > start && std::string("0\r\n \t").find(text[end - 1]) != std::string::npos) --end;
  std::vector<uint8_t> out;
  // Each segment is 0x80, its type, the data length in four little-endian bytes, then the data; a
  // length of 300 is written 2C 01 00 00.
  auto segment = [&](int AType, const std::string& AData) {
    out.push_back(0x80);
    out.push_back(uint8_t(AType));
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(AData.size() >> (8 * i)));
    out.insert(out.end(), AData.begin(), AData.end());
  };
  segment(1, text.substr(0, start));
  segment(2, text.substr(start, end - start));
  segment(1, text.substr(end));
  // The closing 0x80 3 marker carries no length.
  out.push_back(0x80);
  out.push_back(3);
  return out;
}

// Draws "Hello" with the face on a PDF writer; the PDF's bytes.
QByteArray PrintHello(const std::string& AFaceName) {
  QByteArray pdf;
  QBuffer buffer(&pdf);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer and painter live in this block, so both are destroyed and the PDF is finished
    // into the buffer before the bytes are returned.
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    QPainter painter(&writer);
    auto graphics = CreateGraphicsOnPainter(&painter, {0, 0, 1000, 1000});
    Font font = Font::Create(AFaceName);
    // 40 device units per em, with the origin at (100, 200); the positions below are in em.
    graphics->SetTransform({40, 0, 0, 40, 100, 200});
    const uint16_t codes[] = {'H', 'e', 'l', 'l', 'o'};
    const double positions[] = {0, 0.7, 1.3, 1.6, 1.9};
    GlyphRun run;
    run.Codes = codes;
    run.Positions = positions;
    run.GlyphIndices = false;
    graphics->DrawGlyphs(font, run);
  }
  return pdf;
}

}  // namespace

TEST(PrintFonts, TextOnAPdfPainterEmbedsTheFace) {
  struct TCase {
    const char* Name;
    std::vector<uint8_t> Data;
  } cases[] = {
      {"KwPrintTrueType", ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")},
      {"KwPrintPfa", ReadAll("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1")},
      {"KwPrintPfb", AsPfb(ReadAll("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"))},
  };
  for (TCase& c : cases) {
    // GTEST_SKIP leaves the whole test at the first case whose data is missing.
    if (c.Data.size() < 100) GTEST_SKIP() << "test fonts missing";
    FontHandle handle = FontRegistry::RegisterFromMemory(c.Name, c.Data);
    ASSERT_NE(handle, 0u) << c.Name;
    QByteArray pdf = PrintHello(c.Name);
    // The /FontFile2 key is expected for all three cases, Type 1 ones included, along with a
    // /ToUnicode map for the shown codes.
    EXPECT_TRUE(pdf.contains("/FontFile2")) << c.Name << ": drawn as outlines";
    EXPECT_TRUE(pdf.contains("/ToUnicode")) << c.Name;
    FontRegistry::Unregister(handle);
  }
}

TEST(PrintFonts, RenamedProgramsKeepTheirGlyphs) {
  auto ttf = ReadAll("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  auto pfa = ReadAll("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
  if (ttf.empty() || pfa.empty()) GTEST_SKIP() << "test fonts missing";
  // Each program is tried as an sfnt first; an empty result means it is not one, and the Type 1
  // renamer is tried next.
  for (const auto& data : {ttf, pfa, AsPfb(pfa)}) {
    QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QByteArray renamed = RenameSfnt(bytes, "KwRenamed");
    if (renamed.isEmpty()) renamed = RenameType1(bytes, "KwRenamed");
    ASSERT_FALSE(renamed.isEmpty());
    QRawFont before(bytes, 20), after(renamed, 20);
    ASSERT_TRUE(after.isValid());
    EXPECT_EQ(after.familyName(), "KwRenamed");
    // The same glyph indexes for "Hello" and the same outline bounds for 'e' show that renaming
    // changed only the name.
    EXPECT_EQ(after.glyphIndexesForString("Hello"), before.glyphIndexesForString("Hello"));
    EXPECT_EQ(after.pathForGlyph(after.glyphIndexesForString("e")[0]).boundingRect(),
              before.pathForGlyph(before.glyphIndexesForString("e")[0]).boundingRect());
  }
  // Truncated or foreign data is left alone.
  QByteArray ttfBytes(reinterpret_cast<const char*>(ttf.data()), 40);
  // The first 40 bytes of a TrueType file, eight bytes shaped like a segment start whose length
  // runs far past them, and plain text must each give an empty array.
  EXPECT_TRUE(RenameSfnt(ttfBytes, "X").isEmpty());
  EXPECT_TRUE(RenameType1(QByteArray("\x80\x01\xff\xff\xff\x7f%!", 8), "X").isEmpty());
  EXPECT_TRUE(RenameType1(QByteArray("plain text"), "X").isEmpty());
}
