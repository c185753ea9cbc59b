#pragma once
// Helpers for pixel tests on small bitmaps.
#include <functional>
#include <string>

#include "platform/graphics/kwBitmap.h"

namespace kw::platform::test {

constexpr Argb kWhite = 0xFFFFFFFFu;
constexpr Argb kRed = 0xFFFF0000u;
constexpr Argb kGreen = 0xFF00FF00u;
constexpr Argb kBlue = 0xFF0000FFu;
constexpr Argb kBlack = 0xFF000000u;

inline Bitmap WhiteBitmap(int AWidth, int AHeight) {
  Bitmap b = Bitmap::Create(AWidth, AHeight, PixelFormat::PArgb32);
  b.Fill(kWhite);
  return b;
}

// A picture of the bitmap, one character per pixel, for failure messages:
// '.' white, 'R' red, 'G' green, 'B' blue, '#' black, '?' anything else.
inline std::string Picture(const Bitmap& ABitmap) {
  std::string out = "\n";
  for (int y = 0; y < ABitmap.Height(); ++y) {
    for (int x = 0; x < ABitmap.Width(); ++x) {
      Argb c = ABitmap.GetPixel(x, y);
      out += c == kWhite ? '.' : c == kRed ? 'R' : c == kGreen ? 'G' : c == kBlue ? 'B' : c == kBlack ? '#' : '?';
    }
    out += '\n';
  }
  return out;
}

// True when every pixel is AInside where APredicate holds and AOutside elsewhere.
inline bool Matches(const Bitmap& ABitmap, const std::function<bool(int, int)>& APredicate, Argb AInside,
                    Argb AOutside = kWhite) {
  for (int y = 0; y < ABitmap.Height(); ++y)
    for (int x = 0; x < ABitmap.Width(); ++x)
      if (ABitmap.GetPixel(x, y) != (APredicate(x, y) ? AInside : AOutside)) return false;
  return true;
}

}  // namespace kw::platform::test
