#include "app/viewer/kwPDFViewerPageLinks.h"

#include <algorithm>

#include "engine/model/kwPDFPage.h"

namespace kw {

TkwPDFLinkAnnotation* TkwPDFViewerPageLinks::LinkAt(TkwPDFDocument& ADocument, int APageIndex, double AX, double AY,
                                                    bool AWait) {
  if (APageIndex < 0) return nullptr;
  auto found = FPages.find(APageIndex);
  if (found == FPages.end()) {
    TkwPDFPage* page = ADocument.PageWalkingTo(APageIndex);
    if (!page) return nullptr;
    std::vector<TkwPDFAnnotationRef> links;
    bool read = page->RunLocked(
        [&] {
          TkwPDFPageData* data = page->Data();
          if (!data) return;
          for (TkwPDFAnnotationRef& a : kwGetPageAnnotations(*data))
            if (dynamic_cast<TkwPDFLinkAnnotation*>(a.get()) && a->IsVisible()) links.push_back(a);
        },
        !AWait);
    if (!read) return nullptr;
    found = FPages.emplace(APageIndex, std::move(links)).first;
  }
  // The last one drawn is on top.
  for (auto it = found->second.rbegin(); it != found->second.rend(); ++it) {
    auto* link = static_cast<TkwPDFLinkAnnotation*>(it->get());
    TkwRectF r = link->Bounds();
    if (AX >= std::min(r.Left, r.Right) && AX <= std::max(r.Left, r.Right) && AY >= std::min(r.Top, r.Bottom) &&
        AY <= std::max(r.Top, r.Bottom))
      return link;
  }
  return nullptr;
}

}  // namespace kw
