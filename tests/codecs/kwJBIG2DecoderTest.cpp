// The JBIG2 decoder on small streams: streams cut from real files (bitmaps
// checked against jbig2dec when the fixtures were made), streams coded here
// with every generic template (jbig2dec confirms them when installed), and
// damaged input.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/codecs/kwJBIG2Image.h"
#include "support/kwRunCommand.h"

namespace kw {
namespace {

TkwBytes Fixture(const std::string& AName) {
  std::ifstream in(std::string(PAGELARK_SOURCE_DIR) + "/tests/codecs/data/" + AName, std::ios::binary);
  return TkwBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint64_t Fnv(const std::vector<uint8_t>& AData) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t b : AData) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

TEST(JBIG2Decoder, StreamsFromRealFilesDecodeToTheOracleBitmap) {
  struct TCase {
    const char* Stream;
    const char* Globals;
    uint32_t Width, Height;
    uint64_t Hash;  // FNV-1a of jbig2dec's packed rows (1 = black)
  };
  const TCase cases[] = {
      {"generic-template0.jb2", nullptr, 431, 359, 0xaefe5c01634fa128ull},
      {"huffman-symbols-text.jb2", nullptr, 399, 400, 0xa559fc277eb2f538ull},
      {"globals-strips.jb2", "globals-strips.glob", 3296, 2551, 0x219988c4b91836c8ull},
      {"refinement-aggregate.jb2", nullptr, 1800, 2700, 0x1768d78ee4b0eb0eull},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stream);
    TkwJBIG2Image image;
    image.DecodePage(Fixture(c.Stream), c.Globals ? Fixture(c.Globals) : TkwBytes());
    EXPECT_TRUE(image.Warnings().empty());
    EXPECT_EQ(image.Page().Width(), c.Width);
    EXPECT_EQ(image.Page().Height(), c.Height);
    EXPECT_EQ(Fnv(image.Page().Data()), c.Hash);
  }
}

TEST(JBIG2Decoder, TheFilterResultIsInvertedForPdf) {
  const TkwBytes data = Fixture("generic-template0.jb2");
  TkwJBIG2Image image;
  image.DecodePage(data, {});
  const TkwBytes pdf = TkwJBIG2Image::Decode(data, {});
  ASSERT_EQ(pdf.size(), image.Page().Data().size());
  for (size_t i = 0; i < pdf.size(); ++i) ASSERT_EQ(pdf[i], uint8_t(~image.Page().Data()[i]));
}

TEST(JBIG2Decoder, GlobalSegmentsAreFoundByNumber) {
  // The text regions refer to the globals' symbol dictionary (segment 0):
  // without the globals the page stays blank, with a warning per region.
  TkwJBIG2Image image;
  image.DecodePage(Fixture("globals-strips.jb2"), {});
  EXPECT_EQ(image.Warnings().size(), 2u);
  EXPECT_TRUE(std::all_of(image.Page().Data().begin(), image.Page().Data().end(), [](uint8_t b) { return b == 0; }));
}

// ---- streams coded here ----------------------------------------------------

// The arithmetic encoder of T.88 Annex E.
class TEncoder {
public:
  void Encode(uint8_t& ACx, int AD) {
    static const uint16_t qe[47] = {0x5601, 0x3401, 0x1801, 0x0AC1, 0x0521, 0x0221, 0x5601, 0x5401, 0x4801, 0x3801,
                                    0x3001, 0x2401, 0x1C01, 0x1601, 0x5601, 0x5401, 0x5101, 0x4801, 0x3801, 0x3401,
                                    0x3001, 0x2801, 0x2401, 0x2201, 0x1C01, 0x1801, 0x1601, 0x1401, 0x1201, 0x1101,
                                    0x0AC1, 0x09C1, 0x08A1, 0x0521, 0x0441, 0x02A1, 0x0221, 0x0141, 0x0111, 0x0085,
                                    0x0049, 0x0025, 0x0015, 0x0009, 0x0005, 0x0001, 0x5601};
    static const uint8_t nmps[47] = {1,  2,  3,  4,  5,  38, 7,  8,  9,  10, 11, 12, 13, 29, 15, 16,
                                     17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32,
                                     33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 45, 46};
    static const uint8_t nlps[47] = {1,  6,  9,  12, 29, 33, 6,  14, 14, 14, 17, 18, 20, 21, 14, 14,
                                     15, 16, 17, 18, 19, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29,
                                     30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 46};
    const int index = ACx >> 1, mps = ACx & 1;
    const uint32_t q = qe[index];
    FA -= q;
    if (AD == mps) {
      if (FA & 0x8000) {
        FC += q;
        return;
      }
      if (FA < q)
        FA = q;
      else
        FC += q;
      ACx = uint8_t(nmps[index] << 1 | mps);
    } else {
      if (FA < q)
        FC += q;
      else
        FA = q;
      const bool flip = index == 0 || index == 6 || index == 14;
      ACx = uint8_t(nlps[index] << 1 | (flip ? 1 - mps : mps));
    }
    do {
      FA <<= 1;
      FC <<= 1;
      if (--FCT == 0) ByteOut();
    } while ((FA & 0x8000) == 0);
  }
  TkwBytes Finish() {
    const uint32_t temp = FC + FA;
    FC |= 0xFFFF;
    if (FC >= temp) FC -= 0x8000;
    FC <<= FCT;
    ByteOut();
    FC <<= FCT;
    ByteOut();
    if (FOut.back() != 0xFF) FOut.push_back(0xFF);
    FOut.push_back(0xAC);
    return TkwBytes(FOut.begin() + 1, FOut.end());  // without the byte before the start
  }

private:
  void ByteOut() {
    if (FOut.back() == 0xFF) {
      FOut.push_back(uint8_t(FC >> 20));
      FC &= 0xFFFFF;
      FCT = 7;
    } else if (FC < 0x8000000) {
      FOut.push_back(uint8_t(FC >> 19));
      FC &= 0x7FFFF;
      FCT = 8;
    } else {
      ++FOut.back();
      if (FOut.back() == 0xFF) {
        FC &= 0x7FFFFFF;
        FOut.push_back(uint8_t(FC >> 20));
        FC &= 0xFFFFF;
        FCT = 7;
      } else {
        FOut.push_back(uint8_t(FC >> 19));
        FC &= 0x7FFFF;
        FCT = 8;
      }
    }
  }
  uint32_t FA = 0x8000, FC = 0;
  int FCT = 12;
  TkwBytes FOut{0};
};

struct TPixel {
  int X, Y;
};

// The context of T.88 6.2.5.3 from the template's pixel list (bit 0 first);
// a negative index stands for adaptive pixel -index-1.
uint32_t Context(const TkwJBIG2Bitmap& B, int ATemplate, const std::vector<TPixel>& AAt, int x, int y) {
  static const std::vector<TPixel> pixels[4] = {
      {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-1000, 0}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-1001, 0},
       {-1002, 0}, {1, -2}, {0, -2}, {-1, -2}, {-1003, 0}},
      {{-1, 0}, {-2, 0}, {-3, 0}, {-1000, 0}, {2, -1}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {2, -2}, {1, -2}, {0, -2},
       {-1, -2}},
      {{-1, 0}, {-2, 0}, {-1000, 0}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {1, -2}, {0, -2}, {-1, -2}},
      {{-1, 0}, {-2, 0}, {-3, 0}, {-4, 0}, {-1000, 0}, {1, -1}, {0, -1}, {-1, -1}, {-2, -1}, {-3, -1}}};
  uint32_t c = 0;
  const auto& list = pixels[ATemplate];
  for (size_t bit = 0; bit < list.size(); ++bit) {
    TPixel p = list[bit];
    if (p.X <= -1000) p = AAt[size_t(-1000 - p.X)];
    c |= uint32_t(B.GetPixel(x + p.X, y + p.Y)) << bit;
  }
  return c;
}

void Put32(TkwBytes& AOut, uint32_t AValue) {
  for (int s = 24; s >= 0; s -= 8) AOut.push_back(uint8_t(AValue >> s));
}

// A page-information segment and one immediate generic region coding ABitmap.
TkwBytes GenericStream(const TkwJBIG2Bitmap& ABitmap, int ATemplate, bool ATypical, const std::vector<TPixel>& AAt) {
  TEncoder encoder;
  std::vector<uint8_t> contexts(65536, 0);
  static const uint32_t typicalContext[4] = {0x9B25, 0x0795, 0x00E5, 0x0195};
  bool typical = false;
  for (uint32_t y = 0; y < ABitmap.Height(); ++y) {
    if (ATypical) {
      const bool same = y > 0 ? std::equal(ABitmap.Row(y), ABitmap.Row(y) + ABitmap.Stride(), ABitmap.Row(y - 1))
                              : std::all_of(ABitmap.Row(0), ABitmap.Row(0) + ABitmap.Stride(), [](uint8_t b) { return b == 0; });
      encoder.Encode(contexts[typicalContext[ATemplate]], same != typical);
      typical = same;
      if (typical) continue;
    }
    for (uint32_t x = 0; x < ABitmap.Width(); ++x)
      encoder.Encode(contexts[Context(ABitmap, ATemplate, AAt, int(x), int(y))], ABitmap.GetPixel(x, y));
  }
  const TkwBytes coded = encoder.Finish();
  TkwBytes out;
  // page information: number 0, type 48, page 1, 19 bytes
  Put32(out, 0);
  out.insert(out.end(), {48, 0, 1});
  Put32(out, 19);
  Put32(out, ABitmap.Width());
  Put32(out, ABitmap.Height());
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), {0, 0, 0});
  // immediate generic region: number 1, type 38
  TkwBytes data;
  Put32(data, ABitmap.Width());
  Put32(data, ABitmap.Height());
  Put32(data, 0);
  Put32(data, 0);
  data.push_back(0);
  data.push_back(uint8_t(ATemplate << 1 | (ATypical ? 8 : 0)));
  for (const TPixel& p : AAt) data.insert(data.end(), {uint8_t(int8_t(p.X)), uint8_t(int8_t(p.Y))});
  data.insert(data.end(), coded.begin(), coded.end());
  Put32(out, 1);
  out.insert(out.end(), {38, 0, 1});
  Put32(out, uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// Text-like content: blocks, lines and repeated rows, so typical prediction has work.
TkwJBIG2Bitmap TestBitmap() {
  TkwJBIG2Bitmap b(83, 61);
  std::mt19937 random(7);
  for (uint32_t y = 0; y < b.Height(); ++y) {
    if (y % 9 > 5) continue;  // blank rows between "lines"
    for (uint32_t x = 0; x < b.Width(); ++x)
      if ((x / 5 + y / 9) % 3 != 0 && random() % 4 != 0) b.SetPixel(x, y, 1);
  }
  for (uint32_t y = 40; y < 50; ++y) b.CopyRow(39, y);
  return b;
}

// jbig2dec's reading of a stream (1 = black), or an empty bitmap when it is missing.
TkwJBIG2Bitmap Oracle(const TkwBytes& AStream) {
  if (!kwtest::HasProgram("jbig2dec")) return {};
  const std::string in = testing::TempDir() + "/kw-jbig2-test.jb2", out = testing::TempDir() + "/kw-jbig2-test.pbm";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(AStream.data()), std::streamsize(AStream.size()));
  const auto r = kwtest::RunCommand({"jbig2dec", "-e", "-t", "pbm", "-o", out, in});
  std::ifstream pbm(out, std::ios::binary);
  std::string magic;
  uint32_t w = 0, h = 0;
  pbm >> magic >> w >> h;
  pbm.get();
  if (r.ExitCode != 0 || magic != "P4") return {};
  TkwJBIG2Bitmap b(w, h);
  pbm.read(reinterpret_cast<char*>(b.Data().data()), std::streamsize(b.Data().size()));
  return b;
}

TEST(JBIG2Decoder, GenericRegionsOfEveryTemplateWithTypicalPrediction) {
  const TkwJBIG2Bitmap original = TestBitmap();
  struct TCase {
    int Template;
    bool Typical;
    std::vector<TPixel> At;
  };
  const std::vector<TCase> cases = {
      {0, false, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}},
      {0, true, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}}},
      {0, true, {{-7, 0}, {5, -2}, {-1, -3}, {0, -1}}},  // adaptive pixels moved
      {1, false, {{3, -1}}},
      {1, true, {{-2, -3}}},
      {2, true, {{2, -1}}},
      {2, false, {{-4, 0}}},
      {3, true, {{2, -1}}},
      {3, false, {{1, -2}}},
  };
  const bool haveOracle = kwtest::HasProgram("jbig2dec");
  for (const TCase& c : cases) {
    SCOPED_TRACE("template " + std::to_string(c.Template) + (c.Typical ? " TPGDON" : "") + " AT " +
                 std::to_string(c.At[0].X) + "," + std::to_string(c.At[0].Y));
    const TkwBytes stream = GenericStream(original, c.Template, c.Typical, c.At);
    TkwJBIG2Image image;
    image.DecodePage(stream, {});
    EXPECT_TRUE(image.Warnings().empty());
    EXPECT_EQ(image.Page().Data(), original.Data());
    if (haveOracle) {
      EXPECT_EQ(Oracle(stream).Data(), original.Data()) << "jbig2dec reads the stream differently";
    }
  }
}

// ---- damaged input -----------------------------------------------------------

TEST(JBIG2Decoder, DamagedStreamsGiveAPartialPageOrAnErrorNeverACrash) {
  const TkwBytes streams[] = {Fixture("generic-template0.jb2"), Fixture("huffman-symbols-text.jb2"),
                              Fixture("refinement-aggregate.jb2")};
  std::mt19937 random(17);
  for (const TkwBytes& original : streams) {
    // Cut at many places.
    for (size_t cut = 0; cut < original.size(); cut += 1 + original.size() / 60) {
      TkwBytes data(original.begin(), original.begin() + std::ptrdiff_t(cut));
      try {
        TkwJBIG2Image::Decode(data, {});
      } catch (const EkwJBIG2Exception&) {
      }
    }
    // Bytes changed at random places.
    for (int round = 0; round < 40; ++round) {
      TkwBytes data = original;
      for (int i = 0; i < 4; ++i) data[random() % data.size()] = uint8_t(random());
      try {
        TkwJBIG2Image::Decode(data, {});
      } catch (const EkwJBIG2Exception&) {
      }
    }
  }
  // A region cut short keeps its decoded rows, with a warning.
  const TkwBytes whole = Fixture("generic-template0.jb2");
  TkwBytes half(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() / 2));
  TkwJBIG2Image image;
  image.DecodePage(half, {});
  ASSERT_EQ(image.Page().Height(), 359u);
  TkwJBIG2Image full;
  full.DecodePage(whole, {});
  const size_t rowBytes = full.Page().Stride();
  EXPECT_TRUE(std::equal(full.Page().Data().begin(), full.Page().Data().begin() + std::ptrdiff_t(rowBytes * 20),
                         image.Page().Data().begin()));
}

TkwBytes Segment(uint32_t ANumber, uint8_t AType, const TkwBytes& AData) {
  TkwBytes out;
  Put32(out, ANumber);
  out.insert(out.end(), {AType, 0, 1});
  Put32(out, uint32_t(AData.size()));
  out.insert(out.end(), AData.begin(), AData.end());
  return out;
}

TkwBytes PageInformation(uint32_t AWidth, uint32_t AHeight, uint8_t AFlags = 0) {
  TkwBytes d;
  Put32(d, AWidth);
  Put32(d, AHeight);
  Put32(d, 0);
  Put32(d, 0);
  d.insert(d.end(), {AFlags, 0, 0});
  return Segment(0, 48, d);
}

TEST(JBIG2Decoder, SegmentRules) {
  // A page far above the ceiling is refused before anything is allocated.
  EXPECT_THROW(TkwJBIG2Image::Decode(PageInformation(0x7FFFFFFF, 0x7FFFFFFF), {}), EkwJBIG2Exception);
  // No page information: nothing to show.
  EXPECT_THROW(TkwJBIG2Image::Decode(Segment(1, 62, {1, 2, 3}), {}), EkwJBIG2Exception);
  // Unknown segment types and extensions are skipped by their length; the
  // default pixel fills the page.
  TkwBytes stream = PageInformation(9, 2, 4);
  for (uint8_t type : {uint8_t(33), uint8_t(52), uint8_t(62)}) {
    const TkwBytes s = Segment(1, type, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    stream.insert(stream.end(), s.begin(), s.end());
  }
  TkwJBIG2Image image;
  image.DecodePage(stream, {});
  EXPECT_TRUE(image.Warnings().empty());
  EXPECT_EQ(image.Page().Data(), TkwBytes({0xFF, 0xFF, 0xFF, 0xFF}));
  // A text region without symbols to place leaves the page with a warning.
  TkwBytes text = PageInformation(8, 8);
  TkwBytes region;
  Put32(region, 8);
  Put32(region, 8);
  Put32(region, 0);
  Put32(region, 0);
  region.insert(region.end(), {0, 0, 0x10});
  Put32(region, 1);
  TkwBytes seg;
  Put32(seg, 1);
  seg.insert(seg.end(), {6, 0x20, 0, 1});  // refers to segment 0 (the page information)
  Put32(seg, uint32_t(region.size() + 4));
  seg.insert(seg.end(), region.begin(), region.end());
  seg.insert(seg.end(), {0, 0, 0, 0});
  text.insert(text.end(), seg.begin(), seg.end());
  TkwJBIG2Image withText;
  withText.DecodePage(text, {});
  EXPECT_EQ(withText.Warnings().size(), 1u);
}

TEST(JBIG2Decoder, StripedPageOfUnknownHeightGrowsWithItsStripes) {
  // Unknown height: the generic region's stripe, then an end of stripe at row 99.
  const TkwJBIG2Bitmap original = TestBitmap();
  TkwBytes stream = GenericStream(original, 0, true, {{3, -1}, {-3, -1}, {2, -2}, {-2, -2}});
  // Patch the page height (bytes 15..18 of the stream: header 11 bytes, width 4) to unknown.
  for (int i = 15; i < 19; ++i) stream[size_t(i)] = 0xFF;
  TkwBytes rowEnd;
  Put32(rowEnd, 99);
  const TkwBytes end = Segment(2, 50, rowEnd);
  stream.insert(stream.end(), end.begin(), end.end());
  TkwJBIG2Image image;
  image.DecodePage(stream, {});
  ASSERT_EQ(image.Page().Height(), 100u);
  EXPECT_TRUE(std::equal(original.Data().begin(), original.Data().end(), image.Page().Data().begin()));
}

}  // namespace
}  // namespace kw
