#pragma once
// What an export (rendering, recognition) of a page needs to know.
#include <functional>

#include "engine/base/kwPDFGeometry.h"
#include "engine/model/kwPDFPageTreeObject.h"

namespace kw {

class TkwPDFDocumentState;

class TkwPDFExportParameters {
public:
  TkwPDFExportParameters() = default;
  // Parameters for a view of the document: its rotation becomes Angle.
  explicit TkwPDFExportParameters(TkwPDFDocumentState* AState);
  virtual ~TkwPDFExportParameters() = default;
  // The document's view state, when the export is made for a view (not owned).
  TkwPDFDocumentState* DocumentState = nullptr;
  // The requested view rotation.
  TkwPDFRotationAngle Angle = TkwPDFRotationAngle::ra0;
  // The page rectangle being exported (filled by the interpreter from the page).
  TkwPDFRectangle Bounds;
  // Device pixels per page unit.
  double ScaleFactor = 1.0;
  // Returns true to cancel; may be empty.
  std::function<bool()> CancelCallback;
  bool IsCanceled() const { return CancelCallback && CancelCallback(); }
};

}  // namespace kw
