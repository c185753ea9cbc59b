#pragma once
// A colour as the graphics state keeps it (components in the current space,
// plus a pattern), its RGB form, and the device conversions shared by the
// colour spaces: the sRGB transfer and the 16-corner CMYK table.
#include <cstdint>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/model/kwPDFObject.h"

namespace kw {


class TkwPDFColor {
public:
  TkwPDFColor() = default;
  explicit TkwPDFColor(std::vector<double> AComponents) : FComponents(std::move(AComponents)), FIsNull(false) {}
  TkwPDFColor(TkwPDFObject* APattern, std::vector<double> AComponents);
  static TkwPDFColor Null() { return TkwPDFColor(); }

  bool IsNull() const { return FIsNull; }
  const std::vector<double>& Components() const { return FComponents; }
  TkwPDFObject* Pattern() const { return FPattern.get(); }
  void SetPattern(TkwPDFObject* APattern);
  void Assign(const TkwPDFColor& AColor) { *this = AColor; }
  // Each component passes the sRGB transfer before it is stored.
  void AssignAndTransferComponents(const std::vector<double>& AComponents);
  // Same components (exactly) and the same pattern object.
  bool Equals(const TkwPDFColor& AOther) const;
  bool operator==(const TkwPDFColor& AOther) const { return Equals(AOther); }

private:
  std::vector<double> FComponents;
  TkwPDFRef<TkwPDFObject> FPattern;
  bool FIsNull = true;
};

// An RGB colour with alpha, every channel 0..1.
struct TkwPDFARGBColor {
  double FAlpha = 1, FBlue = 0, FGreen = 0, FRed = 0;
  bool FIsNull = false;

  TkwPDFARGBColor() = default;
  TkwPDFARGBColor(double ARed, double AGreen, double ABlue, double AAlpha = 1)
      : FAlpha(AAlpha), FBlue(ABlue), FGreen(AGreen), FRed(ARed) {}
  // 1 component: gray; 3: RGB; 4: CMYK through the table; any other count black.
  explicit TkwPDFARGBColor(const TkwPDFColor& AColor);
  static TkwPDFARGBColor CreateFromCMYK(double ACyan, double AMagenta, double AYellow, double ABlack);
  // Byte form of the CMYK table (255 = full colorant); writes R, G, B.
  static void ConvertToBytes(uint8_t ACyan, uint8_t AMagenta, uint8_t AYellow, uint8_t ABlack, uint8_t* ARGB);
  TkwPDFColor ToPDFColor() const { return TkwPDFColor({FRed, FGreen, FBlue}); }
};

// Clamp to 0..1, then the sRGB transfer curve, then clamp again.
double kwSRGBTransfer(double AValue);
// Rounds to the nearest integer (ties to even) and keeps the low eight bits;
// callers clamp first. Magnitudes of DBL_MAX and beyond give 0.
uint8_t kwConvertToByte(double AValue);
// A component in 0..1 as a byte (clamped, rounded).
inline uint8_t kwUnitToByte(double AValue) {
  if (!(AValue > 0)) return 0;
  if (AValue >= 1) return 255;
  return static_cast<uint8_t>(AValue * 255.0 + 0.5);
}

}  // namespace kw
