// Every JPEG 2000 image of the corpus decodes, and matches opj_decompress on
// the codestream pdfimages extracts, within 1 per sample (2 for CMYK data,
// which the peer shows as RGB). The largest image
// is decoded only with PAGELARK_CORPUS_FULL=1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/codecs/kwJPXRowDecoder.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

const char* const kLargeFiles[] = {"images/jpx-rgb_pdfa1b-balloon.pdf"};

struct TImage {
  int Width = 0, Height = 0, Channels = 0;
  std::vector<uint8_t> Pixels;
};

std::vector<uint8_t> ReadBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The peer's PNM or PAM output (8-bit samples).
TImage ReadPeerImage(const std::string& APath) {
  const std::vector<uint8_t> data = ReadBytes(APath);
  const std::string text(data.begin(), data.end());
  TImage image;
  size_t pos = 0;
  auto token = [&]() {
    while (pos < text.size() && (std::isspace(static_cast<unsigned char>(text[pos])) || text[pos] == '#')) {
      if (text[pos] == '#')
        while (pos < text.size() && text[pos] != '\n') ++pos;
      else
        ++pos;
    }
    const size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return text.substr(start, pos - start);
  };
  const std::string magic = token();
  if (magic == "P5" || magic == "P6") {
    image.Channels = magic == "P5" ? 1 : 3;
    image.Width = std::stoi(token());
    image.Height = std::stoi(token());
    if (token() != "255") return {};
  } else if (magic == "P7") {
    for (std::string key = token(); !key.empty() && key != "ENDHDR"; key = token()) {
      if (key == "WIDTH") image.Width = std::stoi(token());
      else if (key == "HEIGHT") image.Height = std::stoi(token());
      else if (key == "DEPTH") image.Channels = std::stoi(token());
      else if (key == "MAXVAL" && token() != "255") return {};
      else if (key == "TUPLTYPE") token();
    }
  } else {
    return {};
  }
  ++pos;
  const size_t size = size_t(image.Width) * size_t(image.Height) * size_t(image.Channels);
  if (pos + size > data.size()) return {};
  image.Pixels.assign(data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + size));
  return image;
}

// The peer shows CMYK data as RGB: R = 255 (1 - C)(1 - K), truncated.
TImage CmykAsRgb(const TImage& AImage) {
  TImage rgb{AImage.Width, AImage.Height, 3, {}};
  for (size_t i = 0; i + 3 < AImage.Pixels.size(); i += 4) {
    const float k = 1.0f - AImage.Pixels[i + 3] / 255.0f;
    for (int c = 0; c < 3; ++c) rgb.Pixels.push_back(uint8_t(255.0f * (1.0f - AImage.Pixels[i + c] / 255.0f) * k));
  }
  return rgb;
}

TEST(CorpusJPX, EveryImageDecodesLikeThePeer) {
  const std::string corpus = kwtest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  if (!kwtest::HasProgram("pdfimages") || !kwtest::HasProgram("opj_decompress"))
    GTEST_SKIP() << "pdfimages / opj_decompress not installed";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pagelark-corpus-jpx-" + std::to_string(::getpid()));
  int compared = 0;
  for (const kwtest::TCorpusEntry& entry : kwtest::CorpusManifest()) {
    const std::vector<uint8_t> pdf = ReadBytes(corpus + "/" + entry.Path);
    const std::string text(pdf.begin(), pdf.end());
    if (text.find("JPXDecode") == std::string::npos) continue;
    const bool large = std::find(std::begin(kLargeFiles), std::end(kLargeFiles), entry.Path) != std::end(kLargeFiles);
    if (large && !kwtest::CorpusFull()) continue;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    kwtest::RunCommand({"pdfimages", "-jp2", corpus + "/" + entry.Path, (dir / "img").string()});
    for (const auto& file : std::filesystem::directory_iterator(dir)) {
      if (file.path().extension() != ".jp2") continue;
      SCOPED_TRACE(entry.Path + " " + file.path().filename().string());
      std::shared_ptr<const TkwJPXImage> image;
      TImage ours;
      try {
        image = TkwJPXImage::DecodeImage(ReadBytes(file.path().string()));
        ours.Pixels = TkwJPXRowDecoder::DecodeAll(image, {}, ours.Width, ours.Height, ours.Channels);
      } catch (const std::exception& e) {
        ADD_FAILURE() << "not decoded: " << e.what();
        continue;
      }
      const std::string peerFile = (dir / "peer.pnm").string();
      std::filesystem::remove(peerFile);
      kwtest::RunCommand({"opj_decompress", "-i", file.path().string(), "-o", peerFile, "-upsample"});
      const TImage peer = ReadPeerImage(peerFile);
      if (peer.Width == 0) continue;  // the peer cannot read it either
      // A sample 1 off in both C and K can move the peer's RGB by 2.
      int tolerance = 1;
      if (ours.Channels == 4 && peer.Channels == 3 && image->ColorInfo().FEnumeratedColorSpace == 12) {
        ours = CmykAsRgb(ours);
        tolerance = 2;
      }
      ASSERT_EQ(ours.Width, peer.Width);
      ASSERT_EQ(ours.Height, peer.Height);
      ASSERT_EQ(ours.Channels, peer.Channels);
      int worst = 0;
      for (size_t i = 0; i < ours.Pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(ours.Pixels[i]) - int(peer.Pixels[i])));
      EXPECT_LE(worst, tolerance);
      ++compared;
    }
  }
  std::filesystem::remove_all(dir);
  EXPECT_GE(compared, 20);
}

}  // namespace
