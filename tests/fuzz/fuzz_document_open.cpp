// Opening a file: the header, cross-reference tables and streams, hybrid
// files, object streams, the recovery scan, the trailer, encryption set-up,
// the catalog, the page tree, the information dictionary and the outline.
#include "engine/model/kwPDFBookmark.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFDocumentInformation.h"
#include "kwFuzzDocument.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 256 * 1024)) return 0;
  std::unique_ptr<TkwPDFDocument> document = kwfuzz::OpenDocument(AData, ASize);
  if (!document) return 0;
  kwfuzz::Tolerate([&] { document->PageCount(); });
  const int pages = kwfuzz::PagesToVisit(*document);
  for (int i = 0; i < pages; ++i)
    kwfuzz::Tolerate([&] {
      if (TkwPDFPage* page = document->Pages().Items(i)) page->UserUnit();
    });
  kwfuzz::Tolerate([&] { document->Information().Author(); });
  kwfuzz::Tolerate([&] { document->Catalog().Bookmarks(); });
  return 0;
}
