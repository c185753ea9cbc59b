#include "engine/model/kwPDFDocumentInformation.h"

namespace kw {

void TkwPDFDocumentInformation::DoRead(TkwPDFDictionary* D) {
  if (!D) return;
  FAuthor = D->GetTextString("Author");
  FApplication = D->GetTextString("Creator");
  FKeywords = D->GetTextString("Keywords");
  FProducer = D->GetTextString("Producer");
  FSubject = D->GetTextString("Subject");
  FTitle = D->GetTextString("Title");
  FCreationDate = D->GetDate("CreationDate");
  FModificationDate = D->GetDate("ModDate");
}

}  // namespace kw
