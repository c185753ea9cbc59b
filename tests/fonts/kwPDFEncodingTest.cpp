// Simple-font encodings, glyph names to Unicode, glyph runs.
#include <gtest/gtest.h>

#include "engine/fonts/kwPDFFontEncoding.h"
#include "engine/fonts/kwPDFGlyphRun.h"
#include "engine/fonts/kwPDFUnicodeConverter.h"

using namespace kw;

TEST(Encoding, BaseTablesAndDifferences) {
  TkwPDFWinAnsiEncoding win;
  EXPECT_EQ(win.GetGlyphName(0x80), "Euro");
  EXPECT_EQ(win.GetGlyphName(0xE9), "eacute");
  EXPECT_EQ(win.GetGlyphName(0x27), "quotesingle");
  TkwPDFStandardEncoding standard;
  EXPECT_EQ(standard.GetGlyphName(0x27), "quoteright");
  EXPECT_EQ(standard.GetGlyphName(0xE9), "Oslash");
  EXPECT_EQ(standard.GetGlyphName(0x80), ".notdef");
  EXPECT_TRUE(standard.IsEmpty());
  EXPECT_EQ(TkwPDFMacRomanEncoding().GetGlyphName(0x8E), "eacute");
  EXPECT_EQ(TkwPDFSymbolEncoding().GetGlyphName(0x61), "alpha");
  EXPECT_EQ(TkwPDFZapfDingbatsEncoding().GetGlyphName(0x21), "a1");

  TkwPDFRef<TkwPDFArray> differences(new TkwPDFArray());
  for (const char* n : {"65", "a", "b", "70", "c", "300", "x", "-5", "y"}) {
    if (std::isdigit(static_cast<unsigned char>(n[0])) || n[0] == '-')
      differences->AddInteger(std::atoi(n));
    else
      differences->AddName(n);
  }
  standard.ReadDifferences(*differences);
  EXPECT_EQ(standard.GetGlyphName(65), "a");
  EXPECT_EQ(standard.GetGlyphName(66), "b");
  EXPECT_EQ(standard.GetGlyphName(67), "C");  // the base table
  EXPECT_EQ(standard.GetGlyphName(70), "c");
  EXPECT_EQ(standard.Differences().size(), 3u);  // codes outside 0..255 were skipped
  EXPECT_FALSE(standard.IsEmpty());
}

TEST(Encoding, SimpleStringsAreOneBytePerCode) {
  TkwPDFWinAnsiEncoding win;
  std::vector<double> offsets{0, -250, 0, 0};
  TkwPDFStringCommandData s = win.GetStringData({'a', 'b', 'c'}, &offsets);
  EXPECT_EQ(s.FStr, u"abc");
  EXPECT_EQ(s.FOffsets, (std::vector<double>{0, -250, 0, 0}));
  TkwPDFHorizontalIdentityEncoding identity;
  s = identity.GetStringData({0x00, 0x01, 0x12, 0x34, 0x56}, nullptr);
  EXPECT_EQ(s.FStr, std::u16string(u"\x0001\x1234"));  // the odd last byte is dropped
  EXPECT_TRUE(TkwPDFVerticalIdentityEncoding().IsVertical());
}

TEST(UnicodeConverter, GlyphNames) {
  TkwPDFStandardEncoding e;
  for (auto [code, name] : std::vector<std::pair<int, const char*>>{
           {1, "uni00E9"}, {2, "u00E9"}, {3, "abc00E9"}, {4, "uni0E9"}, {5, "nosuchglyph"}, {6, "a1"}, {7, "Uni00E9"}})
    e.SetDifference(code, name);
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 1), u'\xE9');
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 2), u'\xE9');
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 3), u'\x03');
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 4), u'\x04');
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 5), u'\x05');
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 6), u'\x2701');
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 7), u'\xE9');  // "uni" compared without case here
  EXPECT_EQ(TkwPDFUnicodeConverter::GetGlyphCode(e, 'A'), u'A');
  char16_t c = 1;
  EXPECT_FALSE(TkwPDFUnicodeConverter::TryGetGlyphCode("Uni00E9", c));
  EXPECT_EQ(c, 0);
  EXPECT_TRUE(TkwPDFUnicodeConverter::TryGetGlyphCode("U00E9", c));
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("ffi"), u"\xFB03");
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("uni00660069"), u"fi");
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("A.sc"), u"A");
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("u1D400"), std::u16string(u"\xD835\xDC00"));
  // Ligature names join their components with underscores.
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("f_f_i.liga"), u"ffi");
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("T_uni0068"), u"Th");
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("f_"), u"");
  EXPECT_EQ(TkwPDFUnicodeConverter::GlyphNameToText("_f"), u"");
}

TEST(GlyphRun, WidthFollowsEveryChange) {
  TkwPDFCompositeFontGlyphRun run;
  run.Append(TkwPDFGlyph(1, 500, 100));
  run.Append(TkwPDFGlyph(2, 300));
  EXPECT_DOUBLE_EQ(run.Width(), 700);
  EXPECT_EQ(run.TextData(), (TkwBytes{0, 1, 0, 2}));
  EXPECT_EQ(run.GlyphOffsets(), (std::vector<double>{100, 0, 0, 0, 0, 0}));
  run.RemoveLast();
  EXPECT_DOUBLE_EQ(run.Width(), 400);

  TkwPDFGlyphRun target, source;
  target.Append(TkwPDFGlyph(9, 10));
  for (int i : {5, 3, 6, 3}) source.Append(TkwPDFGlyph(i, 1));  // 3 is the space glyph
  target.Prepend(source, 3);
  std::vector<int> order;
  for (const auto& g : target.Glyphs()) order.push_back(g.FIndex);
  EXPECT_EQ(order, (std::vector<int>{5, 6, 3, 3, 9}));
  EXPECT_DOUBLE_EQ(target.Width(), 14);
}
