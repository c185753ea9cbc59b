// The JPEG 2000 decoder against the opj_compress / opj_decompress peers:
// codestreams made with the coding options real files use decode exactly
// like the peer for the reversible 5-3 path and within 1 for the
// irreversible 9-7 path; damaged input gives the decoder's error or a
// partial image, never a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "engine/codecs/kwJPXException.h"
#include "engine/codecs/kwJPXRowDecoder.h"
#include "kwJPXTestSupport.h"
#include "support/kwRunCommand.h"

using namespace kw;
using namespace kwtest;

namespace {

struct TDecoded {
  TNetpbm Image;
  bool Truncated = false;
};

TDecoded Decode(const std::vector<uint8_t>& AData, int AReduce = 0, bool AParallel = true) {
  std::shared_ptr<const TkwJPXImage> image = TkwJPXImage::DecodeImage(AData);
  TkwJPXDecodeOptions options;
  options.FReduce = AReduce;
  options.FParallel = AParallel;
  TkwJPXRowDecoder decoder(image, options);
  TDecoded result;
  result.Image.Width = decoder.Width();
  result.Image.Height = decoder.Height();
  result.Image.Channels = decoder.Channels();
  const size_t stride = size_t(decoder.Width()) * size_t(decoder.Channels());
  result.Image.Pixels.resize(stride * size_t(decoder.Height()));
  for (int y = 0; y < decoder.Height(); ++y) EXPECT_TRUE(decoder.ReadRow(result.Image.Pixels.data() + y * stride));
  uint8_t extra[1];
  EXPECT_FALSE(decoder.ReadRow(extra));
  result.Truncated = decoder.IsTruncated();
  return result;
}

// Compresses a sample picture with AOptions and returns the file's bytes.
std::vector<uint8_t> Compress(const std::string& ADir, const std::string& AName, const TNetpbm& APicture,
                              const std::vector<std::string>& AOptions, const std::string& AExtension = ".j2k") {
  const std::string source = ADir + "/" + AName + (APicture.Channels == 1 ? ".pgm" : ".ppm");
  const std::string target = ADir + "/" + AName + AExtension;
  WriteNetpbm(source, APicture);
  std::vector<std::string> command = {"opj_compress", "-i", source, "-o", target};
  command.insert(command.end(), AOptions.begin(), AOptions.end());
  const TCommandResult r = RunCommand(command);
  EXPECT_EQ(r.ExitCode, 0) << AName << ": " << r.Errors;
  return ReadFileBytes(target);
}

TNetpbm PeerDecode(const std::string& ADir, const std::string& AName, const std::string& AExtension,
                   const std::vector<std::string>& AOptions = {}) {
  const std::string output = ADir + "/" + AName + "-peer.pnm";
  std::vector<std::string> command = {"opj_decompress", "-i", ADir + "/" + AName + AExtension, "-o", output};
  command.insert(command.end(), AOptions.begin(), AOptions.end());
  // The peer upsamples subsampled components only at full resolution.
  if (AOptions.empty()) command.push_back("-upsample");
  const TCommandResult r = RunCommand(command);
  EXPECT_EQ(r.ExitCode, 0) << AName << ": " << r.Errors;
  return ReadNetpbm(output);
}

struct TCase {
  const char* Name;
  int Width, Height, Channels;
  std::vector<std::string> Options;
  const char* Extension;
};

// -I selects the 9-7 filter; everything else is reversible.
const TCase kCases[] = {
    {"gray-53", 97, 83, 1, {}, ".j2k"},
    {"gray-97", 97, 83, 1, {"-I"}, ".j2k"},
    {"rgb-53-rct", 131, 77, 3, {}, ".j2k"},
    {"rgb-97-ict", 131, 77, 3, {"-I"}, ".j2k"},
    {"jp2-container", 131, 77, 3, {}, ".jp2"},
    {"tiles", 131, 77, 3, {"-t", "32,24", "-n", "3"}, ".j2k"},
    {"tiles-97", 131, 77, 3, {"-t", "40,30", "-n", "3", "-I"}, ".j2k"},
    {"resolutions", 131, 77, 3, {"-n", "6", "-b", "16,16"}, ".j2k"},
    {"layers", 131, 77, 3, {"-r", "40,20,10"}, ".j2k"},
    {"layers-97", 131, 77, 3, {"-r", "40,20,10", "-I"}, ".j2k"},
    {"precincts", 131, 77, 3, {"-c", "[32,32],[16,16]", "-b", "8,8"}, ".j2k"},
    {"precincts-97", 131, 77, 3, {"-c", "[64,32],[32,16],[16,8]", "-b", "8,8", "-I"}, ".j2k"},
    {"order-lrcp", 131, 77, 3, {"-p", "LRCP", "-c", "[32,32],[16,16]", "-b", "8,8", "-r", "30,10,1", "-t", "64,64"}, ".j2k"},
    {"order-rlcp", 131, 77, 3, {"-p", "RLCP", "-c", "[32,32],[16,16]", "-b", "8,8", "-r", "30,10,1", "-t", "64,64"}, ".j2k"},
    {"order-rpcl", 131, 77, 3, {"-p", "RPCL", "-c", "[32,32],[16,16]", "-b", "8,8", "-r", "30,10,1", "-t", "64,64"}, ".j2k"},
    {"order-pcrl", 131, 77, 3, {"-p", "PCRL", "-c", "[32,32],[16,16]", "-b", "8,8", "-r", "30,10,1", "-t", "64,64"}, ".j2k"},
    {"order-cprl", 131, 77, 3, {"-p", "CPRL", "-c", "[32,32],[16,16]", "-b", "8,8", "-r", "30,10,1", "-t", "64,64"}, ".j2k"},
    {"progression-changes", 131, 77, 3, {"-POC", "T1=0,0,1,4,3,CPRL/T1=0,0,2,6,3,LRCP", "-t", "64,64"}, ".j2k"},
    {"subsampled", 131, 77, 3, {"-s", "2,2"}, ".j2k"},
    {"subsampled-97", 131, 77, 3, {"-s", "2,1", "-I"}, ".j2k"},
    {"odd-origin", 131, 77, 3, {"-d", "3,5"}, ".j2k"},
    {"odd-origin-tiles", 131, 77, 3, {"-d", "7,3", "-T", "5,2", "-t", "40,41", "-n", "3", "-c", "[16,16]", "-b", "4,4", "-p", "PCRL"}, ".j2k"},
    {"odd-origin-tiles-97", 131, 77, 3, {"-d", "7,1", "-T", "5,0", "-t", "40,41", "-I", "-n", "3"}, ".j2k"},
    {"bypass", 131, 77, 3, {"-M", "1", "-r", "20,5,1"}, ".j2k"},
    {"context-reset", 131, 77, 3, {"-M", "2", "-r", "20,5,1"}, ".j2k"},
    {"terminate-each-pass", 131, 77, 3, {"-M", "4", "-r", "20,5,1"}, ".j2k"},
    {"vertically-causal", 131, 77, 3, {"-M", "8", "-r", "20,5,1"}, ".j2k"},
    {"segmentation-symbols", 131, 77, 3, {"-M", "32", "-r", "20,5,1"}, ".j2k"},
    {"all-block-styles", 131, 77, 3, {"-M", "63", "-r", "20,5,1"}, ".j2k"},
    {"all-block-styles-97", 131, 77, 3, {"-M", "63", "-r", "20,5,1", "-I"}, ".j2k"},
    {"packet-markers", 131, 77, 3, {"-SOP", "-EPH", "-r", "10,1"}, ".j2k"},
    {"tile-parts", 131, 77, 3, {"-t", "64,64", "-TP", "R"}, ".j2k"},
    {"small-code-blocks", 131, 77, 3, {"-b", "4,4", "-n", "5"}, ".j2k"},
    {"length-markers", 97, 83, 1, {"-PLT", "-TLM"}, ".j2k"},
};

class JPXPeerTest : public ::testing::TestWithParam<TCase> {};

TEST_P(JPXPeerTest, DecodesLikeThePeer) {
  if (!HasOpenJpegTools()) GTEST_SKIP() << "opj_compress / opj_decompress not installed";
  const TCase& c = GetParam();
  const std::string dir = ScratchDir(c.Name);
  const std::vector<uint8_t> data = Compress(dir, c.Name, SamplePicture(c.Width, c.Height, c.Channels), c.Options,
                                             c.Extension);
  const TNetpbm expected = PeerDecode(dir, c.Name, c.Extension);
  ASSERT_GT(expected.Width, 0);
  const bool irreversible = std::find(c.Options.begin(), c.Options.end(), "-I") != c.Options.end();
  const int tolerance = irreversible ? 1 : 0;
  const TDecoded parallel = Decode(data);
  EXPECT_FALSE(parallel.Truncated);
  const int difference = MaxDifference(parallel.Image, expected);
  EXPECT_GE(difference, 0) << "size " << parallel.Image.Width << "x" << parallel.Image.Height << "x"
                           << parallel.Image.Channels << ", peer " << expected.Width << "x" << expected.Height << "x"
                           << expected.Channels;
  EXPECT_LE(difference, tolerance);
  // One thread gives the same pixels.
  EXPECT_EQ(Decode(data, 0, false).Image.Pixels, parallel.Image.Pixels);
  // A reduced decode (one level left out) matches the peer's.
  if (std::string(c.Name).find("subsampled") == std::string::npos) {
    const TNetpbm reduced = PeerDecode(dir, c.Name, c.Extension, {"-r", "1"});
    EXPECT_LE(MaxDifference(Decode(data, 1).Image, reduced), tolerance);
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Codestreams, JPXPeerTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& AInfo) {
                           std::string name = AInfo.param.Name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// A small tiled RGB codestream and the peer's pixels for the damage tests.
struct TFixture {
  std::vector<uint8_t> Data;
  TNetpbm Expected;
};

TFixture TiledFixture(const std::string& AName, const std::vector<std::string>& AOptions = {}) {
  const std::string dir = ScratchDir(AName);
  std::vector<std::string> options = {"-t", "48,32", "-n", "3"};
  options.insert(options.end(), AOptions.begin(), AOptions.end());
  TFixture f;
  f.Data = Compress(dir, AName, SamplePicture(96, 64, 3), options);
  f.Expected = PeerDecode(dir, AName, ".j2k");
  std::filesystem::remove_all(dir);
  return f;
}

size_t FindMarker(const std::vector<uint8_t>& AData, uint8_t ACode, size_t AFrom = 0) {
  for (size_t i = AFrom; i + 1 < AData.size(); ++i)
    if (AData[i] == 0xFF && AData[i + 1] == ACode) return i;
  return std::string::npos;
}

TEST(JPXDecoderInput, TruncatedCodestreamKeepsTheTilesItHas) {
  if (!HasOpenJpegTools()) GTEST_SKIP() << "opj_compress / opj_decompress not installed";
  const TFixture f = TiledFixture("truncated");
  // Cut inside the last tile's data: the first tile row is whole.
  const size_t lastTile = FindMarker(f.Data, 0x90, FindMarker(f.Data, 0x90, FindMarker(f.Data, 0x90, FindMarker(f.Data, 0x90) + 2) + 2) + 2);
  ASSERT_NE(lastTile, std::string::npos);
  std::vector<uint8_t> cut(f.Data.begin(), f.Data.begin() + std::ptrdiff_t(lastTile + 100));
  const TDecoded d = Decode(cut);
  EXPECT_TRUE(d.Truncated);
  ASSERT_EQ(d.Image.Pixels.size(), f.Expected.Pixels.size());
  const size_t firstRow = size_t(96) * 3 * 32;
  EXPECT_TRUE(std::equal(d.Image.Pixels.begin(), d.Image.Pixels.begin() + std::ptrdiff_t(firstRow),
                         f.Expected.Pixels.begin()));
  // Every shorter prefix either decodes or is "Invalid format".
  for (size_t length = 0; length < f.Data.size(); length += 37) {
    std::vector<uint8_t> prefix(f.Data.begin(), f.Data.begin() + std::ptrdiff_t(length));
    try {
      Decode(prefix);
    } catch (const EkwJPXException& e) {
      EXPECT_STREQ(e.what(), "Invalid format");
    }
  }
}

TEST(JPXDecoderInput, DamagedBytesNeverCrash) {
  if (!HasOpenJpegTools()) GTEST_SKIP() << "opj_compress / opj_decompress not installed";
  for (const char* style : {"0", "63"}) {
    const TFixture f = TiledFixture(std::string("damaged-") + style, {"-M", style, "-r", "20,5,1", "-c", "[32,32]"});
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> data = f.Data;
      const int changes = 1 + int(random() % 4);
      for (int i = 0; i < changes; ++i) data[random() % data.size()] = uint8_t(random());
      try {
        Decode(data);
      } catch (const EkwJPXException&) {
      }
    }
  }
}

TEST(JPXDecoderInput, TilePartLengthZeroRunsToTheEnd) {
  if (!HasOpenJpegTools()) GTEST_SKIP() << "opj_compress / opj_decompress not installed";
  const TFixture f = TiledFixture("psot0");
  std::vector<uint8_t> data = f.Data;
  // The last tile-part: Psot (4 bytes after Lsot and Isot) set to 0.
  size_t last = FindMarker(data, 0x90);
  for (size_t next = last; next != std::string::npos; next = FindMarker(data, 0x90, next + 2)) last = next;
  std::fill(data.begin() + std::ptrdiff_t(last + 6), data.begin() + std::ptrdiff_t(last + 10), 0);
  EXPECT_EQ(MaxDifference(Decode(data).Image, f.Expected), 0);
}

// Wraps a codestream in the boxes of a JP2 file.
std::vector<uint8_t> Box(const char* AType, const std::vector<uint8_t>& AContent, bool AExtended = false) {
  std::vector<uint8_t> box;
  auto put32 = [&box](uint64_t AValue) {
    for (int s = 24; s >= 0; s -= 8) box.push_back(uint8_t(AValue >> s));
  };
  if (AExtended) {
    put32(1);
    box.insert(box.end(), AType, AType + 4);
    put32(0);
    put32(AContent.size() + 16);
  } else {
    put32(AContent.size() + 8);
    box.insert(box.end(), AType, AType + 4);
  }
  box.insert(box.end(), AContent.begin(), AContent.end());
  return box;
}

TEST(JPXDecoderInput, Boxes) {
  if (!HasOpenJpegTools()) GTEST_SKIP() << "opj_compress / opj_decompress not installed";
  const TFixture f = TiledFixture("boxes");
  const std::vector<uint8_t> signature = Box("jP  ", {0x0D, 0x0A, 0x87, 0x0A});
  auto join = [](std::vector<std::vector<uint8_t>> AParts) {
    std::vector<uint8_t> r;
    for (auto& p : AParts) r.insert(r.end(), p.begin(), p.end());
    return r;
  };
  // An 8-byte extended length, and a codestream box running to the end (LBox 0).
  EXPECT_EQ(MaxDifference(Decode(join({signature, Box("jp2c", f.Data, true)})).Image, f.Expected), 0);
  std::vector<uint8_t> open = join({signature, Box("jp2c", f.Data)});
  std::fill(open.begin() + 12, open.begin() + 16, 0);
  EXPECT_EQ(MaxDifference(Decode(open).Image, f.Expected), 0);
  // A box longer than the data, a bad signature, no codestream: "Invalid format".
  std::vector<uint8_t> tooLong = join({signature, Box("jp2c", f.Data)});
  tooLong[15] += 1;
  EXPECT_THROW(Decode(tooLong), EkwJPXException);
  EXPECT_THROW(Decode(join({Box("jP  ", {1, 2, 3, 4}), Box("jp2c", f.Data)})), EkwJPXException);
  EXPECT_THROW(Decode(signature), EkwJPXException);
}

TEST(JPXDecoderInput, HeaderValuesAreChecked) {
  if (!HasOpenJpegTools()) GTEST_SKIP() << "opj_compress / opj_decompress not installed";
  const TFixture f = TiledFixture("headers");
  const size_t siz = FindMarker(f.Data, 0x51), cod = FindMarker(f.Data, 0x52);
  struct TPatch {
    const char* What;
    size_t Offset;
    size_t Count;
    uint8_t Value;
  };
  const TPatch patches[] = {
      {"progression order 5", cod + 5, 1, 5},
      {"no layers", cod + 6, 2, 0},
      {"code-blocks of 2^12 x 2^6", cod + 10, 1, 10},
      {"33 decomposition levels", cod + 9, 1, 33},
      {"no components", siz + 38, 2, 0},
      {"a zero tile width", siz + 22, 4, 0},
      {"component separation 0", siz + 41, 1, 0},
      {"a segment longer than the data", siz + 2, 1, 0xFF},
  };
  for (const TPatch& p : patches) {
    std::vector<uint8_t> data = f.Data;
    std::fill_n(data.begin() + std::ptrdiff_t(p.Offset), p.Count, p.Value);
    EXPECT_THROW(Decode(data), EkwJPXException) << p.What;
  }
}

}  // namespace
