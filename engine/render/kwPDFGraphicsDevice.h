#pragma once
// The rendering device the viewer, the page export and printing use: it
// paints the target rectangle white and then the page.
#include "engine/render/kwPDFRenderingInterpreter.h"

namespace kw {

class TkwPDFGraphicsDevice : public TkwPDFRenderingInterpreter {
protected:
  void ExportContent(const TkwPDFCommandList* ACommands) override;
  // Fills the parameters' rectangle with white.
  virtual void FillBackground();
};

// A device that paints images only (for picking an image out of a page).
class TkwPDFImageRenderer : public TkwPDFGraphicsDevice {
protected:
  bool PaintsVectors() const override { return false; }
  void ApplyClip(bool /*AUseNonzeroWindingRule*/) override {}
};

}  // namespace kw
