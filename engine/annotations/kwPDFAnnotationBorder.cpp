#include "engine/annotations/kwPDFAnnotationBorder.h"

#include <cmath>

#include "engine/base/kwPDFUtils.h"

namespace kw {

TkwPDFLineStyle kwLineStyleFromArray(TkwPDFArray* AArray, double APhase) {
  TkwPDFLineStyle style;
  style.FPhase = APhase;
  if (!AArray) return style;
  for (const TkwPDFBaseRef& element : AArray->Elements()) {
    auto* n = kwAsNumber(element.get());
    if (!n || !std::isfinite(n->AsDouble()) || n->AsDouble() < 0) return {};
    style.FPattern.push_back(n->AsDouble());
  }
  return style;
}

// ---- Border ------------------------------------------------------------------------------

bool TkwPDFAnnotationBorder::IsDefault() const {
  return !IsDashed() && FHorizontalCornerRadius == 0 && FVerticalCornerRadius == 0 && FLineWidth == 1;
}

void TkwPDFAnnotationBorder::DoRead(TkwPDFDictionary* ADictionary) {
  TkwPDFArray* raw = ADictionary ? ADictionary->GetArray("Border") : nullptr;
  if (!raw || raw->Count() <= 2) return;
  TkwPDFRef<TkwPDFArray> array = ADictionary->PrepareArray(raw);
  double values[3];
  for (size_t i = 0; i < 3; ++i) {
    auto* n = kwAsNumber(array->GetElement(i));
    if (!n || !std::isfinite(n->AsDouble()) || n->AsDouble() < 0) throw EkwPDFAbortException(Number());
    values[i] = n->AsDouble();
  }
  FHorizontalCornerRadius = values[0];
  FVerticalCornerRadius = values[1];
  FLineWidth = values[2];
  FLineStyle = {};
  if (array->Count() == 4) {
    TkwPDFBase* dash = ADictionary->ResolveElement(array->GetElement(3));
    if (auto* pattern = kwAsArray(dash))
      FLineStyle = kwLineStyleFromArray(ADictionary->PrepareArray(pattern).get());
    else if (auto* n = kwAsNumber(dash); n && std::isfinite(n->AsDouble()) && n->AsDouble() >= 0)
      FLineStyle.FPattern = {n->AsDouble()};
  }
}

TkwPDFRef<TkwPDFArray> TkwPDFAnnotationBorder::ToArray() const {
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray);
  array->AddDouble(FHorizontalCornerRadius);
  array->AddDouble(FVerticalCornerRadius);
  array->AddDouble(FLineWidth);
  if (IsDashed()) {
    TkwPDFRef<TkwPDFArray> dash(new TkwPDFArray);
    for (double d : FLineStyle.FPattern) dash->AddDouble(d);
    array->Add(dash.get());
  }
  return array;
}

// ---- BS ----------------------------------------------------------------------------------

void TkwPDFAnnotationBorderStyle::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  std::string name = ADictionary->GetName("S");
  FStyleName = name.empty() ? "S" : name;
  double width = ADictionary->GetDouble("W", 1);
  FWidth = std::isfinite(width) && width >= 0 && TkwPDFUtils::IsDoubleValid(width) ? static_cast<float>(width) : 1.0f;
  if (TkwPDFArray* dash = ADictionary->GetArray("D"))
    FLineStyle = kwLineStyleFromArray(ADictionary->PrepareArray(dash).get());
}

TkwPDFBorderStyle TkwPDFAnnotationBorderStyle::Style() const {
  if (FStyleName == "B") return TkwPDFBorderStyle::bsBeveled;
  if (FStyleName == "I") return TkwPDFBorderStyle::bsInset;
  if (FStyleName == "U") return TkwPDFBorderStyle::bsUnderline;
  if (FStyleName != "D") return TkwPDFBorderStyle::bsSolid;
  const std::vector<double>& p = FLineStyle.FPattern;
  switch (p.size()) {
    case 2: return p[0] == FWidth ? TkwPDFBorderStyle::bsDot : TkwPDFBorderStyle::bsDash;
    case 4: return TkwPDFBorderStyle::bsDashDot;
    case 6: return TkwPDFBorderStyle::bsDashDotDot;
    default: return TkwPDFBorderStyle::bsDash;
  }
}

std::vector<double> TkwPDFAnnotationBorderStyle::DashPattern(TkwPDFBorderStyle AStyle, double W) {
  switch (AStyle) {
    case TkwPDFBorderStyle::bsDot: return {W, W};
    case TkwPDFBorderStyle::bsDash: return {4 * W, W};
    case TkwPDFBorderStyle::bsDashDot: return {4 * W, W, W, W};
    case TkwPDFBorderStyle::bsDashDotDot: return {4 * W, W, W, W, W, W};
    default: return {};
  }
}

void TkwPDFAnnotationBorderStyle::SetStyle(TkwPDFBorderStyle AStyle) {
  if (AStyle == Style()) return;
  switch (AStyle) {
    case TkwPDFBorderStyle::bsSolid: FStyleName = "S"; break;
    case TkwPDFBorderStyle::bsBeveled: FStyleName = "B"; break;
    case TkwPDFBorderStyle::bsInset: FStyleName = "I"; break;
    case TkwPDFBorderStyle::bsUnderline: FStyleName = "U"; break;
    default:
      FStyleName = "D";
      FLineStyle = {DashPattern(AStyle, FWidth), 0};
      break;
  }
  PropertyChanged();
}

void TkwPDFAnnotationBorderStyle::SetWidth(float AWidth) {
  if (AWidth == FWidth) return;
  TkwPDFBorderStyle style = Style();
  FWidth = AWidth;
  std::vector<double> pattern = DashPattern(style, AWidth);
  if (!pattern.empty()) FLineStyle = {pattern, 0};
  PropertyChanged();
}

void TkwPDFAnnotationBorderStyle::WriteTo(TkwPDFDictionary& ADictionary) const {
  ADictionary.AddDouble("W", FWidth);
  ADictionary.AddName("S", FStyleName);
  if (!FLineStyle.FPattern.empty()) ADictionary.AddDoubleArray("D", FLineStyle.FPattern);
}

}  // namespace kw
