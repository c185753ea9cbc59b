#include "engine/model/kwPDFCatalog.h"

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {

TkwPDFCatalog::TkwPDFCatalog(TkwPDFObject* AParent)
    : TkwPDFObject(AParent), FPages(new TkwPDFPageList(this)), FMetadata(new TkwPDFMetadata(this)) {
  FPages->OnPageDeleting = [this](TkwPDFPage* APage) { PageDeleting(APage); };
}

void TkwPDFCatalog::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) throw EkwPDFAbortException();
  FDictionary = ADictionary;
  FNames.reset();
  TkwPDFDictionary* pages = ADictionary->GetDictionary("Pages");
  if (!pages) throw EkwPDFAbortException();
  LockedOperation([&] { FPages->Read(pages); });
  if (TkwPDFStream* metadata = ADictionary->GetStream("Metadata")) FMetadata->Read(metadata);
}

TkwPDFDocumentNames& TkwPDFCatalog::Names() {
  std::lock_guard lock(FNamesLock);
  if (!FNames) {
    FNames = new TkwPDFDocumentNames(this);
    if (FDictionary) FNames->Read(FDictionary->GetDictionary("Names"));
  }
  return *FNames;
}

void TkwPDFCatalog::LockChanges(const std::function<bool()>& AFunc) {
  BeginUpdate();
  bool layout;
  {
    TkwScopeGuard undo([&] { CancelUpdate(); }, kwOnFailure);
    layout = AFunc();
  }
  if (layout)
    EndUpdate();
  else
    CancelUpdate();
}

void TkwPDFCatalog::PageDeleting(TkwPDFPage* APage) {
  BatchOperation([&] {
    // Named destinations whose target is the page.
    TkwPDFCustomTree& dests = Names().PageDestinations();
    std::vector<std::string> keys = dests.GetKeys();
    for (const std::string& key : keys) {
      TkwPDFBase* raw = dests.GetRawValue(key);
      if (auto* d = kwAsDictionary(raw)) raw = d->GetObject("D");
      auto* array = kwAsArray(raw);
      if (array && array->Count() > 0 && array->GetElement(0)->Number() == APage->Number()) dests.Remove(key);
    }
    if (OnPageDeleting) OnPageDeleting(APage);
  });
}

}  // namespace kw
