#include "kwJPXTestSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/kwRunCommand.h"

namespace kwtest {

std::vector<uint8_t> ReadFileBytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TNetpbm ReadNetpbm(const std::string& APath) {
  TNetpbm result;
  const std::vector<uint8_t> data = ReadFileBytes(APath);
  const std::string text(data.begin(), data.end());
  size_t pos = 0;
  auto token = [&]() {
    for (;;) {
      while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
      if (pos < text.size() && text[pos] == '#') {
        while (pos < text.size() && text[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    const size_t start = pos;
    while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
    return text.substr(start, pos - start);
  };
  const std::string magic = token();
  int maxValue = 0;
  if (magic == "P5" || magic == "P6") {
    result.Channels = magic == "P5" ? 1 : 3;
    result.Width = std::atoi(token().c_str());
    result.Height = std::atoi(token().c_str());
    maxValue = std::atoi(token().c_str());
    ++pos;
  } else if (magic == "P7") {
    for (std::string key = token(); !key.empty() && key != "ENDHDR"; key = token()) {
      if (key == "WIDTH") result.Width = std::atoi(token().c_str());
      else if (key == "HEIGHT") result.Height = std::atoi(token().c_str());
      else if (key == "DEPTH") result.Channels = std::atoi(token().c_str());
      else if (key == "MAXVAL") maxValue = std::atoi(token().c_str());
      else if (key == "TUPLTYPE") token();
    }
    ++pos;
  }
  const size_t size = size_t(result.Width) * size_t(result.Height) * size_t(result.Channels);
  if (maxValue != 255 || size == 0 || pos + size > data.size()) return {};
  result.Pixels.assign(data.begin() + std::ptrdiff_t(pos), data.begin() + std::ptrdiff_t(pos + size));
  return result;
}

void WriteNetpbm(const std::string& APath, const TNetpbm& AImage) {
  std::ofstream out(APath, std::ios::binary);
  out << (AImage.Channels == 1 ? "P5" : "P6") << "\n" << AImage.Width << " " << AImage.Height << "\n255\n";
  out.write(reinterpret_cast<const char*>(AImage.Pixels.data()), std::streamsize(AImage.Pixels.size()));
}

TNetpbm SamplePicture(int AWidth, int AHeight, int AChannels) {
  TNetpbm image{AWidth, AHeight, AChannels, {}};
  uint32_t seed = 12345;
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x)
      for (int c = 0; c < AChannels; ++c) {
        seed = seed * 1103515245u + 12345u;
        const double wave = 100 * std::sin(x * 0.07 * (c + 1) + y * 0.05) + 40 * std::cos(x * y * 0.001);
        const int noise = int((seed >> 16) % 41) - 20;
        image.Pixels.push_back(uint8_t(std::clamp(int(128 + wave) + noise, 0, 255)));
      }
  return image;
}

int MaxDifference(const TNetpbm& A, const TNetpbm& B) {
  if (A.Width != B.Width || A.Height != B.Height || A.Channels != B.Channels || A.Pixels.size() != B.Pixels.size())
    return -1;
  int result = 0;
  for (size_t i = 0; i < A.Pixels.size(); ++i) result = std::max(result, std::abs(int(A.Pixels[i]) - int(B.Pixels[i])));
  return result;
}

std::string ScratchDir(const std::string& AName) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pagelark-jpx-" + std::to_string(::getpid()) + "-" + AName);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

bool HasOpenJpegTools() { return HasProgram("opj_compress") && HasProgram("opj_decompress"); }

}  // namespace kwtest
