/*
 * Clears the whole surface to opaque white before the interpreter draws the page commands, with
 * transform and clip reset during the clear and the saved graphics state restored afterwards.
 */
#include "engine/render/kwPDFGraphicsDevice.h"

namespace kw {

void TkwPDFGraphicsDevice::FillBackground() {
  if (!FGraphics) return;
  int state = FGraphics->Save();
  FGraphics->ResetTransform();
  FGraphics->ResetClip();
  FGraphics->Clear(0xFFFFFFFFu);
  FGraphics->Restore(state);
}

void TkwPDFGraphicsDevice::ExportContent(const TkwPDFCommandList* ACommands) {
  FillBackground();
  TkwPDFRenderingInterpreter::ExportContent(ACommands);
}

}  // namespace kw
