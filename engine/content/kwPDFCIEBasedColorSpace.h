#pragma once
// CalGray, CalRGB and Lab: spaces defined against a white point, converted
// through CIE XYZ.
#include "engine/content/kwPDFColorSpace.h"

namespace kw {

struct TkwPDFCIEColor {
  double X = 0, Y = 0, Z = 0;
};

struct TkwPDFGamma {
  double FRed = 1, FGreen = 1, FBlue = 1;
};

struct TkwPDFColorSpaceMatrix {
  double XA = 1, YA = 0, ZA = 0, XB = 0, YB = 1, ZB = 0, XC = 0, YC = 0, ZC = 1;
  bool IsIdentity() const {
    return XA == 1 && YA == 0 && ZA == 0 && XB == 0 && YB == 1 && ZB == 0 && XC == 0 && YC == 0 && ZC == 1;
  }
};

class TkwPDFCIEBasedColorSpace : public TkwPDFCustomColorSpace {
public:
  using TkwPDFCustomColorSpace::TkwPDFCustomColorSpace;
  bool IsArraySizeValid(size_t ACount) const override { return ACount == 2; }
  void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) override;
  const TkwPDFCIEColor& WhitePoint() const { return FWhitePoint; }
  const TkwPDFCIEColor& BlackPoint() const { return FBlackPoint; }
  // XYZ to sRGB components (each through the sRGB transfer), by the matrix
  // the white point selects.
  std::vector<double> XYZToRGB(double X, double Y, double Z) const;

protected:
  virtual void ReadDictionary(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary) = 0;
  TkwPDFCIEColor FWhitePoint{0.9505, 1, 1.089};
  TkwPDFCIEColor FBlackPoint;
};

class TkwPDFCalGrayColorSpace : public TkwPDFCIEBasedColorSpace {
public:
  TkwPDFCalGrayColorSpace() : TkwPDFCIEBasedColorSpace(1) {}
  std::string GetTypeName() const override { return "CalGray"; }
  // The lightness of A^Gamma as three equal components.
  std::vector<double> Transform(const std::vector<double>& AComponents) const override;

protected:
  void ReadDictionary(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary) override;

private:
  double FGammaValue = 1;
};

class TkwPDFCalRGBColorSpace : public TkwPDFCIEBasedColorSpace {
public:
  TkwPDFCalRGBColorSpace() : TkwPDFCIEBasedColorSpace(3) {}
  std::string GetTypeName() const override { return "CalRGB"; }
  std::vector<double> Transform(const std::vector<double>& AComponents) const override;

protected:
  void ReadDictionary(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary) override;

private:
  TkwPDFGamma FGamma;
  TkwPDFColorSpaceMatrix FMatrix;
};

class TkwPDFLabColorSpace : public TkwPDFCIEBasedColorSpace {
public:
  TkwPDFLabColorSpace() : TkwPDFCIEBasedColorSpace(3) {}
  std::string GetTypeName() const override { return "Lab"; }
  std::vector<double> Transform(const std::vector<double>& AComponents) const override;
  // [0 100], [amin amax], [bmin bmax].
  TkwPDFRanges CreateDefaultDecodeArray(int ABitsPerComponent) const override;

protected:
  void ReadDictionary(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary) override;

private:
  TkwPDFRange FRangeA{-100, 100};
  TkwPDFRange FRangeB{-100, 100};
};

}  // namespace kw
