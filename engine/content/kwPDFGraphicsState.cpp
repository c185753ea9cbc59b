#include "engine/content/kwPDFGraphicsState.h"

#include <mutex>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFObjectFactory.h"
#include "engine/content/kwPDFDeviceColorSpace.h"
#include "engine/content/kwPDFXForm.h"

namespace kw {
namespace {

const char* kBlendModes[] = {"Normal",    "Compatible", "Multiply",   "Screen",     "Overlay", "Darken",
                             "Lighten",   "ColorDodge", "ColorBurn",  "HardLight",  "SoftLight", "Difference",
                             "Exclusion", "Hue",        "Saturation", "Color",      "Luminosity"};

}  // namespace

bool TkwPDFBlendModeDictionary::TryGetValue(const std::string& AName, TkwPDFBlendMode& AMode) {
  for (int i = 0; i < 17; ++i)
    if (AName == kBlendModes[i]) {
      AMode = static_cast<TkwPDFBlendMode>(i);
      return true;
    }
  return false;
}

TkwPDFBlendMode TkwPDFBlendModeDictionary::ToValue(const std::string& AName) {
  TkwPDFBlendMode mode = TkwPDFBlendMode::bmNormal;
  TryGetValue(AName, mode);
  return mode;
}

std::string TkwPDFBlendModeDictionary::ToString(TkwPDFBlendMode AMode) { return kBlendModes[static_cast<int>(AMode)]; }

void TkwPDFTextState::Assign(const TkwPDFTextState& O) {
  FCharacterSpacing = O.FCharacterSpacing;
  FWordSpacing = O.FWordSpacing;
  FHorizontalScaling = O.FHorizontalScaling;
  FLeading = O.FLeading;
  FFont = O.FFont;
  FFontSize = O.FFontSize;
  FRise = O.FRise;
  FRenderingMode = O.FRenderingMode;
  FKnockout = O.FKnockout;
}

// ---- parameter sets --------------------------------------------------------------

TkwPDFGraphicsStateParameters::TkwPDFGraphicsStateParameters(TkwPDFObject* AParent)
    : TkwPDFObject(AParent), FSoftMask(new TkwPDFEmptySoftMask()) {}

void TkwPDFGraphicsStateParameters::DoRead(TkwPDFDictionary* D) {
  if (!D) return;
  auto assign = [this](TAssignedValue v) { FAssignedValues |= uint16_t(1u << v); };
  auto number = [&](const char* key, double& field, TAssignedValue v) {
    if (!D->Contains(key)) return;
    field = D->GetDouble(key, kwInvalidValue);
    assign(v);
  };
  number("FL", FFlatnessTolerance, gspFlatnessTolerance);
  number("SM", FSmoothnessTolerance, gspSmoothnessTolerance);
  number("CA", FStrokingColorAlpha, gspStrokingColorAlpha);
  number("ca", FNonStrokingColorAlpha, gspNonStrokingColorAlpha);
  number("LW", FLineWidth, gspLineWidth);
  number("ML", FMiterLimit, gspMiterLimit);
  if (D->Contains("LC")) {
    FLineCapStyle = D->GetInteger("LC", 0);
    assign(gspLineCapStyle);
  }
  if (D->Contains("LJ")) {
    FLineJoinStyle = D->GetInteger("LJ", 0);
    assign(gspLineJoinStyle);
  }
  if (D->Contains("D")) {
    FLineStyle.reset();
    TkwPDFArray* d = D->GetArray("D");
    if (d && d->Count() == 2) {
      TkwPDFDocumentRepository* repository = GetRepository();
      auto* dashes = kwAsArray(repository ? repository->ResolveReference(d->GetElement(0)) : d->GetElement(0));
      auto style = std::make_shared<TkwPDFLineStyle>();
      if (dashes) style->FPattern = TkwPDFUtils::ArrayToDoubleArray(dashes);
      style->FPhase = TkwPDFUtils::ConvertToDouble(d->GetElement(1));
      if (!TkwPDFUtils::IsDoubleValid(style->FPhase)) style->FPhase = 0;
      FLineStyle = style;
    }
    assign(gspLineStyle);
  }
  if (D->Contains("TK")) {
    FTextKnockout = D->GetBoolean("TK", true);
    assign(gspTextKnockout);
  }
  if (D->Contains("BM")) {
    TkwPDFBase* bm = D->GetObject("BM");
    if (auto* a = kwAsArray(bm); a && a->Count() > 0) bm = a->GetElement(0);  // the first of a list
    auto* name = kwAsName(bm);
    FBlendMode = name ? TkwPDFBlendModeDictionary::ToValue(name->Value()) : TkwPDFBlendMode::bmNormal;
    assign(gspBlendMode);
  }
  if (D->Contains("SMask")) {
    FSoftMaskValue = D->GetValue("SMask");
    if (TkwPDFDocumentRepository* repository = GetRepository())
      FSoftMask = TkwPDFCustomSoftMask::Create(*repository, this, D->GetValue("SMask"));
    assign(gspSoftMask);
  }
}

void TkwPDFGraphicsStateParameters::WriteTo(TkwPDFDictionary& D) const {
  if (IsAssigned(gspLineCapStyle)) D.AddInteger("LC", FLineCapStyle);
  if (IsAssigned(gspLineJoinStyle)) D.AddInteger("LJ", FLineJoinStyle);
  if (IsAssigned(gspLineStyle)) {
    TkwPDFRef<TkwPDFArray> dash(new TkwPDFArray()), pattern(new TkwPDFArray());
    if (FLineStyle)
      for (double d : FLineStyle->FPattern) pattern->AddDouble(d);
    dash->Add(pattern.get());
    dash->AddDouble(FLineStyle ? FLineStyle->FPhase : 0);
    D.Add("D", dash.get());
  }
  if (IsAssigned(gspLineWidth)) D.AddDouble("LW", FLineWidth);
  if (IsAssigned(gspFlatnessTolerance)) D.AddDouble("FL", FFlatnessTolerance);
  if (IsAssigned(gspSmoothnessTolerance)) D.AddDouble("SM", FSmoothnessTolerance);
  if (IsAssigned(gspStrokingColorAlpha)) D.AddDouble("CA", FStrokingColorAlpha);
  if (IsAssigned(gspNonStrokingColorAlpha)) D.AddDouble("ca", FNonStrokingColorAlpha);
  if (IsAssigned(gspMiterLimit)) D.AddDouble("ML", FMiterLimit);
  if (IsAssigned(gspTextKnockout)) D.AddBoolean("TK", FTextKnockout);
  if (IsAssigned(gspBlendMode)) D.AddName("BM", TkwPDFBlendModeDictionary::ToString(FBlendMode));
  if (IsAssigned(gspSoftMask)) {
    if (FSoftMaskValue) D.Add("SMask", FSoftMaskValue.get());
    else D.AddName("SMask", "None");
  }
}

void TkwPDFGraphicsStateParameters::Assign(const TkwPDFGraphicsStateParameters& S, bool ACheck) {
  auto take = [&](TAssignedValue v) { return !ACheck || S.IsAssigned(v); };
  if (take(gspLineCapStyle)) FLineCapStyle = S.FLineCapStyle;
  if (take(gspLineJoinStyle)) FLineJoinStyle = S.FLineJoinStyle;
  if (take(gspLineStyle)) FLineStyle = S.FLineStyle;
  if (take(gspLineWidth)) FLineWidth = S.FLineWidth;
  if (take(gspMiterLimit)) FMiterLimit = S.FMiterLimit;
  if (take(gspNonStrokingColorAlpha)) FNonStrokingColorAlpha = S.FNonStrokingColorAlpha;
  if (take(gspStrokingColorAlpha)) FStrokingColorAlpha = S.FStrokingColorAlpha;
  if (take(gspRenderingIntent)) FRenderingIntent = S.FRenderingIntent;
  if (take(gspSmoothnessTolerance)) FSmoothnessTolerance = S.FSmoothnessTolerance;
  if (take(gspTextKnockout)) FTextKnockout = S.FTextKnockout;
  if (take(gspBlendMode)) FBlendMode = S.FBlendMode;
  FIsSoftMaskChanged = false;
  if (take(gspSoftMask)) {
    FIsSoftMaskChanged = !ACheck || !FSoftMask || !FSoftMask->IsSame(S.FSoftMask.get());
    if (FIsSoftMaskChanged) FSoftMask = S.FSoftMask;
  }
}

bool TkwPDFGraphicsStateParameters::Equals(const TkwPDFGraphicsStateParameters& O) const {
  return FBlendMode == O.FBlendMode && FFlatnessTolerance == O.FFlatnessTolerance && FFontSize == O.FFontSize &&
         FLineCapStyle == O.FLineCapStyle && FLineJoinStyle == O.FLineJoinStyle && FLineWidth == O.FLineWidth &&
         FMiterLimit == O.FMiterLimit && FNonStrokingColorAlpha == O.FNonStrokingColorAlpha &&
         FStrokingColorAlpha == O.FStrokingColorAlpha && FRenderingIntent == O.FRenderingIntent &&
         FSmoothnessTolerance == O.FSmoothnessTolerance && FTextKnockout == O.FTextKnockout;
}

// ---- graphics state ----------------------------------------------------------------

TkwPDFGraphicsState::TkwPDFGraphicsState()
    : FParameters(new TkwPDFGraphicsStateParameters()),
      FStrokingColorSpace(new TkwPDFGrayDeviceColorSpace()),
      FNonStrokingColorSpace(new TkwPDFGrayDeviceColorSpace()) {}

void TkwPDFGraphicsState::Assign(const TkwPDFGraphicsState& O) {
  FParameters = new TkwPDFGraphicsStateParameters();
  FParameters->Assign(*O.FParameters, false);
  FParameters->FFlatnessTolerance = O.FParameters->FFlatnessTolerance;
  FParameters->FFont = O.FParameters->FFont;
  FParameters->FFontSize = O.FParameters->FFontSize;
  FSoftMaskTransformMatrix = O.FSoftMaskTransformMatrix;
  FStrokingColorSpace = O.FStrokingColorSpace;
  FNonStrokingColorSpace = O.FNonStrokingColorSpace;
  FStrokingColor = O.FStrokingColor;
  FNonStrokingColor = O.FNonStrokingColor;
  FTextState.Assign(O.FTextState);
  FTransformMatrix = O.FTransformMatrix;
}

std::unique_ptr<TkwPDFGraphicsState> TkwPDFGraphicsState::Clone() const {
  auto clone = std::make_unique<TkwPDFGraphicsState>();
  clone->Assign(*this);
  return clone;
}

void TkwPDFGraphicsState::ApplyParameters(const TkwPDFGraphicsStateParameters& P, bool AClone) {
  FParameters->Assign(P, !AClone);
  if (FParameters->FIsSoftMaskChanged) FSoftMaskTransformMatrix = FTransformMatrix;
  if (P.FFont) {
    FTextState.FFont = P.FFont;
    FTextState.FFontSize = P.FFontSize;
  }
}

void TkwPDFGraphicsState::Reset() {
  FTransformMatrix = TkwPDFTransformationMatrix::Create();
  FParameters = new TkwPDFGraphicsStateParameters();
  FTextState = TkwPDFTextState();
}

void kwRegisterGraphicsStateClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TkwPDFObjectFactory::RegisterClass(
        "ExtGState", [](TkwPDFDocumentRepository&, TkwPDFObject* AParent, const TkwPDFDeferredObjectInfo& AInfo,
                        TkwPDFDictionary* ADictionary) -> TkwPDFObjectRef {
          TkwPDFDictionary* dict = ADictionary ? ADictionary->GetDictionary(AInfo.Name) : nullptr;
          if (!dict) return nullptr;
          TkwPDFRef<TkwPDFGraphicsStateParameters> parameters(new TkwPDFGraphicsStateParameters(AParent));
          parameters->Read(dict);
          return TkwPDFObjectRef(parameters.get());
        });
  });
}

}  // namespace kw
