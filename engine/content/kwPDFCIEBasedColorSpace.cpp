#include "engine/content/kwPDFCIEBasedColorSpace.h"

#include <cmath>

#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFFunction.h"

namespace kw {

using U = TkwPDFUtils;

namespace {

double Clamp01(double v) { return v < 0 || !(v == v) ? 0 : (v > 1 ? 1 : v); }

// Non-negative power; a negative base (outside the space) counts as 0.
double Power(double ABase, double AExponent) {
  if (!(ABase > 0)) return 0;
  return AExponent == 1 ? ABase : std::pow(ABase, AExponent);
}

bool ReadPoint(TkwPDFCustomRepository* ARepository, TkwPDFBase* AObject, TkwPDFCIEColor& APoint) {
  if (!kwAsArray(kwfn::Resolve(ARepository, AObject))) return false;
  std::vector<double> v = kwfn::ReadNumbers(ARepository, AObject);
  if (v.size() != 3) return false;
  APoint = {v[0], v[1], v[2]};
  return true;
}

}  // namespace

void TkwPDFCIEBasedColorSpace::ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int) {
  if (AArray->Count() != 2) throw EkwPDFAbortException();
  TkwPDFBase* second = AArray->GetElement(1);
  TkwPDFDictionary* dictionary = kwAsDictionaryOrStreamDictionary(kwfn::Resolve(ARepository, second));
  if (!dictionary) throw EkwPDFAbortException();
  TkwPDFCIEColor white;
  if (!ReadPoint(ARepository, dictionary->GetValue("WhitePoint"), white) || !(white.X > 0) || white.Y != 1 ||
      !(white.Z > 0))
    throw EkwPDFAbortException();
  FWhitePoint = white;
  TkwPDFCIEColor black;
  if (ReadPoint(ARepository, dictionary->GetValue("BlackPoint"), black)) {
    // Negative or zero values become 0; a non-number keeps the invalid-value marker.
    auto fix = [](double v) { return U::IsDoubleValid(v) && v <= 0 ? 0.0 : v; };
    FBlackPoint = {fix(black.X), fix(black.Y), fix(black.Z)};
  }
  ReadDictionary(ARepository, dictionary);
  FSourceArray = AArray;
}

std::vector<double> TkwPDFCIEBasedColorSpace::XYZToRGB(double X, double Y, double Z) const {
  double r, g, b;
  if (FWhitePoint.Z < 1) {
    r = 3.1339 * X - 1.6170 * Y - 0.4906 * Z;
    g = -0.9785 * X + 1.9160 * Y + 0.0333 * Z;
    b = 0.0720 * X - 0.2290 * Y + 1.4057 * Z;
  } else {
    r = 3.2406 * X - 1.5372 * Y - 0.4986 * Z;
    g = -0.9689 * X + 1.8758 * Y + 0.0415 * Z;
    b = 0.0557 * X - 0.2040 * Y + 1.0570 * Z;
  }
  return {kwSRGBTransfer(r), kwSRGBTransfer(g), kwSRGBTransfer(b)};
}

// ---- CalGray ---------------------------------------------------------------

void TkwPDFCalGrayColorSpace::ReadDictionary(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* D) {
  TkwPDFBase* gamma = kwfn::Resolve(ARepository, D->GetValue("Gamma"));
  if (kwAsNumber(gamma)) {
    FGammaValue = U::ConvertToDouble(gamma);
    if (!(FGammaValue > 0)) FGammaValue = 0;
  }
}

std::vector<double> TkwPDFCalGrayColorSpace::Transform(const std::vector<double>& C) const {
  if (C.size() != 1) return C;
  double y = FBlackPoint.Y + Power(C[0], FGammaValue) * (FWhitePoint.Y - FBlackPoint.Y);
  double L = 116 * std::cbrt(y) - 16;
  if (!(L > 0)) L = 0;
  double gray = L / 100;
  return {gray, gray, gray};
}

// ---- CalRGB ----------------------------------------------------------------

void TkwPDFCalRGBColorSpace::ReadDictionary(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* D) {
  std::vector<double> gamma = kwfn::ReadNumbers(ARepository, D->GetValue("Gamma"));
  if (gamma.size() == 3) FGamma = {gamma[0], gamma[1], gamma[2]};
  std::vector<double> m = kwfn::ReadNumbers(ARepository, D->GetValue("Matrix"));
  if (m.size() == 9) FMatrix = {m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]};
}

std::vector<double> TkwPDFCalRGBColorSpace::Transform(const std::vector<double>& C) const {
  if (C.size() != 3) return C;
  double a = Power(C[0], FGamma.FRed), b = Power(C[1], FGamma.FGreen), c = Power(C[2], FGamma.FBlue);
  if (!FMatrix.IsIdentity()) {
    const auto& M = FMatrix;
    return XYZToRGB(M.XA * a + M.XB * b + M.XC * c, M.YA * a + M.YB * b + M.YC * c, M.ZA * a + M.ZB * b + M.ZC * c);
  }
  auto linear = [](double x) { return x > 0.04045 ? std::pow((x + 0.055) / 1.055, 2.4) : x / 12.92; };
  double r = linear(a), g = linear(b), bl = linear(c);
  const auto& W = FWhitePoint;
  const auto& B = FBlackPoint;
  auto scale = [](double v, double black, double white) {
    double d = white - black;
    return Clamp01(d == 0 ? v : (v - black) / d);
  };
  double X = scale(0.4124 * r + 0.3576 * g + 0.1805 * bl, B.X, W.X);
  double Y = scale(0.2126 * r + 0.7152 * g + 0.0722 * bl, B.Y, W.Y);
  double Z = scale(0.0193 * r + 0.1192 * g + 0.9505 * bl, B.Z, W.Z);
  return XYZToRGB(X, Y, Z);
}

// ---- Lab -------------------------------------------------------------------

void TkwPDFLabColorSpace::ReadDictionary(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* D) {
  std::vector<double> range = kwfn::ReadNumbers(ARepository, D->GetValue("Range"));
  if (range.size() == 4) {
    if (range[0] > range[1] || range[2] > range[3]) throw EkwPDFAbortException();
    FRangeA = {range[0], range[1]};
    FRangeB = {range[2], range[3]};
  }
}

TkwPDFRanges TkwPDFLabColorSpace::CreateDefaultDecodeArray(int) const { return {{0, 100}, FRangeA, FRangeB}; }

std::vector<double> TkwPDFLabColorSpace::Transform(const std::vector<double>& C) const {
  if (C.size() != 3) return C;
  auto rescale = [](double v, const TkwPDFRange& r) {
    double w = r.FMax - r.FMin;
    return w == 0 ? 0.0 : (v - r.FMin) / w * 200 - 100;
  };
  double a = rescale(C[1], FRangeA), b = rescale(C[2], FRangeB);
  double M = (C[0] + 16) / 116;
  auto f = [](double t) { return t >= 6.0 / 29 ? t * t * t : (t - 4.0 / 29) * 108.0 / 841; };
  const auto& W = FWhitePoint;
  const auto& B = FBlackPoint;
  double X = B.X + f(M + a / 500) * (W.X - B.X);
  double Y = B.Y + f(M) * (W.Y - B.Y);
  double Z = B.Z + f(M - b / 200) * (W.Z - B.Z);
  return XYZToRGB(X, Y, Z);
}

}  // namespace kw
