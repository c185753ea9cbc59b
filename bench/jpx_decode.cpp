// Decodes one JPEG 2000 file (JP2 or codestream) with the engine's decoder
// and prints the best wall-clock and CPU milliseconds of N runs; writes the
// pixels as PNM/PAM when an output path is given (as the peer must).
//   bench_jpx_decode FILE [--serial] [--runs N] [--out FILE.pnm]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/codecs/kwJPXRowDecoder.h"

using namespace kw;

namespace {

double CpuMilliseconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [--serial] [--runs N] [--out FILE.pnm]\n", argv[0]);
    return 2;
  }
  bool parallel = true;
  int runs = 3;
  std::string out;
  for (int i = 2; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--serial")) parallel = false;
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--out") && i + 1 < argc) out = argv[++i];
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  double bestWall = 1e30, bestCpu = 1e30;
  std::vector<uint8_t> pixels;
  int width = 0, height = 0, channels = 0;
  try {
    for (int r = 0; r < runs; ++r) {
      const auto wall0 = std::chrono::steady_clock::now();
      const double cpu0 = CpuMilliseconds();
      std::shared_ptr<const TkwJPXImage> image = TkwJPXImage::DecodeImage(data);
      TkwJPXDecodeOptions options;
      options.FParallel = parallel;
      pixels = TkwJPXRowDecoder::DecodeAll(image, options, width, height, channels);
      bestCpu = std::min(bestCpu, CpuMilliseconds() - cpu0);
      bestWall = std::min(bestWall,
                          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  std::printf("%d x %d x %d  wall %.1f ms  cpu %.1f ms\n", width, height, channels, bestWall, bestCpu);
  if (!out.empty()) {
    std::ofstream o(out, std::ios::binary);
    if (channels == 1 || channels == 3)
      o << (channels == 1 ? "P5" : "P6") << "\n" << width << " " << height << "\n255\n";
    else
      o << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH " << channels << "\nMAXVAL 255\nENDHDR\n";
    o.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  }
  return 0;
}
