// The filter chain and the byte-level filters: Flate with predictors, LZW,
// ASCIIHex, ASCII85, RunLength, the image codec hand-over and the output
// limit that bounds decompression bombs.
#include <gtest/gtest.h>

#include <zlib.h>

#include <map>
#include <string>

#include "engine/base/kwPDFObjects.h"
#include "engine/filters/kwPDFFlateLZWDecodeFilter.h"
#include "engine/filters/kwPDFStreamFilter.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

TkwBytes B(const std::string& S) { return TkwBytes(S.begin(), S.end()); }
std::string S(const TkwBytes& B) { return std::string(B.begin(), B.end()); }

TkwPDFDictionaryRef Parms(const std::map<std::string, int>& AValues) {
  auto d = kwMake<TkwPDFDictionary>();
  for (auto& [k, v] : AValues) d->AddInteger(k, v);
  return d;
}

// Decodes through a stream dictionary with one filter (or a list) and
// optional parameters.
TkwBytes Decode(const std::vector<std::string>& AFilters, const TkwBytes& AData, TkwPDFBase* AParms = nullptr,
                bool AStopAtImages = false, size_t ALimit = kwPDFStreamOutputLimit) {
  auto d = kwMake<TkwPDFDictionary>();
  if (AFilters.size() == 1) {
    d->AddName("Filter", AFilters[0]);
  } else {
    auto a = kwMake<TkwPDFArray>();
    for (auto& f : AFilters) a->AddName(f);
    d->Add("Filter", a.get());
  }
  if (AParms) d->Add("DecodeParms", AParms);
  return TkwPDFStreamFilter::DecodeStream(*d, AData, AStopAtImages, ALimit);
}

using kwtest::Hex;

// A plain LZW encoder (PDF conventions: clear code first, 9 to 12 bits).
TkwBytes LZWEncode(const TkwBytes& AData, bool AEarlyChange) {
  TkwBytes out;
  uint32_t buffer = 0;
  int bits = 0;
  int width = 9;
  auto put = [&](unsigned ACode) {
    buffer = (buffer << width) | ACode;
    bits += width;
    while (bits >= 8) {
      out.push_back(uint8_t(buffer >> (bits - 8)));
      bits -= 8;
    }
  };
  std::map<std::string, unsigned> table;
  auto reset = [&] {
    table.clear();
    for (unsigned i = 0; i < 256; ++i) table[std::string(1, char(i))] = i;
  };
  reset();
  unsigned next = 258;
  const unsigned early = AEarlyChange ? 1 : 0;
  put(256);
  std::string w;
  for (uint8_t c : AData) {
    std::string wc = w + char(c);
    if (table.count(wc)) {
      w = wc;
      continue;
    }
    put(table[w]);
    table[wc] = next++;
    // The decoder adds its entries one code later, hence ">".
    if (next + early > (1u << width) && width < 12) ++width;
    if (next >= 4094) {
      put(256);
      reset();
      next = 258;
      width = 9;
    }
    w = std::string(1, char(c));
  }
  if (!w.empty()) put(table[w]);
  put(257);
  if (bits > 0) out.push_back(uint8_t(buffer << (8 - bits)));
  return out;
}

TkwBytes Sample(size_t ASize) {
  TkwBytes out(ASize);
  uint32_t x = 12345;
  for (auto& b : out) {
    x = x * 1103515245 + 12345;
    b = uint8_t("abcdefgh ij\n"[(x >> 16) % 12]);
  }
  return out;
}

}  // namespace

TEST(StreamFilters, ASCIIHex) {
  const std::pair<std::string, std::string> cases[] = {
      {"41 42 4>", "AB@"},             // a pending digit counts as followed by 0
      {"4a4B\n\t4c>tail", "JKL"},      // both cases, whitespace skipped, ">" ends
      {"4142x4344", "AB"},             // any other byte ends the data
      {"", ""},
  };
  for (auto& [in, out] : cases) EXPECT_EQ(S(Decode({"ASCIIHexDecode"}, B(in))), out) << in;
  EXPECT_EQ(S(Decode({"AHx"}, B("414>"))), "A@");
}

TEST(StreamFilters, ASCII85) {
  const std::pair<std::string, std::string> cases[] = {
      {"9jqo^~>", "Man "},             // a full group
      {"9jqo^BlbD-BleB1~>", "Man is disti"},
      {"9j~>", "M"},                   // two characters give one byte
      {"9jqo~>", "Man"},
      {"z9jqo^~>", std::string(4, '\0') + "Man "},
      {"9j z qo^~>", "Man "},          // "z" inside a group is ignored
      {"9jqo^", "Man "},               // no end marker: the input's end
      {"s8W-!~>", "\xFF\xFF\xFF\xFF"}, // the largest value
  };
  for (auto& [in, out] : cases) EXPECT_EQ(S(Decode({"ASCII85Decode"}, B(in))), out) << in;
  EXPECT_TRUE(Decode({"A85"}, B("9jqo^~ >")).empty());  // whitespace inside the end marker aborts
}

TEST(StreamFilters, RunLength) {
  const std::pair<TkwBytes, std::string> cases[] = {
      {{2, 'a', 'b', 'c', 0xFE, 'x', 128, 'z'}, "abcxxx"},
      {{0xFF, 'q'}, "qq"},
      {{4, 'a', 'b'}, "ab"},  // cut off: what was there
      {{0x81}, ""},           // a repeat without its byte
  };
  for (auto& [in, out] : cases) EXPECT_EQ(S(Decode({"RunLengthDecode"}, in)), out);
}

TEST(StreamFilters, FlateAndCorruptData) {
  const TkwBytes text = Sample(100000);
  const TkwBytes packed = TkwPDFFlateDecodeFilter::Encode(text);
  EXPECT_LT(packed.size(), text.size());
  EXPECT_EQ(Decode({"FlateDecode"}, packed), text);
  TkwPDFFlateEncoder encoder;
  encoder.WriteData(TkwBytes(text.begin(), text.begin() + 10));
  encoder.WriteByte(text[10]);
  EXPECT_EQ(Decode({"Fl"}, encoder.GetData()), TkwBytes(text.begin(), text.begin() + 11));
  // Cut or damaged data: the bytes inflated before the error, never more.
  TkwBytes cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(packed.size() / 2));
  TkwBytes partial = Decode({"FlateDecode"}, cut);
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LT(partial.size(), text.size());
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), text.begin()));
  // Damage is found some bytes after it starts: what came before stands.
  TkwBytes damaged = packed;
  for (size_t i = packed.size() / 2; i < packed.size(); ++i) damaged[i] = 0xFF;
  const TkwBytes garbled = Decode({"FlateDecode"}, damaged);
  ASSERT_GE(garbled.size(), partial.size());
  EXPECT_TRUE(std::equal(partial.begin(), partial.end(), garbled.begin()));
  // A bad zlib header, or two bytes, give nothing.
  TkwBytes badHeader = packed;
  badHeader[0] = 0x79;
  EXPECT_TRUE(Decode({"FlateDecode"}, badHeader).empty());
  EXPECT_TRUE(Decode({"FlateDecode"}, TkwBytes{0x78, 0x9C}).empty());
}

TEST(StreamFilters, PNGPredictors) {
  // Three columns of one byte: rows of a type byte and three bytes.
  const TkwBytes rows = {0, 1, 2, 3,  // None
                         1, 1, 1, 1,  // Sub: 1, 2, 3
                         2, 1, 1, 1,  // Up: 2, 3, 4
                         3, 2, 2, 2,  // Average: 2+1, (3+3)/2+2, (5+4)/2+2
                         4, 1, 1, 1}; // Paeth
  auto parms = Parms({{"Predictor", 12}, {"Columns", 3}});
  const TkwBytes out = Decode({"FlateDecode"}, TkwPDFFlateDecodeFilter::Encode(rows), parms.get());
  ASSERT_EQ(out.size(), 15u);
  EXPECT_EQ(Hex(out), "010203010203020304030506040607");
  // A short last row is completed with zeros.
  TkwBytes shortRow = {0, 1, 2, 3, 2, 1};
  EXPECT_EQ(Hex(Decode({"Fl"}, TkwPDFFlateDecodeFilter::Encode(shortRow), parms.get())), "010203020203");
  // A row type above 4 empties the whole result.
  TkwBytes badRow = {0, 1, 2, 3, 5, 1, 1, 1};
  EXPECT_TRUE(Decode({"Fl"}, TkwPDFFlateDecodeFilter::Encode(badRow), parms.get()).empty());
  // RGB, Sub: the byte one pixel (three bytes) to the left.
  auto rgb = Parms({{"Predictor", 15}, {"Columns", 2}, {"Colors", 3}});
  TkwBytes rgbRow = {1, 10, 20, 30, 1, 2, 3};
  EXPECT_EQ(Hex(Decode({"Fl"}, TkwPDFFlateDecodeFilter::Encode(rgbRow), rgb.get())), "0A141E0B1621");
}

TEST(StreamFilters, TIFFPredictor) {
  struct {
    std::map<std::string, int> Parms;
    TkwBytes In;
    const char* Out;
  } const cases[] = {
      {{{"Columns", 3}}, {1, 1, 1, 5, 1, 1}, "010203050607"},                        // 8 bits, rows restart
      {{{"Columns", 2}, {"Colors", 2}}, {1, 2, 1, 1}, "01020203"},                    // per component
      {{{"Columns", 2}, {"BitsPerComponent", 16}}, {0x00, 0xFF, 0x00, 0x02}, "00FF0101"},  // carries
      {{{"Columns", 8}, {"BitsPerComponent", 1}}, {0x80}, "FF"},                      // 1-bit samples
      {{{"Columns", 2}, {"BitsPerComponent", 4}}, {0x12, 0x34}, "1337"},              // 4-bit samples
  };
  for (const auto& c : cases) {
    auto parms = Parms(c.Parms);
    parms->AddInteger("Predictor", 2);
    EXPECT_EQ(Hex(Decode({"FlateDecode"}, TkwPDFFlateDecodeFilter::Encode(c.In), parms.get())), c.Out);
  }
}

TEST(StreamFilters, PredictorParametersAreCheckedFirst) {
  const TkwBytes data = {0, 1, 2, 3};
  const TkwBytes packed = TkwPDFFlateDecodeFilter::Encode(data);
  // Invalid parameters leave the data as inflated; a huge row is refused
  // before anything is allocated.
  const std::map<std::string, int> bad[] = {
      {{"Predictor", 12}, {"Colors", 0}},
      {{"Predictor", 12}, {"Colors", 1000}},
      {{"Predictor", 12}, {"BitsPerComponent", 3}},
      {{"Predictor", 12}, {"BitsPerComponent", 32}},
      {{"Predictor", 12}, {"Columns", -5}},
      {{"Predictor", 12}, {"Columns", 2147483647}, {"Colors", 32}, {"BitsPerComponent", 16}},
      {{"Predictor", 7}},
  };
  for (const auto& p : bad) EXPECT_EQ(Decode({"FlateDecode"}, packed, Parms(p).get()), data);
}

TEST(StreamFilters, LZW) {
  // The classic example: "-----A---B".
  const TkwBytes example = {0x80, 0x0B, 0x60, 0x50, 0x22, 0x0C, 0x0C, 0x85, 0x01};
  EXPECT_EQ(S(Decode({"LZWDecode"}, example)), "-----A---B");
  // Long data crosses 10, 11 and 12 bits and a table reset.
  const TkwBytes text = Sample(60000);
  for (bool early : {true, false}) {
    SCOPED_TRACE(early);
    const TkwBytes packed = LZWEncode(text, early);
    auto parms = Parms({{"EarlyChange", early ? 1 : 0}});
    EXPECT_EQ(Decode({"LZW"}, packed, parms.get()), text);
    // Read with the other setting, the width changes one code apart and
    // the output goes wrong from there.
    auto other = Parms({{"EarlyChange", early ? 0 : 1}});
    EXPECT_NE(Decode({"LZW"}, packed, other.get()), text);
  }
  // A code beyond the table ends the data; the input's end does too.
  EXPECT_EQ(S(Decode({"LZWDecode"}, {0x80, 0x0B, 0x7F, 0xFF})), "-");
  EXPECT_EQ(S(Decode({"LZWDecode"}, {0x80, 0x0B, 0x60})), "-");
}

TEST(StreamFilters, Chains) {
  const TkwBytes text = B("Hello, chains of filters");
  const TkwBytes packed = TkwPDFFlateDecodeFilter::Encode(text);
  // [/AHx /Fl]: hexadecimal text holding zlib data.
  EXPECT_EQ(Decode({"AHx", "Fl"}, B(Hex(packed) + ">")), text);
  // Parameters per filter: element i for filter i, a null element for none.
  TkwBytes rows = {2, 1, 1};
  auto array = kwMake<TkwPDFArray>();
  array->AddNull();
  array->Add(Parms({{"Predictor", 12}, {"Columns", 2}}).get());
  EXPECT_EQ(Hex(Decode({"AHx", "Fl"}, B(Hex(TkwPDFFlateDecodeFilter::Encode(rows)) + ">"), array.get())), "0101");
  // One dictionary serves a list of one filter.
  EXPECT_EQ(Hex(Decode({"Fl"}, TkwPDFFlateDecodeFilter::Encode(rows),
                       Parms({{"Predictor", 12}, {"Columns", 2}}).get())),
            "0101");
  // Unknown names and Crypt pass the data through; no filter leaves it.
  EXPECT_EQ(Decode({"NoSuchFilter"}, text), text);
  EXPECT_EQ(Decode({"Crypt", "FlateDecode"}, packed), text);
  auto none = kwMake<TkwPDFDictionary>();
  EXPECT_EQ(TkwPDFStreamFilter::DecodeStream(*none, text), text);
}

TEST(StreamFilters, ImageCodecs) {
  const TkwBytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
  EXPECT_EQ(Decode({"DCTDecode"}, jpeg), jpeg);
  EXPECT_TRUE(Decode({"JPXDecode"}, jpeg).empty());
  // Stopping at image codecs returns their input: here the inflated JPEG.
  EXPECT_EQ(Decode({"FlateDecode", "DCTDecode"}, TkwPDFFlateDecodeFilter::Encode(jpeg), nullptr, true), jpeg);
  EXPECT_EQ(Decode({"CCITTFaxDecode"}, jpeg, nullptr, true), jpeg);
  EXPECT_EQ(Decode({"JBIG2Decode"}, jpeg, nullptr, true), jpeg);
  // An invalid ColorTransform aborts the DCT filter.
  EXPECT_TRUE(Decode({"DCTDecode"}, jpeg, Parms({{"ColorTransform", 7}}).get()).empty());
}

// Output is cut at the limit whatever the filter; the default is 1 GiB.
TEST(StreamFilters, DecompressionBombIsBounded) {
  const size_t limit = 1 << 20;
  const TkwBytes zeros(64 << 20, 0);
  const TkwBytes flate = TkwPDFFlateDecodeFilter::Encode(zeros);
  ASSERT_LT(flate.size(), 100000u);
  EXPECT_EQ(Decode({"FlateDecode"}, flate, nullptr, false, limit).size(), limit);
  // 2 bytes of RunLength give 128: a long run of them.
  TkwBytes runs;
  for (int i = 0; i < 20000; ++i) runs.insert(runs.end(), {0x81, 0x00});
  EXPECT_EQ(Decode({"RunLengthDecode"}, runs, nullptr, false, limit).size(), limit);
  EXPECT_EQ(Decode({"LZWDecode"}, LZWEncode(TkwBytes(200000, 'a'), true), nullptr, false, 65536).size(), 65536u);
  // The predictor cannot grow a short input beyond the limit either.
  auto huge = Parms({{"Predictor", 12}, {"Columns", 1 << 24}, {"Colors", 4}});
  EXPECT_LE(Decode({"FlateDecode"}, TkwPDFFlateDecodeFilter::Encode({0, 0}), huge.get(), false, limit).size(), limit);
  EXPECT_EQ(kwPDFStreamOutputLimit, size_t(1) << 30);
}

// Every filter on garbage and on cut data: no crash, no read past the input
// (run under the sanitizers), output within the limit.
TEST(StreamFilters, GarbageNeverBreaksAFilter) {
  const std::vector<std::string> names = {"FlateDecode", "LZWDecode", "ASCIIHexDecode", "ASCII85Decode",
                                          "RunLengthDecode", "CCITTFaxDecode", "DCTDecode", "JPXDecode",
                                          "JBIG2Decode"};
  const std::map<std::string, int> parms[] = {
      {},
      {{"Predictor", 12}, {"Columns", 5}, {"Colors", 3}},
      {{"Predictor", 2}, {"Columns", 7}, {"BitsPerComponent", 4}},
      {{"Predictor", 2}, {"Columns", 3}, {"BitsPerComponent", 16}, {"Colors", 2}},
      {{"K", -1}, {"Columns", 33}},
      {{"K", 4}, {"Columns", 9}, {"Rows", 3}},
  };
  const size_t limit = 1 << 16;
  uint32_t seed = 7;
  for (size_t length : {0u, 1u, 2u, 3u, 17u, 256u, 4099u}) {
    TkwBytes data(length);
    for (auto& b : data) {
      seed = seed * 1664525 + 1013904223;
      b = uint8_t(seed >> 24);
    }
    if (length > 2) {
      data[0] = 0x78;  // a valid zlib header, so that inflate reaches the body
      data[1] = 0x9C;
    }
    for (const auto& name : names)
      for (const auto& p : parms)
        EXPECT_LE(Decode({name}, data, Parms(p).get(), false, limit).size(), limit) << name << " " << length;
  }
  // Valid data cut at every length: what was decoded before the cut is kept,
  // and nothing else (a prefix of the whole stream's output).
  const TkwBytes sample = Sample(3000);
  const TkwBytes packed = TkwPDFFlateDecodeFilter::Encode(sample);
  const TkwBytes lzw = LZWEncode(sample, true);
  auto isPrefix = [](const TkwBytes& APart, const TkwBytes& AWhole) {
    return APart.size() <= AWhole.size() && std::equal(APart.begin(), APart.end(), AWhole.begin());
  };
  ASSERT_EQ(Decode({"FlateDecode"}, packed), sample);
  ASSERT_EQ(Decode({"LZWDecode"}, lzw), sample);
  size_t flateBefore = 0, lzwBefore = 0;
  for (size_t cut = 0; cut < 200; ++cut) {
    TkwBytes flate = Decode({"FlateDecode"}, TkwBytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)));
    TkwBytes lzwPart = Decode({"LZWDecode"}, TkwBytes(lzw.begin(), lzw.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_TRUE(isPrefix(flate, sample)) << "Flate cut at " << cut;
    EXPECT_TRUE(isPrefix(lzwPart, sample)) << "LZW cut at " << cut;
    // More input never yields less output.
    EXPECT_GE(flate.size(), flateBefore) << cut;
    EXPECT_GE(lzwPart.size(), lzwBefore) << cut;
    flateBefore = flate.size();
    lzwBefore = lzwPart.size();
    // PNG prediction over a cut stream: whole rows of the prefix only.
    TkwBytes predicted = Decode({"FlateDecode"}, TkwBytes(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(cut)),
                                Parms({{"Predictor", 12}, {"Columns", 4}}).get());
    EXPECT_EQ(predicted.size() % 4, 0u) << cut;
    EXPECT_LE(predicted.size(), flate.size()) << cut;
  }
  // 9-bit LZW codes: 200 bytes hold at least 177 codes, each at least one byte of output.
  EXPECT_GE(lzwBefore, 177u);
  EXPECT_GT(flateBefore, 0u);
}
