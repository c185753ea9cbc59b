#pragma once
// How the viewer reaches a printing system without knowing it: the program
// (or a test) installs the hook once at start-up; until then the viewer
// cannot print and its print command stays disabled.
#include <functional>

namespace kw {

class TkwPDFViewer;

struct TkwPDFViewerPrintHook {
  // The number of pages a report for the viewer would print (0: none).
  std::function<int(TkwPDFViewer*)> PageCount;
  // The print dialog, then printing; false when canceled.
  std::function<bool(TkwPDFViewer*)> PrintDialog;
};

// Installs the printing system's hook (an empty hook removes it). Called on
// the UI thread only.
void kwSetPDFViewerPrintHook(TkwPDFViewerPrintHook AHook);
const TkwPDFViewerPrintHook& kwPDFViewerPrintHook();

// Printing is possible: a hook is installed, a document is loaded, its
// permissions allow printing and the report has pages.
bool kwPDFViewerCanPrint(TkwPDFViewer* AViewer);

}  // namespace kw
