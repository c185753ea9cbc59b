#include "app/window/kwPDFViewerPrintRegistration.h"

#include <utility>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerPrintHook.h"
#include "print/kwPSkwPDFViewerLnk.h"

namespace kw {

void kwRegisterPDFViewerPrinting() {
  TkwPDFViewerPrintHook hook;
  hook.PageCount = [](TkwPDFViewer* AViewer) { return TkwPDFViewerReportLink(AViewer).PageCount(); };
  hook.PrintDialog = [](TkwPDFViewer* AViewer) { return TkwPDFViewerReportLink(AViewer).PrintDialog(AViewer); };
  kwSetPDFViewerPrintHook(std::move(hook));
}

}  // namespace kw
