#pragma once
// A widget's appearance characteristics ("MK"): captions, border and
// background colours, rotation, icons and how an icon fits ("IF").
#include <functional>

#include "engine/content/kwPDFColor.h"
#include "engine/model/kwPDFObject.h"

namespace kw {

enum class TkwPDFIconScalingCircumstances {
  iscAlways,
  iscBiggerThanAnnotationRectangle,
  iscSmallerThanAnnotationRectangle,
  iscNever
};
enum class TkwPDFIconScalingType { istProportional, istAnamorphic };

struct TkwPDFIconFitParameters {
  bool FitToAnnotationBounds = false;
  float HorizontalPosition = 0.5f;
  TkwPDFIconScalingCircumstances ScalingCircumstances = TkwPDFIconScalingCircumstances::iscAlways;
  TkwPDFIconScalingType ScalingType = TkwPDFIconScalingType::istProportional;
  float VerticalPosition = 0.5f;
};

class TkwPDFIconFit : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "IconFit"; }
  TkwPDFIconScalingCircumstances ScalingCircumstances() const { return FParameters.ScalingCircumstances; }
  TkwPDFIconScalingType ScalingType() const { return FParameters.ScalingType; }
  bool FitToAnnotationBounds() const { return FParameters.FitToAnnotationBounds; }
  float HorizontalPosition() const { return FParameters.HorizontalPosition; }
  float VerticalPosition() const { return FParameters.VerticalPosition; }
  const TkwPDFIconFitParameters& Parameters() const { return FParameters; }
  // Takes every parameter in one update; reports a change when one differs.
  void AssignParameters(const TkwPDFIconFitParameters& AParameters);
  void WriteTo(TkwPDFDictionary& ADictionary) const;

protected:
  // A position outside 0…1 aborts (EkwPDFAbortException).
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  TkwPDFIconFitParameters FParameters;
};

enum class TkwPDFWidgetAnnotationTextPosition {
  wtpNoIcon,
  wtpNoCaption,
  wtpCaptionBelowTheIcon,
  wtpCaptionAboveTheIcon,
  wtpCaptionToTheRightOfTheIcon,
  wtpCaptionToTheLeftOfTheIcon,
  wtpCaptionOverlaidDirectlyOnTheIcon
};

class TkwPDFWidgetAppearanceCharacteristics : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "MK"; }
  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(const std::u16string& AValue);
  const std::u16string& AlternateCaption() const { return FAlternateCaption; }
  const std::u16string& RolloverCaption() const { return FRolloverCaption; }
  const TkwPDFColor& BorderColor() const { return FBorderColor; }
  void SetBorderColor(const TkwPDFColor& AValue);
  const TkwPDFColor& BackgroundColor() const { return FBackgroundColor; }
  void SetBackgroundColor(const TkwPDFColor& AValue);
  int32_t RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(int32_t AValue);
  TkwPDFWidgetAnnotationTextPosition TextPosition() const { return FTextPosition; }
  // Made on first access when "IF" was absent.
  TkwPDFIconFit& IconFit();
  bool HasIconFit() const { return FIconFit != nullptr; }
  // Forms or images (nullptr when absent).
  TkwPDFObject* NormalIcon() const { return FNormalIcon.get(); }
  TkwPDFObject* RolloverIcon() const { return FRolloverIcon.get(); }
  TkwPDFObject* AlternateIcon() const { return FAlternateIcon.get(); }
  void WriteTo(TkwPDFDictionary& ADictionary) const;
  // Told of every change (the widget passes it on to its field).
  std::function<void()> OnChanged;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  void Notify(bool ALayout);
  std::u16string FCaption, FAlternateCaption, FRolloverCaption;
  TkwPDFColor FBorderColor, FBackgroundColor;
  TkwPDFRef<TkwPDFIconFit> FIconFit;
  int32_t FRotationAngle = 0;
  TkwPDFWidgetAnnotationTextPosition FTextPosition = TkwPDFWidgetAnnotationTextPosition::wtpNoIcon;
  TkwPDFObjectRef FNormalIcon, FRolloverIcon, FAlternateIcon;
};

// A colour array of 1, 3 or 4 numbers; any other length gives the unset colour.
TkwPDFColor kwAnnotationColorFromArray(TkwPDFDictionary* ADictionary, std::string_view AKey);
// The form or image XObject of an object number, made once per number.
TkwPDFObjectRef kwGetXObject(TkwPDFDocumentRepository& ARepository, int32_t ANumber);

}  // namespace kw
