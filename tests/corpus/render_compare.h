// The measure by which the corpus render tests compare a page with a test
// peer's rendering (pdftoppm, mutool draw): a pixel differs when its largest
// channel difference exceeds kChannelThreshold even allowing a one-pixel
// shift; a page passes when at most kMaxDifferingShare of its pixels differ
// from at least one peer. The thresholds live here only.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/graphics/kwBitmap.h"

namespace kwtest::pagecompare {

constexpr int kChannelThreshold = 96;        // a pixel differs above this channel difference
constexpr double kMaxDifferingShare = 0.02;  // a page passes with at most this share of differing pixels
constexpr int kSizeTolerance = 2;            // page sizes may differ by this many pixels
// Peers run with a memory ceiling and a time limit: some files send them into endless work.
inline const std::vector<std::string> kPeerLimits = {"prlimit", "--as=1500000000", "--"};
constexpr int kPeerSeconds = 60;

struct TImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  const uint8_t* At(int X, int Y) const { return &Rgb[(size_t(Y) * size_t(Width) + size_t(X)) * 3]; }
};

inline bool ReadPpm(const std::string& APath, TImage& AImage) {
  std::ifstream in(APath, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> AImage.Width >> AImage.Height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  in.get();
  if (AImage.Width <= 0 || AImage.Height <= 0 || AImage.Width > 20000 || AImage.Height > 20000) return false;
  AImage.Rgb.resize(size_t(AImage.Width) * size_t(AImage.Height) * 3);
  return bool(in.read(reinterpret_cast<char*>(AImage.Rgb.data()), std::streamsize(AImage.Rgb.size())));
}

inline TImage FromBitmap(const kw::platform::Bitmap& ABitmap) {
  TImage image;
  image.Width = ABitmap.Width();
  image.Height = ABitmap.Height();
  image.Rgb.resize(size_t(image.Width) * size_t(image.Height) * 3);
  for (int y = 0; y < image.Height; ++y) {
    const uint8_t* row = ABitmap.ScanLine(y);
    for (int x = 0; x < image.Width; ++x) {
      uint8_t* p = &image.Rgb[(size_t(y) * size_t(image.Width) + size_t(x)) * 3];
      p[0] = row[x * 4 + 2], p[1] = row[x * 4 + 1], p[2] = row[x * 4];
    }
  }
  return image;
}

// The share of our pixels that differ from the peer's (1 when the sizes disagree).
inline double DifferingShare(const TImage& AOurs, const TImage& APeer) {
  if (std::abs(AOurs.Width - APeer.Width) > kSizeTolerance || std::abs(AOurs.Height - APeer.Height) > kSizeTolerance)
    return 1;
  int w = std::min(AOurs.Width, APeer.Width), h = std::min(AOurs.Height, APeer.Height);
  size_t differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* o = AOurs.At(x, y);
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          int px = x + dx, py = y + dy;
          if (px < 0 || py < 0 || px >= w || py >= h) continue;
          const uint8_t* p = APeer.At(px, py);
          int d = std::max({std::abs(o[0] - p[0]), std::abs(o[1] - p[1]), std::abs(o[2] - p[2])});
          matched = d <= kChannelThreshold;
        }
      differing += !matched;
    }
  return double(differing) / double(std::max(1, w * h));
}

}  // namespace kwtest::pagecompare
