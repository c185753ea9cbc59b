#pragma once
// What content-stream commands call when they are executed, and the hooks
// through which XObjects draw themselves and commands name their resources
// when written.
#include <string>
#include <vector>

#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/content/kwPDFColor.h"

namespace kw {

class TkwPDFObject;
class TkwPDFResources;
class TkwPDFCustomColorSpace;
class TkwPDFPaintImageCommand;
class TkwPDFXForm;
class TkwPDFCommandList;
class TkwPDFMarkedContentCommand;

// A dash pattern and its phase.
struct TkwPDFLineStyle {
  std::vector<double> FPattern;
  double FPhase = 0;
};

// The operations of the interpreters (rendering, text recognition). Every
// operation does nothing by default, so an interpreter implements only what
// it needs.
class IkwPDFCommandInterpreter {
public:
  virtual ~IkwPDFCommandInterpreter() = default;

  // Runs a nested command list (groups, marked content); the base executes
  // every command in order.
  virtual void ExecuteCommand(const TkwPDFCommandList& ACommands);
  // BMC/BDC ... EMC: the base executes the marked commands.
  virtual void ExecuteMarkedContent(const TkwPDFMarkedContentCommand& ACommand);
  // Runs ACommands with AInterpreter as their target (the base: in order, unguarded).
  virtual void ExecuteCommandsWith(IkwPDFCommandInterpreter& AInterpreter, const TkwPDFCommandList& ACommands);

  virtual void SetLineWidth(double) {}
  virtual void SetLineCapStyle(int) {}
  virtual void SetLineJoinStyle(int) {}
  virtual void SetMiterLimit(double) {}
  virtual void SetLineStyle(const TkwPDFLineStyle&) {}
  virtual void SetRenderingIntent(TkwPDFRenderingIntent) {}
  virtual void SetFlatnessTolerance(double) {}
  virtual void SetGraphicsStateParameters(TkwPDFObject* /*AParameters*/) {}
  virtual void SaveGraphicsState() {}
  virtual void RestoreGraphicsState() {}
  virtual void ModifyTransformationMatrix(const TkwPDFTransformationMatrix&) {}

  virtual void BeginPath(TkwPointF) {}
  virtual void AppendLineSegment(TkwPointF) {}
  virtual void AppendBezierCurve(TkwPointF /*P1*/, TkwPointF /*P2*/, TkwPointF /*P3*/) {}
  virtual void AppendBezierCurveFromCurrentPoint(TkwPointF /*P2*/, TkwPointF /*P3*/) {}
  virtual void ClosePath() {}
  virtual void AppendRectangle(double /*AX*/, double /*AY*/, double /*AWidth*/, double /*AHeight*/) {}
  virtual void StrokePath() {}
  virtual void FillPath(bool /*AUseNonzeroWindingRule*/) {}
  virtual void EndPath() {}
  virtual void ModifyClippingPath(bool /*AUseNonzeroWindingRule*/) {}

  virtual void BeginText() {}
  virtual void EndText() {}
  virtual void SetCharacterSpacing(double) {}
  virtual void SetWordSpacing(double) {}
  virtual void SetTextHorizontalScaling(double) {}
  virtual void SetTextLeading(double) {}
  virtual void SetTextFont(TkwPDFObject* /*AFont*/, double /*AFontSize*/) {}
  virtual void SetTextRenderingMode(int) {}
  virtual void SetTextRise(double) {}
  virtual void StartTextLineWithOffsets(double /*ATx*/, double /*ATy*/) {}
  virtual void SetTextMatrix(const TkwPDFTransformationMatrix&) {}
  virtual void StartTextLine() {}
  // AAdjustments is null for Tj and the quote operators; for TJ it has one
  // more entry than AText: entry k comes before byte k.
  virtual void ShowText(const TkwBytes& /*AText*/, const std::vector<double>* /*AAdjustments*/) {}

  virtual void SetColorSpaceForStrokingOperations(TkwPDFCustomColorSpace*) {}
  virtual void SetColorSpaceForNonStrokingOperations(TkwPDFCustomColorSpace*) {}
  virtual void SetColorForStrokingOperations(const TkwPDFColor&) {}
  virtual void SetColorForNonStrokingOperations(const TkwPDFColor&) {}

  virtual void DrawShading(TkwPDFObject* /*AShading*/) {}
  // Do on a form XObject, and on one with a transparency group.
  virtual void DrawForm(TkwPDFXForm* /*AForm*/) {}
  virtual void DrawTransparencyGroup(TkwPDFXForm* AForm) { DrawForm(AForm); }
  // Do on an image XObject.
  virtual void DrawImage(TkwPDFObject* /*AImage*/) {}
  // An XObject that is no drawable object of the engine (unknown subtype).
  virtual void DrawXObject(TkwPDFObject* /*AXObject*/) {}
  virtual void DrawInlineImage(const TkwPDFPaintImageCommand&) {}
  virtual void ExecuteUnknownCommand(const std::string& /*AName*/) {}
};

// Implemented by XObjects (images, forms): Do hands them the interpreter.
class IkwPDFDrawableObject {
public:
  virtual ~IkwPDFDrawableObject() = default;
  virtual void Draw(IkwPDFCommandInterpreter& AInterpreter) = 0;
};

// Maps a resource a command refers to onto the name it carries in the
// resources being written.
class IkwPDFCommandWriterContext {
public:
  virtual ~IkwPDFCommandWriterContext() = default;
  // ACategory is "Font", "ColorSpace", "ExtGState", "Pattern", "Shading",
  // "XObject" or "Properties"; AObject may be null when the name resolved to nothing.
  virtual std::string GetResourceName(const std::string& ACategory, TkwPDFObject* AObject,
                                      const std::string& AName, const TkwPDFResources* AResources) = 0;
};

}  // namespace kw
