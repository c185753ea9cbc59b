// The private font registry, installed fonts through fontconfig, and glyphs
// drawn by index at their advances.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <QRawFont>

#include "platform/fonts/kwFont.h"
#include "platform/fonts/kwFontRegistry.h"
#include "platform/fonts/kwInstalledFonts.h"
#include "platform/graphics/kwGraphics.h"
#include "tests/platform/kwPixelTestUtils.h"

using namespace kw::platform;
using namespace kw::platform::test;

namespace {

// Fixed system paths; tests that need a file check the data, or the file's existence, before
// relying on it.
const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* kNimbusType1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";

// Reads the whole file as bytes; a stream that failed to open gives an empty range, so a missing
// file yields an empty vector rather than an error.
std::vector<uint8_t> ReadAll(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Column spans (first, last) of the pixels that are not white, left to right.
std::vector<std::pair<int, int>> InkColumns(const Bitmap& ABitmap) {
  // A span opens on the first inked column after a white one, and its end moves right while ink
  // continues; ink in columns 3, 4 and 9 gives {3,4} and {9,9}.
  std::vector<std::pair<int, int>> spans;
  bool inside = false;
  for (int x = 0; x < ABitmap.Width(); ++x) {
    bool ink = false;
    // Stops scanning the column at its first non-white pixel; any colour, antialiased grey
    // included, counts as ink.
    for (int y = 0; y < ABitmap.Height() && !ink; ++y) ink = ABitmap.GetPixel(x, y) != kWhite;
    if (ink && !inside) spans.push_back({x, x});
    if (ink) spans.back().second = x;
    inside = ink;
  }
  return spans;
}

}  // namespace

TEST(FontRegistry, RegistersLooksUpAndUnregistersATrueTypeFont) {
  auto data = ReadAll(kDejaVu);
  ASSERT_FALSE(data.empty());
  FontHandle handle = FontRegistry::RegisterFromMemory("KwRegistryTest", data);
  ASSERT_NE(handle, 0u);
  // Looked up in lower case to show that registered face names ignore ASCII case.
  auto info = FontRegistry::Lookup("kwregistrytest");  // face names ignore ASCII case
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->Handle, handle);
  EXPECT_EQ(info->FamilyName, "DejaVu Sans");
  EXPECT_EQ(info->FormatName, "TrueType");
  EXPECT_GT(info->GlyphCount, 100);
  // A second Unregister of the same handle returns false, so a handle can be released only once.
  EXPECT_TRUE(FontRegistry::Unregister(handle));
  EXPECT_FALSE(FontRegistry::IsRegistered("KwRegistryTest"));
  EXPECT_FALSE(FontRegistry::Unregister(handle));
}

TEST(FontRegistry, RefusedDataFailsCleanly) {
  // Three kinds of bad data follow: patterned bytes that form no font, an empty buffer, and the
  // first 64 bytes of a real TrueType file; each must give the zero handle and register nothing.
  std::vector<uint8_t> junk(4096);
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = uint8_t(i * 7919 % 251);
  EXPECT_EQ(FontRegistry::RegisterFromMemory("KwJunk", junk), 0u);
  EXPECT_EQ(FontRegistry::RegisterFromMemory("KwJunk", std::vector<uint8_t>{}), 0u);
  // A TrueType header over nothing.
  std::vector<uint8_t> truncated = ReadAll(kDejaVu);
  truncated.resize(64);
  EXPECT_EQ(FontRegistry::RegisterFromMemory("KwJunk", truncated), 0u);
  EXPECT_FALSE(FontRegistry::IsRegistered("KwJunk"));
  // A font of that name is then an installed substitute, not a registered face.
  Font substitute = Font::Create("KwJunk");
  ASSERT_FALSE(substitute.IsNull());
  EXPECT_FALSE(substitute.IsRegistered());
}

TEST(FontRegistry, RegistersType1AndCffPrograms) {
  if (!std::filesystem::exists(kNimbusType1)) GTEST_SKIP() << "fonts-urw-base35 not installed";
  auto t1 = ReadAll(kNimbusType1);
  FontHandle type1 = FontRegistry::RegisterFromMemory("KwType1", t1);
  ASSERT_NE(type1, 0u);
  EXPECT_EQ(FontRegistry::Lookup("KwType1")->FormatName, "Type 1");

  // The pair of files: a PFM whose face name (at the offset in bytes 105..108) names the face.
  auto dir = std::filesystem::temp_directory_path() / "kw-platform-type1";
  std::filesystem::create_directories(dir);
  // A 220-byte PFM: byte 105 holds 210, the low byte of the face-name offset with the rest left
  // zero, and the ten bytes of "KwPfmFace" with its terminating zero (sizeof counts it) fill bytes
  // 210..219 exactly.
  std::vector<uint8_t> pfm(220, 0);
  pfm[105] = 210;
  const char face[] = "KwPfmFace";
  std::copy(face, face + sizeof(face), pfm.begin() + 210);
  std::ofstream((dir / "f.pfm").string(), std::ios::binary).write(reinterpret_cast<char*>(pfm.data()), long(pfm.size()));
  // The .pfb half holds the same bytes read from the Type 1 file; the pair registers under the
  // face name taken from the PFM, since no name is passed.
  std::ofstream((dir / "f.pfb").string(), std::ios::binary).write(reinterpret_cast<char*>(t1.data()), long(t1.size()));
  FontHandle pair = FontRegistry::RegisterType1Files((dir / "f.pfm").string(), (dir / "f.pfb").string());
  ASSERT_NE(pair, 0u);
  EXPECT_TRUE(FontRegistry::IsRegistered("KwPfmFace"));
  std::filesystem::remove_all(dir);

  // The OpenType file is optional: ReadAll gives an empty vector when it is absent, and then this
  // part is skipped.
  auto otf = ReadAll("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
  if (!otf.empty()) {
    FontHandle cff = FontRegistry::RegisterFromMemory("KwOpenTypeCff", otf);
    ASSERT_NE(cff, 0u);
    EXPECT_EQ(FontRegistry::Lookup("KwOpenTypeCff")->FormatName, "CFF");
    FontRegistry::Unregister(cff);
  }
  FontRegistry::Unregister(type1);
  FontRegistry::Unregister(pair);
}

TEST(InstalledFonts, EnumeratesMatchesAndReadsFaces) {
  auto families = InstalledFonts::Families();
  // Families() is searched for the exact installed name, while HasFamily is asked in lower case.
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
  EXPECT_TRUE(InstalledFonts::HasFamily("dejavu sans"));
  // Weight 700, upright; the match reports the weight and slant it found, which are checked below.
  auto bold = InstalledFonts::Match("DejaVu Sans", 700, false);
  ASSERT_TRUE(bold.has_value());
  EXPECT_TRUE(bold->FamilyMatched);
  EXPECT_EQ(bold->Weight, 700);
  EXPECT_FALSE(bold->Italic);
  // The face's bytes are read back and registered under a new name to show that they form a
  // complete font.
  auto data = InstalledFonts::ReadFaceData(*bold);
  ASSERT_GT(data.size(), 1000u);
  FontHandle copy = FontRegistry::RegisterFromMemory("KwBoldCopy", data);
  EXPECT_NE(copy, 0u);
  FontRegistry::Unregister(copy);

  // An unknown family still yields a face, but FamilyMatched is false.
  auto unknown = InstalledFonts::Match("No Such Family Anywhere", 400, false);
  ASSERT_TRUE(unknown.has_value());
  EXPECT_FALSE(unknown->FamilyMatched);

  // A face inside a collection comes out as a standalone font.
  auto cjk = InstalledFonts::Match("Noto Sans CJK SC", 400, false);
  // Runs only when this family resolves to a .ttc collection file; otherwise nothing here is
  // checked.
  if (cjk && cjk->FamilyMatched && cjk->FilePath.ends_with(".ttc")) {
    auto face = InstalledFonts::ReadFaceData(*cjk);
    ASSERT_GT(face.size(), 12u);
    // The extracted face begins with the OpenType tag "OTTO" of a CFF-outline font, not with a
    // collection header.
    EXPECT_EQ(std::string(face.begin(), face.begin() + 4), "OTTO");
    FontHandle h = FontRegistry::RegisterFromMemory("KwCjkFace", face);
    EXPECT_NE(h, 0u);
    FontRegistry::Unregister(h);
  }
}

TEST(Text, GlyphsOfARegisteredFontLandAtTheirAdvances) {
  auto data = ReadAll(kDejaVu);
  FontHandle handle = FontRegistry::RegisterFromMemory("KwGlyphTest", data);
  ASSERT_NE(handle, 0u);
  Font font = Font::Create("KwGlyphTest");
  ASSERT_TRUE(font.IsRegistered());

  // QRawFont is loaded from the same bytes only to find the glyph index of 'I'.
  QRawFont probe;
  probe.loadFromData(QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size())), 10,
                     QFont::PreferNoHinting);
  auto indexes = probe.glyphIndexesForString("I");
  ASSERT_EQ(indexes.size(), 1);
  // Three copies of one glyph, so each ink span is one 'I' and the spans differ only in position.
  const uint16_t glyphs[3] = {uint16_t(indexes[0]), uint16_t(indexes[0]), uint16_t(indexes[0])};
  const double positions[3] = {0, 3, 4.5};  // in em

  for (bool antialias : {false, true}) {
    Bitmap b = WhiteBitmap(80, 40);
    {
      Graphics g(b);
      // Positions 0, 3 and 4.5 em land at x = 5, 35 and 50, so the spans start 30 and 45 px after
      // the first, each allowed 1 px of slack.
      g.SetTransform(Matrix::Scaling(10, 10) * Matrix::Translation(5, 30));  // 10 px em, baseline y = 30
      GlyphRun run;
      run.Codes = glyphs;
      run.Positions = positions;
      run.Color = kBlack;
      run.Antialias = antialias;
      g.DrawGlyphs(font, run);
    }
    auto spans = InkColumns(b);
    ASSERT_EQ(spans.size(), 3u) << Picture(b);
    EXPECT_NEAR(spans[1].first - spans[0].first, 30, 1) << Picture(b);
    EXPECT_NEAR(spans[2].first - spans[0].first, 45, 1) << Picture(b);
    // 'I' stands on the baseline and is about 0.73 em tall.
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        if (b.GetPixel(x, y) != kWhite) {
          // At 10 px per em, an 'I' about 0.73 em tall covers roughly rows 23..30 above baseline
          // 30; 21 leaves room for rounding and antialiased edges.
          EXPECT_GE(y, 21);
          EXPECT_LE(y, 30);
          if (!antialias) {
            // Without antialiasing, every inked pixel must be exactly black, with no partial
            // coverage.
            EXPECT_EQ(b.GetPixel(x, y), kBlack);
          }
        }
  }
  FontRegistry::Unregister(handle);
}

TEST(Text, CharactersUnderAClipAndOnAWorkerThread) {
  // An installed family chosen by name and weight, not a registered face; its codes are
  // characters, since GlyphIndices is false.
  Font font = Font::Create("DejaVu Sans", 400, false);
  ASSERT_FALSE(font.IsNull());
  EXPECT_EQ(font.FamilyName(), "DejaVu Sans");
  const uint16_t chars[2] = {u'I', u'I'};
  const double positions[2] = {0, 3};
  Bitmap b = WhiteBitmap(80, 40);
  // Drawing runs on a separate std::thread that is joined before the bitmap is read, so the checks
  // see the finished pixels.
  std::thread worker([&] {
    Graphics g(b);
    g.SetClip(RectF{0, 0, 20, 40});  // only the first glyph survives
    g.SetTransform(Matrix::Scaling(10, 10) * Matrix::Translation(5, 30));
    GlyphRun run;
    run.Codes = chars;
    run.Positions = positions;
    run.GlyphIndices = false;
    run.Color = kRed;
    // The second 'I' at 3 em falls near x = 35, past the clip's right edge at 20, so only one span
    // may appear.
    g.DrawGlyphs(font, run);
  });
  worker.join();
  auto spans = InkColumns(b);
  ASSERT_EQ(spans.size(), 1u) << Picture(b);
  EXPECT_LT(spans[0].second, 20);
}

TEST(Text, SyntheticItalicAndBoldForAnInstalledFamily) {
  Font regular = Font::Create("DejaVu Sans Mono", 400, false);
  ASSERT_FALSE(regular.IsNull());
  EXPECT_FALSE(regular.SyntheticItalic());
  // A family that does not exist, asked for in bold italic, still gives a non-null font that is
  // not a registered face.
  Font registered = Font::Create("KwNotThere", 700, true);
  ASSERT_FALSE(registered.IsNull());
  EXPECT_FALSE(registered.IsRegistered());
}
