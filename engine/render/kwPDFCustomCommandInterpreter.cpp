/*
 * Drives the rendering of a page, or of a bare command list, by walking its commands and keeping
 * the PDF graphics, path and text state. The actual output is left to DoStrokePath, DoFillPath,
 * DoDrawString, DoDrawImage and ApplyClip. Export locks the page and installs parameters, warnings
 * and optional content. BeginExport then derives the page-to-device mapping and the initial CTM.
 * ExportContent runs the page content on a locked, saved state and then draws the annotations.
 * Commands arrive through ExecuteCommandsWith, which carries on after a failing operator. Hidden
 * content is tracked by a depth counter, and nested forms by FFormPath plus a stack lock that
 * bounds Q.
 */
#include "engine/render/kwPDFCustomCommandInterpreter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/annotations/kwPDFAnnotation.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFOptionalContent.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/model/kwPDFPage.h"
#include "engine/content/kwPDFXForm.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {
namespace {

using TMatrix = TkwPDFTransformationMatrix;

// Checks all six entries, translation included, for NaN or infinity.
bool IsFinite(const TMatrix& M) {
  for (int i = 0; i < 6; ++i)
    if (!std::isfinite(M[i])) return false;
  return true;
}

// Matrices beyond this scale are nonsense from broken files.
constexpr float kMaxMatrixElement = 1e9f;

}  // namespace

// FGraphicsState is never null after construction; RestoreGraphicsState only ever replaces it with
// a saved state.
TkwPDFCustomCommandInterpreter::TkwPDFCustomCommandInterpreter() : FGraphicsState(std::make_unique<TkwPDFGraphicsState>()) {}

TkwPDFCustomCommandInterpreter::~TkwPDFCustomCommandInterpreter() = default;

// Without export parameters a static default rectangle is returned, so callers always get a valid
// reference.
const TkwPDFRectangle& TkwPDFCustomCommandInterpreter::Bounds() const {
  static const TkwPDFRectangle kEmpty;
  return FParameters ? FParameters->Bounds : kEmpty;
}

// Maps page space to device space by scaling with ScaleFactor, flipping y and shifting by
// FBoundsOffset. With s = 2 and offset (0, 1584), page point (10, 100) lands on (20, 1384).
// ToDevicePoint computes the same mapping without building a matrix.
TMatrix TkwPDFCustomCommandInterpreter::DeviceTransformMatrix() const {
  float s = FParameters ? static_cast<float>(FParameters->ScaleFactor) : 1.0f;
  return {s, 0, 0, -s, FBoundsOffset.X, FBoundsOffset.Y};
}

TkwPointF TkwPDFCustomCommandInterpreter::ToDevicePoint(TkwPointF P) const {
  float s = FParameters ? static_cast<float>(FParameters->ScaleFactor) : 1.0f;
  return {s * P.X + FBoundsOffset.X, FBoundsOffset.Y - s * P.Y};
}

// Goes through FInitialTransformMatrix, the page's starting CTM from BeginExport, so any cm
// applied since is ignored.
TkwPointF TkwPDFCustomCommandInterpreter::ToPageDevicePoint(TkwPointF P) const {
  return ToDevicePoint(FInitialTransformMatrix.Transform(P));
}

// Measures both pairs of opposite edges after the full transform and keeps the longer of each, so
// a skewed rectangle still gets a size. A non-empty result is at least 1 x 1. A zero-width or
// zero-height rectangle, or a non-finite length, gives 0 x 0.
TkwPointF TkwPDFCustomCommandInterpreter::GetDeviceSize(const TMatrix& AMatrix, const TkwPDFRectangle& R) const {
  if (R.Width() == 0 || R.Height() == 0) return {0, 0};
  TMatrix m = TMatrix::Multiply(AMatrix, DeviceTransformMatrix());
  TkwPointF a = m.Transform(TkwPointF{R.FLeft, R.FBottom}), b = m.Transform(TkwPointF{R.FRight, R.FBottom});
  TkwPointF c = m.Transform(TkwPointF{R.FRight, R.FTop}), d = m.Transform(TkwPointF{R.FLeft, R.FTop});
  auto length = [](TkwPointF P, TkwPointF Q) { return std::hypot(double(Q.X - P.X), double(Q.Y - P.Y)); };
  double width = std::max(length(a, b), length(d, c)), height = std::max(length(a, d), length(b, c));
  if (!std::isfinite(width) || !std::isfinite(height)) return {0, 0};
  return {float(std::max(1.0, width)), float(std::max(1.0, height))};
}

// A null object, or no optional-content configuration, counts as visible.
bool TkwPDFCustomCommandInterpreter::IsContentVisible(const TkwPDFBase* AObject) const {
  return !AObject || !FOptionalContent || FOptionalContent->IsVisible(AObject);
}

// Inside hidden marked content every form is hidden; otherwise only the form's own
// optional-content entry decides.
bool TkwPDFCustomCommandInterpreter::IsFormHidden(const TkwPDFXForm* AForm) const {
  return IsInHiddenContent() || (AForm && !IsContentVisible(AForm->OptionalContent()));
}

// Only an OC tag can hide content. The depth counter lets hidden sections nest, and the guard
// undoes the increment even if the nested commands throw.
void TkwPDFCustomCommandInterpreter::ExecuteMarkedContent(const TkwPDFMarkedContentCommand& ACommand) {
  bool hidden = ACommand.Tag() == "OC" && !IsContentVisible(ACommand.PropertyList());
  if (hidden) ++FHiddenContentDepth;
  TkwScopeGuard done([&] {
    if (hidden) --FHiddenContentDepth;
  });
  ExecuteCommand(ACommand.Commands());
}

// Hidden marked content is checked first; then an image stream whose OC entry is off is skipped.
// Non-image objects and images without a stream dictionary go straight to DoDrawImage.
void TkwPDFCustomCommandInterpreter::DrawImage(TkwPDFObject* AImage) {
  if (IsInHiddenContent()) return;
  if (auto* image = dynamic_cast<TkwPDFDocumentImage*>(AImage))
    if (TkwPDFDictionary* d = image->StreamDictionary())
      if (!IsContentVisible(d->GetObject("OC"))) return;
  DoDrawImage(AImage);
}

// A singular CTM collapses everything onto a line or a point, so StrokePath, FillPath and ShowText
// draw nothing while it holds.
bool TkwPDFCustomCommandInterpreter::IsDegenerate() const {
  const TMatrix& m = FGraphicsState->FTransformMatrix;
  return m.Determinant() == 0;
}

// ---- exporting ---------------------------------------------------------------------

void TkwPDFCustomCommandInterpreter::AddWarning(const std::string& AMessage, int32_t AObjectNumber) {
  // With no warning sink the message is dropped.
  if (!FWarnings) return;
  // An unspecified object number falls back to the form being drawn, then to the page. A result
  // that is still invalid is recorded as kwNoObjectNumber.
  if (AObjectNumber == kwNoObjectNumber)
    AObjectNumber = TkwPDFUtils::IsIntegerValid(FCurrentFormNumber) ? FCurrentFormNumber : FPageNumber;
  FWarnings->Add(AMessage, TkwPDFUtils::IsIntegerValid(AObjectNumber) ? AObjectNumber : kwNoObjectNumber);
}

void TkwPDFCustomCommandInterpreter::Export(TkwPDFPage& APage, TkwPDFExportParameters& AParameters) {
  // The whole export runs under the page's lock through RunLocked.
  APage.RunLocked([&] { ExportLocked(APage, AParameters); });
}

void TkwPDFCustomCommandInterpreter::ExportLocked(TkwPDFPage& APage, TkwPDFExportParameters& AParameters) {
  AParameters.Bounds = APage.Bounds();
  FAngle = APage.CalculateRotationAngle(AParameters.Angle);
  // Cancellation is checked before and after fetching the page data. A cancelled export therefore
  // returns having changed only AParameters.Bounds and FAngle.
  if (AParameters.IsCanceled()) return;
  TkwPDFPageData* data = APage.Data();
  if (!data || AParameters.IsCanceled()) return;
  FParameters = &AParameters;
  // The previous warning sink and optional-content configuration are kept so that the guard can
  // put them back. Without a repository the previous ones stay in use for this page.
  TkwPDFWarnings* savedWarnings = FWarnings;
  const TkwPDFOptionalContent* savedOptionalContent = FOptionalContent;
  if (TkwPDFDocumentRepository* repository = APage.GetRepository()) {
    FWarnings = &repository->Warnings();
    FOptionalContent = &TkwPDFOptionalContent::ForRepository(*repository);
  }
  FPageNumber = APage.Number();
  FPageData = data;
  // BeginExport runs before the guard exists. From then on, every exit, including an exception
  // from ExportContent, calls EndExport and clears the page fields.
  BeginExport();
  TkwScopeGuard done([&] {
    EndExport();
    FParameters = nullptr;
    FWarnings = savedWarnings;
    FOptionalContent = savedOptionalContent;
    FPageNumber = kwInvalidValue;
    FPageData = nullptr;
  });
  ExportContent(GetPageCommands(*data));
}

void TkwPDFCustomCommandInterpreter::Export(const TkwPDFCommandList& ACommands, TkwPDFExportParameters& AParameters) {
  FParameters = &AParameters;
  // A bare list has no page, so the angle comes straight from the parameters: converted to
  // degrees, negated and normalised.
  FAngle = TkwPDFUtils::NormalizeRotate(-kwRotationAngleToDegrees(AParameters.Angle));
  BeginExport();
  TkwScopeGuard done([&] {
    EndExport();
    FParameters = nullptr;
  });
  // With no page data set, ExportContent only runs the list, and no annotations are drawn.
  ExportContent(&ACommands);
}

TkwPDFCommandList* TkwPDFCustomCommandInterpreter::GetPageCommands(TkwPDFPageData& APageData) {
  return APageData.Commands();
}

void TkwPDFCustomCommandInterpreter::ExportContent(const TkwPDFCommandList* ACommands) {
  // Without page data there is no stack lock and no annotation pass.
  if (!FPageData) {
    if (ACommands) ExecuteCommand(*ACommands);
    return;
  }
  // The page's content runs on a saved state that its own Q cannot pop, so
  // the annotations start from the initial state (clip included).
  SaveGraphicsState();
  // The lock is the stack size just after the save, so a Q in the page content can only pop what
  // that content pushed.
  size_t savedLock = FGraphicsStateStackLock;
  FGraphicsStateStackLock = FGraphicsStateStack.size();
  {
    // Unwinds whatever the content left saved, reinstates the outer lock, then pops the save made
    // above. For example, from an empty stack the save makes the size 1 and the lock 1, so stray Q
    // operators in the content hit the lock and do nothing.
    TkwScopeGuard unwind([&] {
      while (FGraphicsStateStack.size() > FGraphicsStateStackLock) RestoreGraphicsState();
      FGraphicsStateStackLock = savedLock;
      RestoreGraphicsState();
    });
    if (ACommands) ExecuteCommand(*ACommands);
  }
  DrawAnnotations();
}

void TkwPDFCustomCommandInterpreter::DrawAnnotations() {
  // Runs only for page exports, when not cancelled, and when the ShouldDrawAnnotations hook allows
  // it.
  if (!FPageData || IsCanceled() || !ShouldDrawAnnotations()) return;
  std::vector<TkwPDFAnnotationRef> annotations = kwGetPageAnnotations(*FPageData);
  if (annotations.empty()) return;
  FIsAnnotationDrawing = true;
  TkwScopeGuard done([&] { FIsAnnotationDrawing = false; });
  // Clears leftover path segments and any pending clip from the page content so they cannot leak
  // into the first annotation.
  FPaths.clear();
  FClipUseNonZeroWindingRule.reset();
  for (const TkwPDFAnnotationRef& annotation : annotations) {
    if (IsCanceled()) break;
    TkwPDFXForm* form = nullptr;
    TkwPDFRectangle rect;
    // Only the lookups are guarded: a document error in them skips that annotation with a warning
    // naming its object number.
    try {
      if (!annotation->IsVisible()) continue;
      // An annotation in an optional-content group that is off is not drawn.
      if (TkwPDFDictionary* d = annotation->Dictionary(); d && !IsContentVisible(d->GetObject("OC"))) continue;
      form = annotation->EnsureAppearanceForm(TkwPDFAnnotationAppearanceState::asNormal);
      rect = annotation->Rect();
    } catch (const EkwPDFError& e) {
      AddWarning(std::string("Annotation skipped: ") + e.what(), annotation->Number());
      continue;
    }
    const TkwPDFRectangle& box = form ? form->BBox() : rect;
    // Only annotations with an appearance form whose BBox has area are drawn. rect serves as the
    // box only when there is no form, and that case is skipped anyway.
    if (!form || box.IsNull() || box.Width() == 0 || box.Height() == 0) continue;
    SaveGraphicsState();
    TkwScopeGuard restore([&] { RestoreGraphicsState(); });
    // Each annotation starts from the page's initial CTM, not from whatever the content left, and
    // then the form's matrix for its rectangle is applied.
    InitializeTransformMatrix();
    ModifyTransformationMatrix(form->GetTransformationMatrix(rect));
    form->Draw(*this);
  }
}

void TkwPDFCustomCommandInterpreter::BeginExport() {
  // Requires FParameters, which both Export paths set first. Derives the device size, offset and
  // page clip from the bounds and FAngle.
  const TkwPDFRectangle& b = Bounds();
  float w = std::fabs(b.FRight - b.FLeft), h = std::fabs(b.FTop - b.FBottom);
  float s = static_cast<float>(FParameters->ScaleFactor);
  FBoundsOffset = GetBoundsOffset();
  TkwPointF topLeft, bottomRight;
  // A quarter turn swaps width and height: bounds of 612 x 792 at scale 2 give a 1584 x 1224
  // device size. Otherwise the offset gains s * h, so the y flip in ToDevicePoint puts the page's
  // top edge at the offset's y.
  if (FAngle == 90 || FAngle == 270) {
    FActualSize = {std::round(s * h), std::round(s * w)};
    topLeft = {0, 0};
    bottomRight = {h, -w};
  } else {
    FActualSize = {std::round(s * w), std::round(s * h)};
    FBoundsOffset.Y += s * h;
    topLeft = {0, h};
    bottomRight = {w, 0};
  }
  FCurrentFormNumber = kwInvalidValue;
  // The CTM must be set before FTransformedBoundingBox and the two saved matrices are taken from
  // it below.
  InitializeTransformMatrix();
  TkwPointF a = ToDevicePoint(topLeft), c = ToDevicePoint(bottomRight);
  // The corners are sorted, so the clip rectangle is well ordered whatever the rotation.
  FPageClippingRect = {std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
  const TMatrix& ctm = FGraphicsState->FTransformMatrix;
  FTransformedBoundingBox = ctm.TransformPoints(
      {{b.FLeft, b.FBottom}, {b.FRight, b.FBottom}, {b.FRight, b.FTop}, {b.FLeft, b.FTop}});
  // Both matrices start as the page CTM. DrawForm moves the tiling one for each form, while in
  // this file only BeginExport sets the initial one.
  FTilingTransformMatrix = ctm;
  FInitialTransformMatrix = ctm;
}

// Each rotation sends one bounds corner to the origin: the default maps (llx, lly) to (0, 0), and
// 180 maps (urx, ury) to (0, 0). Any angle other than 90, 180 or 270 is treated as 0.
void TkwPDFCustomCommandInterpreter::InitializeTransformMatrix() {
  const TkwPDFRectangle& b = Bounds();
  float llx = b.FLeft, lly = b.FBottom, urx = b.FRight, ury = b.FTop;
  TMatrix& ctm = FGraphicsState->FTransformMatrix;
  switch (FAngle) {
    case 90: ctm = {0, -1, 1, 0, -lly, llx}; break;
    case 180: ctm = {-1, 0, 0, -1, urx, ury}; break;
    case 270: ctm = {0, 1, -1, 0, ury, -urx}; break;
    default: ctm = {1, 0, 0, 1, -llx, -lly}; break;
  }
}

// ---- the execution loop --------------------------------------------------------------

void TkwPDFCustomCommandInterpreter::ExecuteCommand(const TkwPDFCommandList& ACommands) {
  // AfterExecuteCommands runs after every list the loop completes or stops by cancellation: page
  // content, forms and marked-content children alike.
  ExecuteCommandsWith(*this, ACommands);
  AfterExecuteCommands();
}

void TkwPDFCustomCommandInterpreter::ExecuteCommandsWith(IkwPDFCommandInterpreter& AInterpreter,
                                                         const TkwPDFCommandList& ACommands) {
  // Cancellation is checked before each command, so a cancelled export stops at the next operator.
  for (const TkwPDFCommandRef& command : ACommands.Commands()) {
    if (IsCanceled()) break;
    try {
      // AInterpreter may be another object, but warnings still go through this interpreter's
      // AddWarning.
      command->Execute(AInterpreter);
    } catch (const EkwPDFError& e) {
      // One bad operator paints nothing; the page goes on.
      std::string name = command->GetName();
      AddWarning("Operator " + (name.empty() ? std::string("?") : name) + " failed: " + e.what(),
                 e.HasObjectNumber() ? e.ObjectNumber() : kwNoObjectNumber);
    } catch (const std::runtime_error& e) {
      // The graphics layer could not draw (a bitmap too large, a failed
      // paint): that draw is lost, the page goes on. A painting operator
      // still ends its path (and applies its pending clip).
      std::string name = command->GetName();
      AddWarning("Operator " + (name.empty() ? std::string("?") : name) + " could not draw: " + e.what(),
                 kwNoObjectNumber);
      try {
        // If the graphics layer fails again while ending the path, the subpaths are still cleared,
        // so the next operator starts on a fresh path.
        AInterpreter.EndPath();
      } catch (const std::runtime_error&) {
        FPaths.clear();
      }
    }
  }
}

// ---- graphics state ----------------------------------------------------------------------

void TkwPDFCustomCommandInterpreter::SetLineStyle(const TkwPDFLineStyle& AStyle) {
  // A new shared object is stored instead of modifying the current one, so states saved earlier
  // that point at the old style keep it.
  FGraphicsState->FParameters->FLineStyle = std::make_shared<TkwPDFLineStyle>(AStyle);
}

void TkwPDFCustomCommandInterpreter::SetGraphicsStateParameters(TkwPDFObject* AParameters) {
  ApplyGraphicsStateParameters(AParameters);
}

void TkwPDFCustomCommandInterpreter::ApplyGraphicsStateParameters(TkwPDFObject* AParameters) {
  // Objects that are not graphics-state parameter sets are ignored.
  if (auto* p = dynamic_cast<TkwPDFGraphicsStateParameters*>(AParameters)) {
    // Only the keys the ExtGState gives take effect.
    FGraphicsState->FParameters->Assign(*p, true);
    // A soft mask set here records the CTM in force now, and later cm operators do not change that
    // recorded matrix.
    if (FGraphicsState->FParameters->FIsSoftMaskChanged)
      FGraphicsState->FSoftMaskTransformMatrix = FGraphicsState->FTransformMatrix;
    // A font entry sets both the font and the size in the text state, as Tf would.
    if (p->FFont) {
      TextState().FFont = p->FFont;
      TextState().FFontSize = p->FFontSize;
    }
  }
}

// Pushes a clone, so later changes to the current state leave the saved copy untouched.
void TkwPDFCustomCommandInterpreter::SaveGraphicsState() { FGraphicsStateStack.push_back(FGraphicsState->Clone()); }

void TkwPDFCustomCommandInterpreter::RestoreGraphicsState() {
  // Never pops below the lock, so a Q in a form or in the page content cannot reach states saved
  // by its caller; an unmatched Q does nothing.
  if (FGraphicsStateStack.size() <= GetGraphicsStateStackLock()) return;
  std::unique_ptr<TkwPDFGraphicsState> state = std::move(FGraphicsStateStack.back());
  FGraphicsStateStack.pop_back();
  // BeforeRestoreGraphicsState sees the state about to become current while the outgoing one is
  // still in place.
  BeforeRestoreGraphicsState(*state);
  // The text matrices are not part of the saved state: they survive Q.
  state->FTextState.FTextMatrix = TextState().FTextMatrix;
  state->FTextState.FTextLineMatrix = TextState().FTextLineMatrix;
  FGraphicsState = std::move(state);
}

void TkwPDFCustomCommandInterpreter::ModifyTransformationMatrix(const TMatrix& AMatrix) {
  // NaN, infinite or absurdly large matrices never reach the device.
  if (AMatrix.IsNull() || !IsFinite(AMatrix)) return;
  for (int i = 0; i < 4; ++i)
    if (std::fabs(AMatrix[i]) > kMaxMatrixElement) return;
  MultiplyTransformMatrix(AMatrix);
}

void TkwPDFCustomCommandInterpreter::MultiplyTransformMatrix(const TMatrix& AMatrix) {
  // The new matrix is pre-multiplied, so it acts in the current user space, as cm requires.
  FGraphicsState->FTransformMatrix = TMatrix::Multiply(AMatrix, FGraphicsState->FTransformMatrix);
}

// ---- paths ----------------------------------------------------------------------------------

void TkwPDFCustomCommandInterpreter::BeginPath(TkwPointF P) {
  // Each m starts a new subpath; segments arriving before any m are dropped by the empty checks
  // below.
  FPaths.emplace_back();
  FPaths.back().Start = P;
}

void TkwPDFCustomCommandInterpreter::AppendLineSegment(TkwPointF P) {
  if (FPaths.empty()) return;
  FPaths.back().Segments.push_back({false, P, P, P});
}

void TkwPDFCustomCommandInterpreter::AppendBezierCurve(TkwPointF P1, TkwPointF P2, TkwPointF P3) {
  if (FPaths.empty()) return;
  FPaths.back().Segments.push_back({true, P1, P2, P3});
}

void TkwPDFCustomCommandInterpreter::AppendBezierCurveFromCurrentPoint(TkwPointF P2, TkwPointF P3) {
  if (FPaths.empty()) return;
  // For v, the end of the current subpath serves as the first control point.
  FPaths.back().Segments.push_back({true, FPaths.back().End(), P2, P3});
}

void TkwPDFCustomCommandInterpreter::ClosePath() {
  if (FPaths.empty()) return;
  TkwPDFSubpath& sub = FPaths.back();
  TkwPointF end = sub.End();
  // A closing line is added only if the subpath does not already end at its start, so an h after
  // returning to the start adds nothing.
  if (end.X != sub.Start.X || end.Y != sub.Start.Y) sub.Segments.push_back({false, sub.Start, sub.Start, sub.Start});
  sub.Closed = true;
}

void TkwPDFCustomCommandInterpreter::AppendRectangle(double X, double Y, double W, double H) {
  float x = float(X), y = float(Y), w = float(W), h = float(H);
  // Built from the same steps as m, l and h, so re yields a closed four-segment subpath: (0, 0,
  // 10, 5) gives corners (0,0), (10,0), (10,5) and (0,5).
  BeginPath({x, y});
  AppendLineSegment({x + w, y});
  AppendLineSegment({x + w, y + h});
  AppendLineSegment({x, y + h});
  ClosePath();
}

void TkwPDFCustomCommandInterpreter::StrokePath() {
  if (!IsDegenerate() && !IsInHiddenContent()) DoStrokePath();
}

void TkwPDFCustomCommandInterpreter::FillPath(bool ANonZero) {
  if (!IsDegenerate() && !IsInHiddenContent()) DoFillPath(ANonZero);
}

void TkwPDFCustomCommandInterpreter::EndPath() {
  // A pending clip is applied only when there is a path to clip with; the pending rule and the
  // path are discarded either way.
  if (FClipUseNonZeroWindingRule && !FPaths.empty()) ApplyClip(*FClipUseNonZeroWindingRule);
  FClipUseNonZeroWindingRule.reset();
  FPaths.clear();
}

void TkwPDFCustomCommandInterpreter::ClipToRectangle(const TkwPDFRectangle& R) {
  // Any path under construction is discarded; then the rectangle is clipped at once through
  // EndPath.
  FPaths.clear();
  AppendRectangle(R.FLeft, R.FBottom, R.Width(), R.Height());
  FClipUseNonZeroWindingRule = true;
  EndPath();
}

// ---- text --------------------------------------------------------------------------------------

void TkwPDFCustomCommandInterpreter::SetTextFont(TkwPDFObject* AFont, double AFontSize) {
  TextState().FFont = AFont;
  TextState().FFontSize = AFontSize;
}

void TkwPDFCustomCommandInterpreter::SetTextMatrix(const TMatrix& AMatrix) {
  // Both the text and line matrices are replaced, so Tm starts a new line. A null or non-finite
  // matrix is ignored.
  if (AMatrix.IsNull() || !IsFinite(AMatrix)) return;
  TextState().FTextMatrix = AMatrix;
  TextState().FTextLineMatrix = AMatrix;
}

void TkwPDFCustomCommandInterpreter::StartTextLineWithOffsets(double ATx, double ATy) {
  // The offsets are applied in the line matrix's space. A non-finite result leaves both matrices
  // unchanged.
  TMatrix line = TMatrix::Multiply(TMatrix::CreateTranslate(float(ATx), float(ATy)), TextState().FTextLineMatrix);
  if (!IsFinite(line)) return;
  TextState().FTextLineMatrix = line;
  TextState().FTextMatrix = line;
}

void TkwPDFCustomCommandInterpreter::ShowText(const TkwBytes& AText, const std::vector<double>* AAdjustments) {
  TkwPDFTextState& ts = TextState();
  TkwPDFStringData data;
  double k;
  // Without a font implementing IkwPDFTextFont, nothing is drawn and the text matrix does not
  // advance.
  if (auto* font = dynamic_cast<IkwPDFTextFont*>(ts.FFont.get())) {
    font->SplitString(AText, data.Characters);
    k = font->WidthFactor();
    data.Vertical = font->IsVerticalWriting();
  } else {
    return;  // no current font: nothing is shown
  }
  size_t n = data.Characters.size();
  // Adjustments arrive per byte; the characters' boundaries pick theirs.
  data.Adjustments.assign(n + 1, 0.0);
  if (AAdjustments && !AAdjustments->empty()) {
    size_t byte = 0;
    // Index 0 comes before the first byte, and index j falls after the j-th byte. Character i
    // collects the entries inside it and the one at its end. With two 2-byte characters, the first
    // takes indices 1 and 2, and the second takes 3 and 4.
    data.Adjustments[0] = (*AAdjustments)[0];
    for (size_t i = 0; i < n; ++i) {
      byte += data.Characters[i].Bytes.size();
      double sum = 0;
      // Every adjustment between this character's bytes and the next character's start.
      size_t from = byte - data.Characters[i].Bytes.size() + 1;
      for (size_t k = from; k <= byte && k < AAdjustments->size(); ++k) sum += (*AAdjustments)[k];
      data.Adjustments[i + 1] = sum;
    }
  }
  double fs = ts.FFontSize, tc = ts.FCharacterSpacing, tw = ts.FWordSpacing, th = ts.FHorizontalScaling / 100.0;
  double total = 0;
  data.Widths.resize(n);
  data.Advances.resize(n);
  if (data.Vertical) data.Origins.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const TkwPDFShownCharacter& c = data.Characters[i];
    // Width in text space is the glyph width times the font's WidthFactor and the size. Only a
    // single byte 32 counts as a space for word spacing.
    double w = c.Width * k * fs;
    bool space = c.Bytes.size() == 1 && static_cast<uint8_t>(c.Bytes[0]) == 32;
    double advance;
    if (data.Vertical) {
      // ty = (w1 - Tj/1000) x Tfs + Tc + Tw, without horizontal scaling.
      advance = c.VerticalAdvance * k * fs - fs * data.Adjustments[i + 1] / 1000.0 + tc + (space ? tw : 0);
      data.Origins[i] = {float(-c.OriginX * k * fs * th), float(-c.OriginY * k * fs)};
    } else {
      // Horizontal scaling applies to the whole sum. For example, a glyph width of 0.5 after
      // WidthFactor, size 12, adjustment 100, no spacing and scaling 100 gives 6 - 1.2 = 4.8.
      advance = (w - fs * data.Adjustments[i + 1] / 1000.0 + tc + (space ? tw : 0)) * th;
    }
    data.Widths[i] = w;
    data.Advances[i] = advance;
    total += advance;
  }
  // A leading adjustment moves like any other: scaled horizontally when writing runs across.
  data.Shift = data.Adjustments[0] / 1000.0 * fs * (data.Vertical ? 1 : th);
  auto along = [&](double AOffset) {
    return data.Vertical ? TMatrix::CreateTranslate(0, float(AOffset)) : TMatrix::CreateTranslate(float(AOffset), 0);
  };
  TMatrix before = ts.FTextMatrix;
  // The leading shift is applied before drawing and taken out of the final matrix, so the text
  // ends up total - Shift from where it began.
  ts.FTextMatrix = TMatrix::Multiply(along(-data.Shift), before);
  // Visibility, a singular CTM and hidden content only suppress drawing; the advance below still
  // happens.
  if (IsTextVisible() && !IsDegenerate() && !IsInHiddenContent()) DoDrawString(data);
  // Drawing may have replaced the graphics state (a Type 3 glyph saves and
  // restores it), so the text state is looked up again rather than through ts.
  TMatrix after = TMatrix::Multiply(along(total - data.Shift), before);
  if (IsFinite(after)) TextState().FTextMatrix = after;
}

// ---- colour ----------------------------------------------------------------------------------

void TkwPDFCustomCommandInterpreter::SetColorSpaceForStrokingOperations(TkwPDFCustomColorSpace* ASpace) {
  FGraphicsState->FStrokingColorSpace = ASpace;
}

void TkwPDFCustomCommandInterpreter::SetColorSpaceForNonStrokingOperations(TkwPDFCustomColorSpace* ASpace) {
  FGraphicsState->FNonStrokingColorSpace = ASpace;
}

void TkwPDFCustomCommandInterpreter::SetColorForStrokingOperations(const TkwPDFColor& AColor) {
  // Without a colour space the colour is ignored; otherwise the space converts the operands into
  // the stored colour.
  if (FGraphicsState->FStrokingColorSpace)
    FGraphicsState->FStrokingColor = FGraphicsState->FStrokingColorSpace->Transform(AColor);
}

// Same rule as for stroking: without a colour space the colour is ignored.
void TkwPDFCustomCommandInterpreter::SetColorForNonStrokingOperations(const TkwPDFColor& AColor) {
  if (FGraphicsState->FNonStrokingColorSpace)
    FGraphicsState->FNonStrokingColor = FGraphicsState->FNonStrokingColorSpace->Transform(AColor);
}

// ---- forms -------------------------------------------------------------------------------------

void TkwPDFCustomCommandInterpreter::DrawForm(TkwPDFXForm* AForm) {
  // Null, cancelled and hidden forms are skipped before any state is saved.
  if (!AForm || IsCanceled() || IsFormHidden(AForm)) return;
  // A form that draws itself, directly or through others, stops here.
  if (std::find(FFormPath.begin(), FFormPath.end(), AForm) != FFormPath.end()) return;
  // Also stops a form from being drawn inside the form carrying the same object number, even when
  // it is a different object.
  if (TkwPDFUtils::IsIntegerValid(AForm->Number()) && AForm->Number() == FCurrentFormNumber) return;
  // Limits deep but non-cyclic nesting; a form skipped here draws nothing and leaves no warning.
  if (FFormPath.size() >= static_cast<size_t>(kMaxFormDepth)) return;
  TkwPDFCommandList* commands = AForm->Commands();
  // The order matters. The save comes before the form matrix, so the final restore in finish
  // removes both. The lock is taken after the save, so the form's Q operators cannot pop it.
  SaveGraphicsState();
  ModifyTransformationMatrix(AForm->Matrix());
  FTilingTransformMatrixStack.push_back(FTilingTransformMatrix);
  size_t savedLock = FGraphicsStateStackLock;
  int32_t savedForm = FCurrentFormNumber;
  FCurrentFormNumber = AForm->Number();
  FGraphicsStateStackLock = FGraphicsStateStack.size();
  // FTilingTransformMatrix follows the form's CTM while the form runs and is restored from the
  // stack afterwards.
  FTilingTransformMatrix = FGraphicsState->FTransformMatrix;
  FFormPath.push_back(AForm);
  // Undoes the setup in reverse order: the form path and number, any states the form left saved,
  // the lock, the tiling matrix, and finally the save made above.
  auto finish = [&] {
    FFormPath.pop_back();
    FCurrentFormNumber = savedForm;
    while (FGraphicsStateStack.size() > FGraphicsStateStackLock) RestoreGraphicsState();
    FGraphicsStateStackLock = savedLock;
    FTilingTransformMatrix = FTilingTransformMatrixStack.back();
    FTilingTransformMatrixStack.pop_back();
    RestoreGraphicsState();
  };
  TkwScopeGuard done(finish);
  // The form's content is clipped to its BBox in the form's space, after the form matrix has been
  // applied.
  ClipToRectangle(AForm->BBox());
  if (commands) ExecuteCommand(*commands);
}

}  // namespace kw
