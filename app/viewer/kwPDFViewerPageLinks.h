#pragma once
// The links of the pages a viewer shows, read once per page and kept (an
// annotation outlives the page data the renderer packs), and found by a
// point in page space.
#include <map>
#include <vector>

#include "engine/annotations/kwPDFAnnotation.h"
#include "engine/document/kwPDFDocument.h"

namespace kw {

class TkwPDFViewerPageLinks {
public:
  // The visible link under a point of page APageIndex (page points, the
  // page's own coordinates). With AWait false a page being rendered is
  // skipped (nullptr) rather than waited for.
  TkwPDFLinkAnnotation* LinkAt(TkwPDFDocument& ADocument, int APageIndex, double AX, double AY, bool AWait);
  void Clear() { FPages.clear(); }

private:
  std::map<int, std::vector<TkwPDFAnnotationRef>> FPages;
};

}  // namespace kw
