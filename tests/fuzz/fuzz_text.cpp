// Whole files: opened, and the text of their first pages recognized (fonts'
// encodings and ToUnicode maps, the character walk, words, lines, reading
// order), read out as strings and searched.
#include "engine/text/kwPDFPageTextRecognition.h"
#include "engine/text/kwPDFRecognizedObject.h"
#include "kwFuzzDocument.h"

using namespace kw;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (kwfuzz::TooLarge(ASize, 256 * 1024)) return 0;
  std::unique_ptr<TkwPDFDocument> document = kwfuzz::OpenDocument(AData, ASize);
  if (!document) return 0;
  const int pages = kwfuzz::PagesToVisit(*document);
  for (int i = 0; i < pages; ++i) {
    kwfuzz::Tolerate([&] {
      TkwPDFPage* page = document->Pages().Items(i);
      if (!page) return;
      TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*page);
      for (const TkwPDFTextLineRef& line : content->Lines().Items())
        TkwPDFRecognizedTextUtils::ConvertToString(*line);
      kwPackRecognizedContent(*page);
    });
  }
  kwfuzz::Tolerate([&] {
    TkwPDFPageTextRanges found;
    document->FindText(u"the", TkwPDFDocumentTextSearchOptions::Default(), found);
  });
  return 0;
}
