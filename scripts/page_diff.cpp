// Compares our rendering of a page with peers' renderings (binary PPM files)
// by the corpus fidelity metric: a pixel differs when its largest channel
// difference exceeds 96 even allowing a one-pixel shift. Prints, for each
// peer, the share of differing pixels in percent and the mean absolute
// channel difference (0-255) without shift. Sizes that differ by more than
// two pixels give 100 and 255.
//   page_diff OURS.ppm PEER.ppm [PEER.ppm ...]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Image {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  const uint8_t* At(int x, int y) const { return &Rgb[(size_t(y) * size_t(Width) + size_t(x)) * 3]; }
};

bool ReadPpm(const char* path, Image& image) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> image.Width >> image.Height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  in.get();
  if (image.Width <= 0 || image.Height <= 0 || image.Width > 30000 || image.Height > 30000) return false;
  image.Rgb.resize(size_t(image.Width) * size_t(image.Height) * 3);
  return bool(in.read(reinterpret_cast<char*>(image.Rgb.data()), std::streamsize(image.Rgb.size())));
}

void Compare(const Image& ours, const Image& peer, double& share, double& mean) {
  share = 100, mean = 255;
  if (std::abs(ours.Width - peer.Width) > 2 || std::abs(ours.Height - peer.Height) > 2) return;
  int w = std::min(ours.Width, peer.Width), h = std::min(ours.Height, peer.Height);
  size_t differing = 0;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* o = ours.At(x, y);
      const uint8_t* q = peer.At(x, y);
      sum += std::abs(o[0] - q[0]) + std::abs(o[1] - q[1]) + std::abs(o[2] - q[2]);
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          int px = x + dx, py = y + dy;
          if (px < 0 || py < 0 || px >= w || py >= h) continue;
          const uint8_t* p = peer.At(px, py);
          matched = std::max({std::abs(o[0] - p[0]), std::abs(o[1] - p[1]), std::abs(o[2] - p[2])}) <= 96;
        }
      differing += !matched;
    }
  share = 100.0 * double(differing) / double(std::max(1, w * h));
  mean = sum / (3.0 * double(std::max(1, w * h)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: page_diff OURS.ppm PEER.ppm [PEER.ppm ...]\n");
    return 2;
  }
  Image ours;
  bool haveOurs = ReadPpm(argv[1], ours);
  for (int i = 2; i < argc; ++i) {
    Image peer;
    double share = 100, mean = 255;
    if (haveOurs && ReadPpm(argv[i], peer)) Compare(ours, peer, share, mean);
    else if (!haveOurs) share = 100, mean = 255;
    else share = -1, mean = -1;  // no peer picture
    std::printf("%s%.2f %.2f", i > 2 ? " " : "", share, mean);
  }
  std::printf("\n");
  return 0;
}
