#include "engine/annotations/kwPDFWidgetAppearanceCharacteristics.h"

#include <cmath>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFObjectFactory.h"

namespace kw {

TkwPDFColor kwAnnotationColorFromArray(TkwPDFDictionary* ADictionary, std::string_view AKey) {
  std::vector<double> components = ADictionary ? ADictionary->GetDoubleArray(AKey) : std::vector<double>{};
  if (components.size() != 1 && components.size() != 3 && components.size() != 4) return TkwPDFColor::Null();
  for (double& c : components)
    if (!std::isfinite(c) || !TkwPDFUtils::IsDoubleValid(c)) return TkwPDFColor::Null();
  return TkwPDFColor(components);
}

TkwPDFObjectRef kwGetXObject(TkwPDFDocumentRepository& ARepository, int32_t ANumber) {
  if (!TkwPDFUtils::IsIntegerValid(ANumber) || ANumber <= 0) return nullptr;
  std::lock_guard lock(ARepository.Lock());
  if (TkwPDFObject* made = ARepository.TryGetResolvedObject(ANumber)) return TkwPDFObjectRef(made);
  TkwPDFDictionary* dict = kwAsDictionaryOrStreamDictionary(ARepository.GetObject(ANumber));
  if (!dict || !dict->StreamRef()) return nullptr;
  std::string subtype = dict->GetName("Subtype");
  if (subtype != "Form" && subtype != "Image") subtype = "Form";  // appearance streams often omit it
  const TkwPDFObjectCreator* creator = TkwPDFObjectFactory::GetObjectClass(subtype);
  if (!creator) return nullptr;
  TkwPDFObjectRef object = (*creator)(ARepository, ARepository.Parent(), {subtype, {}, ANumber, nullptr}, dict);
  if (object) {
    object->SetNumber(ANumber);
    ARepository.SetResolvedObject(ANumber, object.get());
  }
  return object;
}

// ---- IF ----------------------------------------------------------------------------------

void TkwPDFIconFit::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  std::string sw = ADictionary->GetName("SW");
  FParameters.ScalingCircumstances = sw == "A"   ? TkwPDFIconScalingCircumstances::iscAlways
                                     : sw == "B" ? TkwPDFIconScalingCircumstances::iscBiggerThanAnnotationRectangle
                                     : sw == "S" ? TkwPDFIconScalingCircumstances::iscSmallerThanAnnotationRectangle
                                                 : TkwPDFIconScalingCircumstances::iscNever;
  FParameters.ScalingType =
      ADictionary->GetName("S") == "A" ? TkwPDFIconScalingType::istAnamorphic : TkwPDFIconScalingType::istProportional;
  FParameters.FitToAnnotationBounds = ADictionary->GetBoolean("FB", false);
  std::vector<double> a = ADictionary->GetDoubleArray("A");
  if (a.size() >= 2) {
    for (size_t i = 0; i < 2; ++i)
      if (!(a[i] >= 0 && a[i] <= 1)) throw EkwPDFAbortException(Number());
    FParameters.HorizontalPosition = static_cast<float>(a[0]);
    FParameters.VerticalPosition = static_cast<float>(a[1]);
  }
}

void TkwPDFIconFit::AssignParameters(const TkwPDFIconFitParameters& P) {
  const TkwPDFIconFitParameters& O = FParameters;
  bool same = P.FitToAnnotationBounds == O.FitToAnnotationBounds && P.HorizontalPosition == O.HorizontalPosition &&
              P.ScalingCircumstances == O.ScalingCircumstances && P.ScalingType == O.ScalingType &&
              P.VerticalPosition == O.VerticalPosition;
  if (same) return;
  BatchOperation([&] {
    FParameters = P;
    PropertyChanged();
  });
}

void TkwPDFIconFit::WriteTo(TkwPDFDictionary& ADictionary) const {
  static const char* kSW[] = {"A", "B", "S", "N"};
  ADictionary.AddName("SW", kSW[static_cast<int>(FParameters.ScalingCircumstances)]);
  ADictionary.AddName("S", FParameters.ScalingType == TkwPDFIconScalingType::istAnamorphic ? "A" : "P");
  if (FParameters.FitToAnnotationBounds) ADictionary.AddBoolean("FB", true);
  if (FParameters.HorizontalPosition != 0.5f || FParameters.VerticalPosition != 0.5f)
    ADictionary.AddDoubleArray("A", {FParameters.HorizontalPosition, FParameters.VerticalPosition});
}

// ---- MK ----------------------------------------------------------------------------------

void TkwPDFWidgetAppearanceCharacteristics::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  FCaption = ADictionary->GetTextString("CA");
  FAlternateCaption = ADictionary->GetTextString("AC");
  FRolloverCaption = ADictionary->GetTextString("RC");
  FBorderColor = kwAnnotationColorFromArray(ADictionary, "BC");
  FBackgroundColor = kwAnnotationColorFromArray(ADictionary, "BG");
  if (TkwPDFDictionary* fit = ADictionary->GetDictionary("IF")) {
    FIconFit = new TkwPDFIconFit(this);
    FIconFit->Read(fit);
  }
  int32_t r = ADictionary->GetInteger("R", 0);
  FRotationAngle = TkwPDFUtils::NormalizeRotate(TkwPDFUtils::IsIntegerValid(r) ? r : 0);
  int32_t tp = ADictionary->GetInteger("TP", 0);
  FTextPosition = tp >= 0 && tp <= 6 ? static_cast<TkwPDFWidgetAnnotationTextPosition>(tp)
                                     : TkwPDFWidgetAnnotationTextPosition::wtpNoIcon;
  if (TkwPDFDocumentRepository* repository = GetRepository()) {
    auto icon = [&](const char* AKey) {
      TkwPDFBase* value = ADictionary->GetValue(AKey);
      return kwAsReference(value) ? kwGetXObject(*repository, value->Number()) : nullptr;
    };
    FNormalIcon = icon("I");
    FRolloverIcon = icon("RI");
    FAlternateIcon = icon("AX");
  }
}

TkwPDFIconFit& TkwPDFWidgetAppearanceCharacteristics::IconFit() {
  if (!FIconFit) FIconFit = new TkwPDFIconFit(this);
  return *FIconFit;
}

void TkwPDFWidgetAppearanceCharacteristics::Notify(bool ALayout) {
  if (ALayout)
    LayoutChanged();
  else
    PropertyChanged();
  if (OnChanged) OnChanged();
}

void TkwPDFWidgetAppearanceCharacteristics::SetCaption(const std::u16string& AValue) {
  if (AValue == FCaption) return;
  FCaption = AValue;
  Notify(true);
}

void TkwPDFWidgetAppearanceCharacteristics::SetBorderColor(const TkwPDFColor& AValue) {
  FBorderColor = AValue;
  Notify(true);
}

void TkwPDFWidgetAppearanceCharacteristics::SetBackgroundColor(const TkwPDFColor& AValue) {
  FBackgroundColor = AValue;
  Notify(true);
}

void TkwPDFWidgetAppearanceCharacteristics::SetRotationAngle(int32_t AValue) {
  AValue = TkwPDFUtils::NormalizeRotate(AValue);
  if (AValue == FRotationAngle) return;
  FRotationAngle = AValue;
  Notify(false);
}

void TkwPDFWidgetAppearanceCharacteristics::WriteTo(TkwPDFDictionary& ADictionary) const {
  if (!FAlternateCaption.empty()) ADictionary.AddText("AC", FAlternateCaption);
  if (!FCaption.empty()) ADictionary.AddText("CA", FCaption);
  if (!FBorderColor.IsNull()) ADictionary.AddDoubleArray("BC", FBorderColor.Components());
  if (!FBackgroundColor.IsNull()) ADictionary.AddDoubleArray("BG", FBackgroundColor.Components());
  ADictionary.AddInteger("R", FRotationAngle);
  if (!FRolloverCaption.empty()) ADictionary.AddText("RC", FRolloverCaption);
  if (FTextPosition != TkwPDFWidgetAnnotationTextPosition::wtpNoIcon)
    ADictionary.AddInteger("TP", static_cast<int32_t>(FTextPosition));
  auto icon = [&](const char* AKey, const TkwPDFObjectRef& AIcon) {
    if (AIcon && TkwPDFUtils::IsIntegerValid(AIcon->Number()) && AIcon->Number() > 0)
      ADictionary.AddReference(AKey, AIcon->Number(), 0);
  };
  icon("I", FNormalIcon);
  icon("RI", FRolloverIcon);
  icon("AX", FAlternateIcon);
  if (FIconFit) {
    TkwPDFDictionaryRef fit(new TkwPDFDictionary);
    FIconFit->WriteTo(*fit);
    ADictionary.Add("IF", fit.get());
  }
}

}  // namespace kw
