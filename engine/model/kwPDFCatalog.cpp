/*
 * Reads the document's root dictionary into a page list and metadata, and builds names, outlines
 * and bookmarks on first use, each under its lock. Bookmarks are made from the outlines and share
 * their lock; DoRead drops all three so they are built again from the new dictionary. The page
 * list calls PageDeleting before a page goes, and that removes outline items and named
 * destinations leading to the page inside one batch.
 */
#include "engine/model/kwPDFCatalog.h"

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {

TkwPDFCatalog::TkwPDFCatalog(TkwPDFObject* AParent)
    : TkwPDFObject(AParent), FPages(new TkwPDFPageList(this)), FMetadata(new TkwPDFMetadata(this)) {
  // Hooks page deletion so references to a page are removed before it goes.
  FPages->OnPageDeleting = [this](TkwPDFPage* APage) { PageDeleting(APage); };
}

void TkwPDFCatalog::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) throw EkwPDFAbortException();
  FDictionary = ADictionary;
  FNames.reset();
  FOutlines.reset();
  FBookmarks.reset();
  TkwPDFDictionary* pages = ADictionary->GetDictionary("Pages");
  if (pages) {
    LockedOperation([&] { FPages->Read(pages); });
  } else {
    // No page tree: once the file has been scanned, its page objects stand
    // in for one; before that, the scan may find a better catalog.
    TkwPDFDocumentRepository* repository = GetRepository();
    if (!repository || !repository->IsRecovered()) throw EkwPDFAbortException();
    LockedOperation([&] { FPages->ReadWithoutTree(); });
    // A recovered file whose scan finds no pages is still an abort.
    if (FPages->Count() == 0) throw EkwPDFAbortException();
  }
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

TkwPDFOutlines& TkwPDFCatalog::Outlines() {
  std::lock_guard lock(FOutlinesLock);
  if (!FOutlines) {
    TkwPDFRef<TkwPDFOutlines> outlines(new TkwPDFOutlines(this, this));
    TkwPDFDictionary* root = FDictionary ? FDictionary->GetDictionary("Outlines") : nullptr;
    try {
      outlines->Read(root);
    } catch (const EkwPDFError& e) {
      // A damaged tree is shown as no outline at all.
      outlines = new TkwPDFOutlines(this, this);
      if (TkwPDFDocumentRepository* repository = GetRepository())
        repository->Warnings().Add("Outline tree unreadable", e);
    }
    FOutlines = outlines;
  }
  return *FOutlines;
}

TkwPDFBookmarkList& TkwPDFCatalog::Bookmarks() {
  std::lock_guard lock(FOutlinesLock);
  if (!FBookmarks) {
    FBookmarks = new TkwPDFBookmarkList(this);
    FBookmarks->ReadFrom(Outlines());
  }
  return *FBookmarks;
}

void TkwPDFCatalog::AppendOutlines(TkwPDFDictionary* ARoot) {
  std::lock_guard lock(FOutlinesLock);
  // When no item is appended, the bookmarks are kept and no change is reported; otherwise they are
  // built again on next use.
  if (Outlines().AppendItems(ARoot) > 0) {
    FBookmarks.reset();
    BookmarksChanged();
  }
}

void TkwPDFCatalog::BookmarksChanged() { Changed({TkwPDFDocumentChange::dcModified, TkwPDFDocumentChange::dcOutlines}); }

TkwPDFInteractiveOperation TkwPDFCatalog::OpenAction() {
  TkwPDFInteractiveOperation operation;
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!FDictionary || !repository) return operation;
  try {
    // Resolved first, so a reference to an array is also taken as an explicit destination.
    TkwPDFBase* value = repository->ResolveReference(FDictionary->GetValue("OpenAction"));
    if (kwAsArray(value)) {
      if (TkwPDFDestinationInfoRef info = kwGetDestinationInfo(*repository, FDictionary.get(), "OpenAction"))
        operation.FDestination = info->GetDestination(this, true);
    } else {
      // Anything else is read as an action entry, given directly or by reference.
      operation.FAction = kwGetActionEntry(*repository, FDictionary.get(), "OpenAction");
    }
  } catch (const EkwPDFError& e) {
    repository->Warnings().Add("Opening action unreadable", e);
  }
  return operation;
}

void TkwPDFCatalog::LockChanges(const std::function<bool()>& AFunc) {
  BeginUpdate();
  bool layout;
  {
    // The update is cancelled here only when AFunc throws.
    TkwScopeGuard undo([&] { CancelUpdate(); }, kwOnFailure);
    layout = AFunc();
  }
  // AFunc's result chooses the ending: true ends the update, false cancels it.
  if (layout)
    EndUpdate();
  else
    CancelUpdate();
}

void TkwPDFCatalog::PageDeleting(TkwPDFPage* APage) {
  BatchOperation([&] {
    // Outline items that lead to the page (looked up while the named
    // destinations still exist); the bookmarks are built again.
    if (Outlines().RemoveItemsLeadingTo(APage) > 0) {
      // The lock is taken only to drop the bookmarks.
      std::lock_guard lock(FOutlinesLock);
      FBookmarks.reset();
    }
    // Named destinations whose target is the page.
    TkwPDFCustomTree& dests = Names().PageDestinations();
    // The keys are copied first, since Remove changes the tree during the loop.
    std::vector<std::string> keys = dests.GetKeys();
    for (const std::string& key : keys) {
      TkwPDFBase* raw = dests.GetRawValue(key);
      // A dictionary value holds its destination array under "D".
      if (auto* d = kwAsDictionary(raw)) raw = d->GetObject("D");
      auto* array = kwAsArray(raw);
      // The first element is compared by object number with the page; an empty array is skipped.
      if (array && array->Count() > 0 && array->GetElement(0)->Number() == APage->Number()) dests.Remove(key);
    }
    // The outside callback runs last, inside the same batch.
    if (OnPageDeleting) OnPageDeleting(APage);
  });
}

}  // namespace kw
