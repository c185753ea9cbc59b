#pragma once
// An annotation's border ("Border": corner radii, width, dashes) and the
// border style of widgets and markup ("BS").
#include "engine/content/kwPDFCommandInterpreterInterface.h"
#include "engine/model/kwPDFObject.h"

namespace kw {

class TkwPDFAnnotationBorder : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Border"; }
  double HorizontalCornerRadius() const { return FHorizontalCornerRadius; }
  double VerticalCornerRadius() const { return FVerticalCornerRadius; }
  double LineWidth() const { return FLineWidth; }
  const TkwPDFLineStyle& LineStyle() const { return FLineStyle; }
  bool IsDashed() const { return !FLineStyle.FPattern.empty(); }
  // Solid, no radii, width 1: not written back.
  bool IsDefault() const;
  // [horizontal radius, vertical radius, width] and the dash array when dashed.
  TkwPDFRef<TkwPDFArray> ToArray() const;

protected:
  // Reads the "Border" entry of the annotation dictionary. A non-numeric or
  // negative element aborts (EkwPDFAbortException).
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  double FHorizontalCornerRadius = 0, FVerticalCornerRadius = 0, FLineWidth = 1;
  TkwPDFLineStyle FLineStyle;
};

enum class TkwPDFBorderStyle { bsSolid, bsDot, bsDash, bsDashDot, bsDashDotDot, bsBeveled, bsInset, bsUnderline };

class TkwPDFAnnotationBorderStyle : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Border"; }
  float Width() const { return FWidth; }
  void SetWidth(float AWidth);
  const std::string& StyleName() const { return FStyleName; }
  const TkwPDFLineStyle& LineStyle() const { return FLineStyle; }
  TkwPDFBorderStyle Style() const;
  void SetStyle(TkwPDFBorderStyle AStyle);
  // The dash pattern of a dashed kind for a width.
  static std::vector<double> DashPattern(TkwPDFBorderStyle AStyle, double AWidth);
  void WriteTo(TkwPDFDictionary& ADictionary) const;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  float FWidth = 1;
  std::string FStyleName = "S";
  TkwPDFLineStyle FLineStyle;
};

// A dash array ([3] or [3 2], with a phase) as the pattern; anything else solid.
TkwPDFLineStyle kwLineStyleFromArray(TkwPDFArray* AArray, double APhase = 0);

}  // namespace kw
