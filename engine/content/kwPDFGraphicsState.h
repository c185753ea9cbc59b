#pragma once
// The graphics state: the CTM, the parameter set (line style, alphas,
// blend mode, soft mask, font), the text state and the current colours.
#include <memory>
#include <string>

#include "engine/model/kwPDFObject.h"
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFCommandInterpreterInterface.h"

namespace kw {

enum class TkwPDFLineCapStyle { lcsButt, lcsRound, lcsProjectingSquare };
enum class TkwPDFLineJoinStyle { ljsMiter, ljsRound, ljsBevel };
enum class TkwPDFTextRenderingMode {
  trmFill, trdStroke, trmFillAndStroke, trmInvisible, trmFillAndClip, trmStrokeAndClip, trmFillStrokeAndClip, trmClip
};
enum class TkwPDFBlendMode {
  bmNormal, bmCompatible, bmMultiply, bmScreen, bmOverlay, bmDarken, bmLighten, bmColorDodge, bmColorBurn,
  bmHardLight, bmSoftLight, bmDifference, bmExclusion, bmHue, bmSaturation, bmColor, bmLuminosity
};

class TkwPDFBlendModeDictionary {
public:
  static TkwPDFBlendMode ToValue(const std::string& AName);
  static std::string ToString(TkwPDFBlendMode AMode);
  static bool TryGetValue(const std::string& AName, TkwPDFBlendMode& AMode);
};

class TkwPDFCustomSoftMask;
using TkwPDFSoftMaskRef = TkwPDFRef<TkwPDFCustomSoftMask>;

class TkwPDFTextState {
public:
  double FCharacterSpacing = 0, FWordSpacing = 0, FHorizontalScaling = 100, FLeading = 0;
  TkwPDFObjectRef FFont;
  double FFontSize = 0, FRise = 0;
  TkwPDFTextRenderingMode FRenderingMode = TkwPDFTextRenderingMode::trmFill;
  bool FKnockout = false;
  TkwPDFTransformationMatrix FTextMatrix = TkwPDFTransformationMatrix::Create();
  TkwPDFTransformationMatrix FTextLineMatrix = TkwPDFTransformationMatrix::Create();

  double AbsoluteFontSize() const { return std::abs(FFontSize); }
  double FontSizeFactor() const { return std::abs(FFontSize) / 1000.0; }
  TkwPDFTransformationMatrix TextSpaceMatrix() const {
    return {float(FFontSize * FHorizontalScaling / 100), 0, 0, float(FFontSize), 0, float(FRise)};
  }
  // Copies everything except the three matrices.
  void Assign(const TkwPDFTextState& AOther);
};

// An ExtGState resource, and the parameter part of every graphics state.
class TkwPDFGraphicsStateParameters : public TkwPDFObject {
public:
  enum TAssignedValue {
    gspFlatnessTolerance, gspFont, gspFontSize, gspLineCapStyle, gspLineJoinStyle, gspLineStyle, gspLineWidth,
    gspMiterLimit, gspNonStrokingColorAlpha, gspRenderingIntent, gspSoftMask, gspSmoothnessTolerance,
    gspStrokingColorAlpha, gspTextKnockout, gspBlendMode
  };
  explicit TkwPDFGraphicsStateParameters(TkwPDFObject* AParent = nullptr);
  std::string GetTypeName() const override { return "ExtGState"; }

  bool IsAssigned(TAssignedValue AValue) const { return FAssignedValues & (1u << AValue); }
  void Assign(const TkwPDFGraphicsStateParameters& ASource, bool ACheckAssignedValues);
  bool Equals(const TkwPDFGraphicsStateParameters& AOther) const;
  // Writes exactly the assigned keys into ADictionary (an ExtGState).
  void WriteTo(TkwPDFDictionary& ADictionary) const;
  void SetLineWidth(double AValue) {
    FLineWidth = AValue;
    FAssignedValues |= 1u << gspLineWidth;
  }

  double FFlatnessTolerance = 1.0;
  TkwPDFObjectRef FFont;
  double FFontSize = 0;
  int FLineCapStyle = 0;   // TkwPDFLineCapStyle ordinal, kept as read
  int FLineJoinStyle = 0;  // TkwPDFLineJoinStyle ordinal, kept as read
  std::shared_ptr<const TkwPDFLineStyle> FLineStyle;  // null: solid
  double FLineWidth = 1.0;
  double FMiterLimit = 10.0;
  double FNonStrokingColorAlpha = 1.0;
  TkwPDFRenderingIntent FRenderingIntent = TkwPDFRenderingIntent::Relative;
  TkwPDFSoftMaskRef FSoftMask;
  double FSmoothnessTolerance = 0;
  double FStrokingColorAlpha = 1.0;
  bool FTextKnockout = true;
  TkwPDFBlendMode FBlendMode = TkwPDFBlendMode::bmNormal;
  uint16_t FAssignedValues = 0;
  bool FIsSoftMaskChanged = false;
  TkwPDFBaseRef FSoftMaskValue;  // the SMask entry as read, written back unchanged

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
};
using TkwPDFGraphicsStateParametersRef = TkwPDFRef<TkwPDFGraphicsStateParameters>;

class TkwPDFGraphicsState {
public:
  TkwPDFGraphicsState();
  std::unique_ptr<TkwPDFGraphicsState> Clone() const;
  void Assign(const TkwPDFGraphicsState& AOther);
  // Applies a parameter set (only its assigned keys unless AClone).
  void ApplyParameters(const TkwPDFGraphicsStateParameters& AParameters, bool AClone);
  void Reset();

  TkwPDFTransformationMatrix FTransformMatrix = TkwPDFTransformationMatrix::Create();
  TkwPDFTransformationMatrix FSoftMaskTransformMatrix;  // null until a soft mask is set
  TkwPDFGraphicsStateParametersRef FParameters;
  TkwPDFTextState FTextState;
  TkwPDFColorSpaceRef FStrokingColorSpace, FNonStrokingColorSpace;
  TkwPDFColor FStrokingColor{std::vector<double>{0}}, FNonStrokingColor{std::vector<double>{0}};
};

// Registers the ExtGState resource class with the model.
void kwRegisterGraphicsStateClasses();

}  // namespace kw
