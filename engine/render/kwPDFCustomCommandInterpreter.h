#pragma once
// Executes command lists against a graphics state. It owns the state and
// its stack, the current path and pending clip, the text state, the mapping
// from page space to device space, and the drawing of forms; it paints
// nothing itself: every painting operation is a virtual hook for a device.
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "engine/content/kwPDFCommand.h"
#include "engine/render/kwPDFExportParameters.h"
#include "engine/content/kwPDFGraphicsState.h"
#include "engine/content/kwPDFTextFont.h"

namespace kw {

class TkwPDFOptionalContent;
class TkwPDFPage;
class TkwPDFPageData;

// One subpath of the current path, in user space.
struct TkwPDFSubpath {
  struct TSegment {
    bool IsBezier = false;
    TkwPointF P1, P2, P3;  // a line uses P3 only
  };
  TkwPointF Start;
  std::vector<TSegment> Segments;
  bool Closed = false;
  TkwPointF End() const { return Segments.empty() ? Start : Segments.back().P3; }
};
using TkwPDFPaths = std::vector<TkwPDFSubpath>;

class TkwPDFCustomCommandInterpreter : public IkwPDFCommandInterpreter {
public:
  TkwPDFCustomCommandInterpreter();
  ~TkwPDFCustomCommandInterpreter() override;

  // Renders one page under the page's lock.
  void Export(TkwPDFPage& APage, TkwPDFExportParameters& AParameters);
  void ExportLocked(TkwPDFPage& APage, TkwPDFExportParameters& AParameters);
  // Executes a command list with the same begin and end steps as a page
  // (the caller fills the parameters' Bounds).
  void Export(const TkwPDFCommandList& ACommands, TkwPDFExportParameters& AParameters);

  // The execution loop: stops when canceled; a command that fails with an
  // engine error is skipped and recorded as a warning.
  void ExecuteCommand(const TkwPDFCommandList& ACommands) override;
  // The same loop with another interpreter as the target of the commands
  // (cancellation and failed operators are handled here).
  void ExecuteCommandsWith(IkwPDFCommandInterpreter& AInterpreter, const TkwPDFCommandList& ACommands) override;

  // Records what was skipped or repaired while running the page, in the
  // document's warnings (nothing when running a bare command list without
  // SetWarnings). Without an object number, the form being drawn or the page
  // is named. Devices, fonts and images report through this call.
  void AddWarning(const std::string& AMessage, int32_t AObjectNumber = kwNoObjectNumber);
  // Where a bare command list's warnings go (a page's go to its document).
  void SetWarnings(TkwPDFWarnings* AWarnings) { FWarnings = AWarnings; }

  // ---- state, for devices and tests ----
  TkwPDFGraphicsState& GraphicsState() const { return *FGraphicsState; }
  TkwPDFTextState& TextState() const { return FGraphicsState->FTextState; }
  const TkwPDFTransformationMatrix& TransformMatrix() const { return FGraphicsState->FTransformMatrix; }
  // Page space to device pixels: [s 0 0 -s offset.x offset.y].
  TkwPDFTransformationMatrix DeviceTransformMatrix() const;
  const TkwPDFPaths& Paths() const { return FPaths; }
  std::optional<bool> ClipUseNonZeroWindingRule() const { return FClipUseNonZeroWindingRule; }
  size_t GraphicsStateStackDepth() const { return FGraphicsStateStack.size(); }
  TkwPointF ActualSize() const { return FActualSize; }
  TkwPointF BoundsOffset() const { return FBoundsOffset; }
  int Angle() const { return FAngle; }
  const TkwPDFRectangle& Bounds() const;
  const TkwRectF& PageClippingRect() const { return FPageClippingRect; }
  const TkwPDFTransformationMatrix& TilingTransformMatrix() const { return FTilingTransformMatrix; }
  bool IsCanceled() const { return FParameters && FParameters->IsCanceled(); }
  TkwPointF ToDevicePoint(TkwPointF APoint) const;
  // A point of the page's own coordinates (MediaBox space, before rotation) in device pixels.
  TkwPointF ToPageDevicePoint(TkwPointF APoint) const;
  // The device width and height of a user-space rectangle under AMatrix: the
  // longer of its mapped horizontal edges and of its vertical ones, each at
  // least 1; (0, 0) for a rectangle without area.
  TkwPointF GetDeviceSize(const TkwPDFTransformationMatrix& AMatrix, const TkwPDFRectangle& ARectangle) const;
  // Optional content: whether content marked with AObject (an OCG or OCMD)
  // is shown in the document's default configuration; true without a document.
  bool IsContentVisible(const TkwPDFBase* AObject) const;
  // True inside marked content that is hidden: nothing is painted, the state still changes.
  bool IsInHiddenContent() const { return FHiddenContentDepth > 0; }
  // The configuration used (a page's document sets it; null shows everything).
  void SetOptionalContent(const TkwPDFOptionalContent* AValue) { FOptionalContent = AValue; }

  // Forms nest at most this deep, whatever their cycle.
  static constexpr int kMaxFormDepth = 32;

  // ---- IkwPDFCommandInterpreter ----
  void SetLineWidth(double AValue) override { FGraphicsState->FParameters->SetLineWidth(AValue); }
  void SetLineCapStyle(int AValue) override { FGraphicsState->FParameters->FLineCapStyle = AValue; }
  void SetLineJoinStyle(int AValue) override { FGraphicsState->FParameters->FLineJoinStyle = AValue; }
  void SetMiterLimit(double AValue) override { FGraphicsState->FParameters->FMiterLimit = AValue; }
  void SetLineStyle(const TkwPDFLineStyle& AStyle) override;
  void SetRenderingIntent(TkwPDFRenderingIntent AValue) override {
    FGraphicsState->FParameters->FRenderingIntent = AValue;
  }
  void SetFlatnessTolerance(double AValue) override { FGraphicsState->FParameters->FFlatnessTolerance = AValue; }
  void SetGraphicsStateParameters(TkwPDFObject* AParameters) override;
  void SaveGraphicsState() override;
  void RestoreGraphicsState() override;
  void ModifyTransformationMatrix(const TkwPDFTransformationMatrix& AMatrix) override;

  void BeginPath(TkwPointF APoint) override;
  void AppendLineSegment(TkwPointF APoint) override;
  void AppendBezierCurve(TkwPointF AP1, TkwPointF AP2, TkwPointF AP3) override;
  void AppendBezierCurveFromCurrentPoint(TkwPointF AP2, TkwPointF AP3) override;
  void ClosePath() override;
  void AppendRectangle(double AX, double AY, double AWidth, double AHeight) override;
  void StrokePath() override;
  void FillPath(bool AUseNonzeroWindingRule) override;
  void EndPath() override;
  void ModifyClippingPath(bool AUseNonzeroWindingRule) override { FClipUseNonZeroWindingRule = AUseNonzeroWindingRule; }

  void BeginText() override { SetTextMatrix(TkwPDFTransformationMatrix::Create()); }
  void EndText() override { DoEndText(); }
  void SetCharacterSpacing(double AValue) override { TextState().FCharacterSpacing = AValue; }
  void SetWordSpacing(double AValue) override { TextState().FWordSpacing = AValue; }
  void SetTextHorizontalScaling(double AValue) override { TextState().FHorizontalScaling = AValue; }
  void SetTextLeading(double AValue) override { TextState().FLeading = AValue; }
  void SetTextFont(TkwPDFObject* AFont, double AFontSize) override;
  void SetTextRenderingMode(int AMode) override {
    TextState().FRenderingMode = static_cast<TkwPDFTextRenderingMode>(AMode);
  }
  void SetTextRise(double AValue) override { TextState().FRise = AValue; }
  void StartTextLineWithOffsets(double ATx, double ATy) override;
  void SetTextMatrix(const TkwPDFTransformationMatrix& AMatrix) override;
  void StartTextLine() override { StartTextLineWithOffsets(0, -TextState().FLeading); }
  void ShowText(const TkwBytes& AText, const std::vector<double>* AAdjustments) override;

  void SetColorSpaceForStrokingOperations(TkwPDFCustomColorSpace* ASpace) override;
  void SetColorSpaceForNonStrokingOperations(TkwPDFCustomColorSpace* ASpace) override;
  void SetColorForStrokingOperations(const TkwPDFColor& AColor) override;
  void SetColorForNonStrokingOperations(const TkwPDFColor& AColor) override;

  void DrawShading(TkwPDFObject* AShading) override {
    if (!IsInHiddenContent()) DoDrawShading(AShading);
  }
  void DrawForm(TkwPDFXForm* AForm) override;
  void DrawImage(TkwPDFObject* AImage) override;
  void DrawInlineImage(const TkwPDFPaintImageCommand& ACommand) override {
    if (!IsInHiddenContent()) DoDrawInlineImage(ACommand);
  }
  void ExecuteMarkedContent(const TkwPDFMarkedContentCommand& ACommand) override;

protected:
  // ---- hooks for devices ----
  virtual TkwPDFCommandList* GetPageCommands(TkwPDFPageData& APageData);
  virtual void BeforeRestoreGraphicsState(TkwPDFGraphicsState& /*AState*/) {}
  // gs: the ExtGState's assigned keys onto the current state (a device adds
  // its soft-mask or blend set-up here).
  virtual void ApplyGraphicsStateParameters(TkwPDFObject* AParameters);
  virtual bool IsTextVisible() const { return TextState().FRenderingMode != TkwPDFTextRenderingMode::trmInvisible; }
  virtual TkwPointF GetBoundsOffset() const { return {0, 0}; }
  virtual size_t GetGraphicsStateStackLock() const { return FGraphicsStateStackLock; }
  virtual void AfterExecuteCommands() {}
  virtual void ApplyClip(bool /*AUseNonzeroWindingRule*/) {}
  virtual void ExportContent(const TkwPDFCommandList* ACommands);
  virtual void DoFillPath(bool /*AUseNonzeroWindingRule*/) {}
  virtual void DoStrokePath() {}
  // Whether the page's annotations are drawn after its content.
  virtual bool ShouldDrawAnnotations() const { return true; }
  virtual void DoDrawString(const TkwPDFStringData& /*AString*/) {}
  virtual void DoDrawImage(TkwPDFObject* /*AImage*/) {}
  virtual void DoDrawInlineImage(const TkwPDFPaintImageCommand& /*ACommand*/) {}
  virtual void DoDrawShading(TkwPDFObject* /*AShading*/) {}
  virtual void DoEndText() {}
  virtual void BeginExport();
  virtual void EndExport() {}
  virtual void InitializeTransformMatrix();
  virtual void MultiplyTransformMatrix(const TkwPDFTransformationMatrix& AMatrix);
  virtual void ApplyGraphicsStateParameters(const TkwPDFGraphicsStateParameters& AParameters) {
    FGraphicsState->ApplyParameters(AParameters, false);
  }
  // Clears the path and clips to the rectangle.
  void ClipToRectangle(const TkwPDFRectangle& ARect);
  // True while the CTM cannot map anything onto the device (singular).
  bool IsDegenerate() const;
  // Draws the appearance of every visible annotation of the page being
  // exported, after its content, each from the initial page state.
  void DrawAnnotations();
  // A form drawn with Do paints nothing: hidden content, or its own OC is off.
  bool IsFormHidden(const TkwPDFXForm* AForm) const;

  TkwPDFExportParameters* FParameters = nullptr;
  std::unique_ptr<TkwPDFGraphicsState> FGraphicsState;
  std::vector<std::unique_ptr<TkwPDFGraphicsState>> FGraphicsStateStack;
  size_t FGraphicsStateStackLock = 0;
  TkwPDFPaths FPaths;
  std::optional<bool> FClipUseNonZeroWindingRule;
  int FAngle = 0;
  TkwPointF FActualSize{0, 0};
  TkwPointF FBoundsOffset{0, 0};
  TkwRectF FPageClippingRect;
  std::vector<TkwPointF> FTransformedBoundingBox;
  TkwPDFTransformationMatrix FInitialTransformMatrix = TkwPDFTransformationMatrix::Create();
  TkwPDFTransformationMatrix FTilingTransformMatrix = TkwPDFTransformationMatrix::Create();
  std::vector<TkwPDFTransformationMatrix> FTilingTransformMatrixStack;
  int32_t FCurrentFormNumber = kwInvalidValue;
  std::vector<const TkwPDFXForm*> FFormPath;  // forms being drawn, outermost first
  bool FIsAnnotationDrawing = false;
  TkwPDFPageData* FPageData = nullptr;  // the page being exported, for its annotations
  TkwPDFWarnings* FWarnings = nullptr;
  int32_t FPageNumber = kwInvalidValue;
  const TkwPDFOptionalContent* FOptionalContent = nullptr;
  int FHiddenContentDepth = 0;
};

}  // namespace kw
