/*
 * Works directly on premultiplied ARGB scanlines. MaskValues turns a rendered mask group into one
 * byte per pixel, row by row, and ApplyMask reads that layout to scale whole pixels. ScaleAlpha
 * scales them by a constant. BlendNonSeparable unpremultiplies source and backdrop, runs Blend on
 * each pixel and premultiplies the result by the source alpha again. The helpers compute
 * luminosity, saturation and range clipping on colours in 0..1.
 */
#include "engine/render/kwPDFImageBlender.h"

#include <algorithm>
#include <cmath>

#include "engine/content/kwPDFFunction.h"

namespace kw {
namespace {

// A premultiplied pixel times k / 255, two channels at a time.
inline uint32_t MultiplyPixel(uint32_t P, uint32_t K) {
  // Two channels share one word because each 8-bit product fits in 16 bits. Adding half and then
  // the high byte divides by 255 with rounding. Example: 255 times 255 gives 255, and 255 times
  // 128 gives 128.
  uint32_t rb = (P & 0x00FF00FFu) * K + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t ag = ((P >> 8) & 0x00FF00FFu) * K + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0xFF00FF00u;
  return rb | ag;
}

double Lum(const double C[3]) { return 0.3 * C[0] + 0.59 * C[1] + 0.11 * C[2]; }

void ClipColor(double C[3]) {
  double l = Lum(C);
  double n = std::min({C[0], C[1], C[2]}), x = std::max({C[0], C[1], C[2]});
  for (int i = 0; i < 3; ++i) {
    // Each channel's distance from the luminosity is scaled down, bringing a channel below 0 or
    // above 1 back into range.
    if (n < 0 && l - n > 0) C[i] = l + (C[i] - l) * l / (l - n);
    if (x > 1 && x - l > 0) C[i] = l + (C[i] - l) * (1 - l) / (x - l);
  }
}

void SetLum(const double C[3], double l, double R[3]) {
  // All three channels shift by the same amount, so the hue is kept before clipping.
  double d = l - Lum(C);
  for (int i = 0; i < 3; ++i) R[i] = C[i] + d;
  ClipColor(R);
}

double Sat(const double C[3]) { return std::max({C[0], C[1], C[2]}) - std::min({C[0], C[1], C[2]}); }

void SetSat(const double C[3], double s, double R[3]) {
  int order[3] = {0, 1, 2};
  // Example: C = (0.2, 0.5, 0.8) with s = 0.3 gives R = (0, 0.15, 0.3), with the middle channel
  // scaled in proportion. A grey input, where max equals min, gives all zeros.
  std::sort(order, order + 3, [&](int a, int b) { return C[a] < C[b]; });
  int mn = order[0], md = order[1], mx = order[2];
  if (C[mx] > C[mn]) {
    R[md] = (C[md] - C[mn]) * s / (C[mx] - C[mn]);
    R[mx] = s;
  } else {
    R[md] = R[mx] = 0;
  }
  R[mn] = 0;
}

}  // namespace

void TkwPDFImageBlender::Blend(TkwPDFBlendMode AMode, const double B[3], const double S[3], double R[3]) {
  double t[3];
  switch (AMode) {
    case TkwPDFBlendMode::bmHue: SetSat(S, Sat(B), t), SetLum(t, Lum(B), R); break;
    case TkwPDFBlendMode::bmSaturation: SetSat(B, Sat(S), t), SetLum(t, Lum(B), R); break;
    case TkwPDFBlendMode::bmColor: SetLum(S, Lum(B), R); break;
    case TkwPDFBlendMode::bmLuminosity: SetLum(B, Lum(S), R); break;
    // Any other mode returns the source colour unchanged.
    default: std::copy(S, S + 3, R); break;
  }
}

std::vector<uint8_t> TkwPDFImageBlender::MaskValues(platform::Bitmap& AMask, bool ALuminosity,
                                                   TkwPDFCustomFunction* ATransfer) {
  int w = AMask.Width(), h = AMask.Height();
  std::vector<uint8_t> values(size_t(w) * size_t(h));
  uint8_t table[256];
  // The transfer function is sampled once for each of the 256 inputs rather than per pixel. When
  // it throws or returns nothing, that entry stays identity, and its outputs are clamped to 0..1.
  for (int i = 0; i < 256; ++i) table[i] = uint8_t(i);
  if (ATransfer) {
    std::vector<double> out;
    for (int i = 0; i < 256; ++i) {
      double in = i / 255.0;
      try {
        ATransfer->CreateTransformedComponents(std::span<const double>(&in, 1), out);
        table[i] = out.empty() ? uint8_t(i) : uint8_t(std::lround(std::clamp(out[0], 0.0, 1.0) * 255));
      } catch (...) {
        table[i] = uint8_t(i);
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = reinterpret_cast<const uint32_t*>(AMask.ScanLine(y));
    uint8_t* out = values.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      uint32_t p = row[x];
      uint32_t a = p >> 24;
      uint32_t v;
      if (ALuminosity) {
        // Premultiplied over an opaque backdrop: the colour is as drawn.
        uint32_t r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
        // The integer weights 77, 151 and 28 sum to 256, so white gives (255·256 + 128) >> 8 =
        // 255.
        v = (r * 77 + g * 151 + b * 28 + 128) >> 8;
      } else {
        v = a;
      }
      out[x] = table[std::min<uint32_t>(v, 255)];
    }
  }
  return values;
}

void TkwPDFImageBlender::ApplyMask(platform::Bitmap& ABitmap, const std::vector<uint8_t>& AMask) {
  int w = ABitmap.Width(), h = ABitmap.Height();
  // A mask shorter than the bitmap leaves the bitmap untouched.
  if (AMask.size() < size_t(w) * size_t(h)) return;
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(ABitmap.ScanLine(y));
    const uint8_t* m = AMask.data() + size_t(y) * size_t(w);
    for (int x = 0; x < w; ++x) {
      uint32_t k = m[x];
      // A mask value of 255 keeps the pixel, and 0 makes it fully transparent.
      if (k != 255) row[x] = k ? MultiplyPixel(row[x], k) : 0;
    }
  }
}

void TkwPDFImageBlender::ScaleAlpha(platform::Bitmap& ABitmap, double AAlpha) {
  // Example: an alpha of 0.5 becomes 128. Fully transparent pixels are skipped.
  uint32_t k = uint32_t(std::lround(std::clamp(AAlpha, 0.0, 1.0) * 255));
  int w = ABitmap.Width(), h = ABitmap.Height();
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(ABitmap.ScanLine(y));
    for (int x = 0; x < w; ++x)
      if (row[x]) row[x] = MultiplyPixel(row[x], k);
  }
}

void TkwPDFImageBlender::BlendNonSeparable(TkwPDFBlendMode AMode, platform::Bitmap& ASource,
                                           const platform::Bitmap& ABackdrop) {
  // Only the overlap of the two bitmaps is processed.
  int w = std::min(ASource.Width(), ABackdrop.Width()), h = std::min(ASource.Height(), ABackdrop.Height());
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(ASource.ScanLine(y));
    const uint32_t* back = reinterpret_cast<const uint32_t*>(ABackdrop.ScanLine(y));
    for (int x = 0; x < w; ++x) {
      uint32_t s = row[x], b = back[x];
      uint32_t as = s >> 24, ab = b >> 24;
      // Where either pixel is transparent there is nothing to blend, and the source stays as is.
      if (as == 0 || ab == 0) continue;
      double cs[3], cb[3], r[3];
      for (int i = 0; i < 3; ++i) {
        // Dividing by alpha unpremultiplies. Shifts 16, 8 and 0 pick red, green and blue.
        cs[i] = double((s >> (16 - 8 * i)) & 255) / as;
        cb[i] = double((b >> (16 - 8 * i)) & 255) / ab;
      }
      Blend(AMode, cb, cs, r);
      // Over a partly transparent backdrop the source keeps part of its own colour.
      double fb = ab / 255.0;
      uint32_t out = as << 24;
      for (int i = 0; i < 3; ++i) {
        double c = std::clamp((1 - fb) * cs[i] + fb * r[i], 0.0, 1.0);
        out |= uint32_t(std::lround(c * as)) << (16 - 8 * i);
      }
      row[x] = out;
    }
  }
}

}  // namespace kw
