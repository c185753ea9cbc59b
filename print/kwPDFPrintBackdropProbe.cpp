#include "print/kwPDFPrintBackdropProbe.h"

#include "engine/model/kwPDFPage.h"

namespace kw {

void TkwPDFPrintBackdropProbe::Check() {
  if (GraphicsState().FParameters->FBlendMode > TkwPDFBlendMode::bmCompatible) FFound = true;
}

void TkwPDFPrintBackdropProbe::DrawTransparencyGroup(TkwPDFXForm* AForm) {
  // A group composited with a blend mode mixes with the page beneath it.
  Check();
  if (!FFound) TkwPDFCustomCommandInterpreter::DrawTransparencyGroup(AForm);
}

bool TkwPDFPrintBackdropProbe::NeedsBackdrop(TkwPDFPage& APage, TkwPDFRotationAngle AAngle) {
  TkwPDFPrintBackdropProbe probe;
  TkwPDFExportParameters parameters;
  parameters.Angle = AAngle;
  parameters.CancelCallback = [&probe] { return probe.FFound; };
  probe.Export(APage, parameters);
  return probe.FFound;
}

}  // namespace kw
