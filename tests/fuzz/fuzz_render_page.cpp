// Whole files: opened, and their first pages drawn at low resolution (the
// long side of a page at most 150 pixels), with everything a page brings:
// fonts, images, shadings, patterns, forms, annotations' appearances.
#include "engine/document/kwPDFDocumentExport.h"
#include "kwFuzzDocument.h"
#include "platform/graphics/kwBitmap.h"
#include "platform/graphics/kwPaintThreads.h"

using namespace kw;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kw::platform::EnsurePaintRuntime();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 256 * 1024)) return 0;
  std::unique_ptr<TkwPDFDocument> document = kwfuzz::OpenDocument(AData, ASize);
  if (!document) return 0;
  const int pages = kwfuzz::PagesToVisit(*document);
  platform::Bitmap bitmap;
  for (int i = 0; i < pages; ++i) {
    kwfuzz::Tolerate([&] {
      TkwPDFPage* page = document->Pages().Items(i);
      if (!page) return;
      auto geometry = TkwPDFDocumentExport::GeometryAtScale(*page, 1, TkwPDFRotationAngle::ra0);
      const double side = std::max({geometry.Width, geometry.Height, 1});
      TkwPDFDocumentExport::RenderPageAtScale(*page, std::min(1.0, 150.0 / side), TkwPDFRotationAngle::ra0, bitmap,
                                              nullptr);
      page->Pack();
    });
  }
  return 0;
}
