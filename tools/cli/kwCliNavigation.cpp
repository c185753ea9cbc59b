// pagelark-cli info --outline and --links: the bookmark tree and each
// page's links with their targets.
#include <cstdio>
#include <functional>
#include <iostream>

#include "engine/annotations/kwPDFAnnotation.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {
namespace {

// One line per item: control characters (tabs, line breaks) become spaces.
std::string OneLine(std::string AText) {
  for (char& c : AText)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return AText;
}

// The 1-based page of a destination in this document, or "-".
std::string PageOf(TkwPDFCatalog& ACatalog, TkwPDFCustomDestination* ADestination) {
  if (!ADestination) return "-";
  int32_t index = ADestination->PageIndex();
  return index >= 0 && index < ACatalog.Pages().Count() ? std::to_string(index + 1) : "-";
}

std::string Number(float AValue) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(AValue));
  return buf;
}

// What a link does, in words.
std::string LinkTarget(TkwPDFCatalog& ACatalog, TkwPDFLinkAnnotation& ALink) {
  TkwPDFInteractiveOperation operation = ALink.InteractiveOperation();
  if (operation.FDestination) return "page " + PageOf(ACatalog, operation.FDestination.get());
  TkwPDFCustomAction* action = operation.FAction.get();
  if (!action) return "none";
  if (auto* uri = dynamic_cast<TkwPDFURIAction*>(action)) return "uri " + OneLine(uri->URI());
  if (auto* named = dynamic_cast<TkwPDFNamedAction*>(action)) return "named " + OneLine(named->ActionName());
  if (auto* remote = dynamic_cast<TkwPDFRemoteGoToAction*>(action)) return "file " + OneLine(remote->FileName());
  if (auto* launch = dynamic_cast<TkwPDFLaunchAction*>(action)) return "launch " + OneLine(launch->FileName());
  if (dynamic_cast<TkwPDFGoToAction*>(action)) return "page -";
  return "action " + action->GetTypeName();
}

}  // namespace

void PrintOutline(TkwPDFDocument& ADocument) {
  TkwPDFCatalog& catalog = ADocument.Catalog();
  std::function<void(const TkwPDFOutlineItem&, int)> print = [&](const TkwPDFOutlineItem& AItem, int ADepth) {
    for (TkwPDFOutline* item : AItem.Children()) {
      std::string page;
      try {
        page = PageOf(catalog, item->ActualDestination());
      } catch (const EkwPDFError&) {
        page = "-";
      }
      std::cout << std::string(2 * static_cast<size_t>(ADepth), ' ') << OneLine(TkwPDFUtils::ToUTF8(item->Title()))
                << "\t" << page << "\n";
      print(*item, ADepth + 1);
    }
  };
  print(catalog.Outlines(), 0);
}

void PrintLinks(TkwPDFDocument& ADocument, const std::vector<int>& APages) {
  TkwPDFCatalog& catalog = ADocument.Catalog();
  for (int index : APages) {
    TkwPDFPageData* data = catalog.Pages().GetPage(index)->Data();
    if (!data) continue;
    for (const TkwPDFAnnotationRef& annotation : kwGetPageAnnotations(*data)) {
      auto* link = dynamic_cast<TkwPDFLinkAnnotation*>(annotation.get());
      if (!link) continue;
      std::string target;
      TkwPDFRectangle r;
      try {
        r = link->Rect();
        target = LinkTarget(catalog, *link);
      } catch (const EkwPDFError&) {
        target = "unreadable";
      }
      std::cout << "Page " << index + 1 << " link [" << Number(r.FLeft) << " " << Number(r.FBottom) << " "
                << Number(r.FRight) << " " << Number(r.FTop) << "]\t" << target << "\n";
    }
  }
}

}  // namespace kw::cli
