#pragma once
// What a rendering device needs beyond an export: the canvas to paint, the
// device rectangle it may paint, and where the page's top-left corner lies.
#include "engine/render/kwPDFExportParameters.h"
#include "platform/graphics/kwCanvas.h"
#include "platform/graphics/kwGeometry.h"

namespace kw {

class TkwPDFRenderParameters : public TkwPDFExportParameters {
public:
  // The canvas painted (not owned); none paints nothing.
  platform::Canvas* Canvas = nullptr;
  // The device rectangle painted and filled with the background.
  platform::Rect Rect;
  // The device position of the page's top-left corner.
  TkwPointF Position{0, 0};
};

}  // namespace kw
