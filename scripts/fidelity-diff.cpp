// Compares one rendering of a page with one or more peers' renderings (PPM P6).
// Prints, per peer: the share of differing pixels with the corpus fidelity
// test's metric (largest channel difference above 96, a one-pixel shift
// allowed), the same share at a finer threshold of 32, and the mean of the
// largest channel difference without shift. A size mismatch beyond 2 pixels
// prints 1 for the shares. With --side OUT.ppm it also writes ours and the
// peers side by side, with a difference map (red where the test metric
// fails, orange where only the finer one does) as the last panel.
//   fidelity-diff OURS.ppm PEER.ppm [PEER.ppm...] [--side OUT.ppm]
// Built and called by scripts/fidelity-sweep.py; not part of the build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

struct Image {
  int W = 0, H = 0;
  std::vector<uint8_t> Rgb;
  const uint8_t* At(int x, int y) const { return &Rgb[(size_t(y) * W + x) * 3]; }
};

static bool Read(const std::string& path, Image& img) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxv = 0;
  if (!(in >> magic >> img.W >> img.H >> maxv) || magic != "P6" || maxv != 255) return false;
  in.get();
  if (img.W <= 0 || img.H <= 0 || img.W > 30000 || img.H > 30000) return false;
  img.Rgb.resize(size_t(img.W) * img.H * 3);
  return bool(in.read(reinterpret_cast<char*>(img.Rgb.data()), std::streamsize(img.Rgb.size())));
}

static int Diff(const uint8_t* a, const uint8_t* b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}

// The smallest difference to the peer's pixels around (x, y).
static int ShiftedDiff(const Image& ours, const Image& peer, int x, int y, int w, int h) {
  int best = 256;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx) {
      int px = x + dx, py = y + dy;
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      best = std::min(best, Diff(ours.At(x, y), peer.At(px, py)));
    }
  return best;
}

int main(int argc, char** argv) {
  std::vector<std::string> files;
  std::string side;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--side" && i + 1 < argc) side = argv[++i];
    else files.push_back(a);
  }
  if (files.size() < 2) {
    std::fprintf(stderr, "usage: fidelity-diff OURS.ppm PEER.ppm [PEER.ppm...] [--side OUT.ppm]\n");
    return 2;
  }
  Image ours;
  if (!Read(files[0], ours)) {
    std::printf("ours-unreadable\n");
    return 1;
  }
  std::vector<Image> peers;
  for (size_t i = 1; i < files.size(); ++i) {
    Image p;
    if (!Read(files[i], p)) {
      peers.push_back(Image());
      continue;
    }
    peers.push_back(std::move(p));
  }
  // The difference map against the peer that matches best.
  std::vector<uint8_t> map(size_t(ours.W) * ours.H, 0);
  double bestShare = 2;
  for (const Image& peer : peers) {
    if (peer.W == 0 || std::abs(peer.W - ours.W) > 2 || std::abs(peer.H - ours.H) > 2) {
      std::printf("1 1 255\n");
      continue;
    }
    int w = std::min(ours.W, peer.W), h = std::min(ours.H, peer.H);
    size_t coarse = 0, fine = 0;
    double sum = 0;
    std::vector<uint8_t> m(size_t(ours.W) * ours.H, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        sum += Diff(ours.At(x, y), peer.At(x, y));
        int d = ShiftedDiff(ours, peer, x, y, w, h);
        if (d > 96) ++coarse, m[size_t(y) * ours.W + x] = 2;
        else if (d > 32) ++fine, m[size_t(y) * ours.W + x] = 1;
      }
    double n = double(std::max(1, w * h));
    double share = coarse / n;
    std::printf("%.5f %.5f %.3f\n", share, (coarse + fine) / n, sum / n);
    if (share < bestShare) bestShare = share, map = m;
  }
  if (!side.empty()) {
    int panels = int(peers.size()) + 2, W = 0, H = ours.H;
    for (const Image& p : peers) H = std::max(H, p.H);
    std::vector<const Image*> all = {&ours};
    for (const Image& p : peers) all.push_back(&p);
    for (const Image* p : all) W += std::max(p->W, 1) + 4;
    W += ours.W;
    std::vector<uint8_t> out(size_t(W) * H * 3, 128);
    int x0 = 0;
    for (const Image* p : all) {
      for (int y = 0; y < p->H; ++y)
        std::copy_n(p->At(0, y), size_t(p->W) * 3, &out[(size_t(y) * W + x0) * 3]);
      x0 += std::max(p->W, 1) + 4;
    }
    for (int y = 0; y < ours.H; ++y)
      for (int x = 0; x < ours.W; ++x) {
        uint8_t* o = &out[(size_t(y) * W + x0 + x) * 3];
        uint8_t v = map[size_t(y) * ours.W + x];
        const uint8_t* s = ours.At(x, y);
        uint8_t g = uint8_t(255 - (255 - (s[0] + s[1] + s[2]) / 3) / 4);  // our page, faint
        if (v == 2) o[0] = 255, o[1] = 0, o[2] = 0;
        else if (v == 1) o[0] = 255, o[1] = 160, o[2] = 0;
        else o[0] = o[1] = o[2] = g;
      }
    (void)panels;
    std::ofstream f(side, std::ios::binary);
    f << "P6\n" << W << " " << H << "\n255\n";
    f.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  }
  return 0;
}
