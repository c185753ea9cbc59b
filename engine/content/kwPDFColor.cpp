#include "engine/content/kwPDFColor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/model/kwPDFObject.h"

namespace kw {
namespace {

// RGB values of the 16 corners of the CMYK unit hypercube, indexed by
// C*8 + M*4 + Y*2 + K.
constexpr double kCorners[16][3] = {
    {1, 1, 1},                {0.1373, 0.1216, 0.1255}, {1, 0.9490, 0},       {0.1098, 0.1020, 0},
    {0.9255, 0, 0.5490},      {0.1412, 0, 0},           {0.9294, 0.1098, 0.1412}, {0.1333, 0, 0},
    {0, 0.6784, 0.9373},      {0, 0.0588, 0.1412},      {0, 0.6510, 0.3137},  {0, 0.0745, 0},
    {0.1804, 0.1922, 0.5725}, {0, 0, 0.0078},           {0.2118, 0.2119, 0.2235}, {0, 0, 0}};

// The same table in units of 1/10000 (exact for its four decimals) for the
// integer form.
struct TByteCorners {
  int64_t V[16][3];
  TByteCorners() {
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 3; ++j) V[i][j] = std::llround(kCorners[i][j] * 10000.0);
  }
};
const TByteCorners& ByteCorners() {
  static const TByteCorners table;
  return table;
}

double Clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

TkwPDFColor::TkwPDFColor(TkwPDFObject* APattern, std::vector<double> AComponents)
    : FComponents(std::move(AComponents)), FPattern(APattern), FIsNull(false) {}

void TkwPDFColor::SetPattern(TkwPDFObject* APattern) { FPattern = APattern; }

void TkwPDFColor::AssignAndTransferComponents(const std::vector<double>& AComponents) {
  FComponents.resize(AComponents.size());
  for (size_t i = 0; i < AComponents.size(); ++i) FComponents[i] = kwSRGBTransfer(AComponents[i]);
  FIsNull = false;
}

bool TkwPDFColor::Equals(const TkwPDFColor& AOther) const {
  return FIsNull == AOther.FIsNull && FComponents == AOther.FComponents && FPattern == AOther.FPattern;
}

TkwPDFARGBColor::TkwPDFARGBColor(const TkwPDFColor& AColor) {
  if (AColor.IsNull()) {
    FIsNull = true;
    return;
  }
  const auto& c = AColor.Components();
  switch (c.size()) {
    case 1: FRed = FGreen = FBlue = c[0]; break;
    case 3: FRed = c[0]; FGreen = c[1]; FBlue = c[2]; break;
    case 4: *this = CreateFromCMYK(c[0], c[1], c[2], c[3]); break;
    default: break;
  }
}

TkwPDFARGBColor TkwPDFARGBColor::CreateFromCMYK(double C, double M, double Y, double K) {
  const double in[4] = {C, M, Y, K};
  double out[3] = {0, 0, 0};
  for (int corner = 0; corner < 16; ++corner) {
    double w = 1;
    for (int i = 0; i < 4; ++i) w *= (corner >> (3 - i)) & 1 ? in[i] : 1 - in[i];
    if (w == 0) continue;
    for (int j = 0; j < 3; ++j) out[j] += w * kCorners[corner][j];
  }
  return TkwPDFARGBColor(Clamp01(out[0]), Clamp01(out[1]), Clamp01(out[2]));
}

void TkwPDFARGBColor::ConvertToBytes(uint8_t C, uint8_t M, uint8_t Y, uint8_t K, uint8_t* ARGB) {
  if (K == 255) {
    ARGB[0] = ARGB[1] = ARGB[2] = 0;
    return;
  }
  const auto& t = ByteCorners().V;
  const int32_t in[4] = {C, M, Y, K};
  // Weights are products of four bytes (255^4 in all), so the sum over the
  // corners divided by 255^3 is a byte; the corner values carry 10000.
  int64_t out[3] = {0, 0, 0};
  for (int corner = 0; corner < 16; ++corner) {
    int64_t w = 1;
    for (int i = 0; i < 4; ++i) w *= (corner >> (3 - i)) & 1 ? in[i] : 255 - in[i];
    if (w == 0) continue;
    for (int j = 0; j < 3; ++j) out[j] += w * t[corner][j];
  }
  for (int j = 0; j < 3; ++j) {
    int64_t v = out[j] / (16581375LL * 10000);
    ARGB[j] = static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v));
  }
}

double kwSRGBTransfer(double AValue) {
  double x = Clamp01(AValue);
  x = x > 0.0031308 ? 1.055 * std::pow(x, 1 / 2.4) - 0.055 : 12.92 * x;
  return Clamp01(x);
}

uint8_t kwConvertToByte(double AValue) {
  if (!std::isfinite(AValue) || std::fabs(AValue) >= DBL_MAX) return 0;
  if (std::fabs(AValue) >= 9.2e18) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(std::nearbyint(AValue)) & 0xFF);
}

}  // namespace kw
