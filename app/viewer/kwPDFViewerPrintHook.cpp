#include "app/viewer/kwPDFViewerPrintHook.h"

#include <utility>

#include "app/viewer/kwPDFViewer.h"

namespace kw {
namespace {

TkwPDFViewerPrintHook& Hook() {
  static TkwPDFViewerPrintHook hook;
  return hook;
}

}  // namespace

void kwSetPDFViewerPrintHook(TkwPDFViewerPrintHook AHook) { Hook() = std::move(AHook); }

const TkwPDFViewerPrintHook& kwPDFViewerPrintHook() { return Hook(); }

bool kwPDFViewerCanPrint(TkwPDFViewer* AViewer) {
  const TkwPDFViewerPrintHook& hook = Hook();
  return hook.PageCount && hook.PrintDialog && AViewer && AViewer->IsDocumentLoaded() &&
         AViewer->Document()->AllowPrinting() && hook.PageCount(AViewer) > 0;
}

}  // namespace kw
