#pragma once
// The document catalog: the page tree, the name dictionary and the metadata.
// Outlines, bookmarks and the opening action; the interactive form and
// attachments join it as their areas land.
#include "engine/model/kwPDFBookmark.h"
#include "engine/model/kwPDFDocumentNames.h"
#include "engine/model/kwPDFMetadata.h"
#include "engine/model/kwPDFPage.h"

namespace kw {

class TkwPDFCatalog : public TkwPDFObject, public IkwPDFBookmarkParent {
public:
  explicit TkwPDFCatalog(TkwPDFObject* AParent);
  std::string GetTypeName() const override { return "Catalog"; }

  TkwPDFPageList& Pages() { return *FPages; }
  const TkwPDFPageList& Pages() const { return *FPages; }
  TkwPDFMetadata& Metadata() { return *FMetadata; }
  // Read from the catalog's "Names" on first use.
  TkwPDFDocumentNames& Names();
  TkwPDFDictionary* Dictionary() const { return FDictionary.get(); }
  // The outline tree, read on first use (empty, with a warning, when damaged).
  TkwPDFOutlines& Outlines();
  // The bookmarks, built from the outline tree on first use.
  TkwPDFBookmarkList& Bookmarks();
  // Adds the items of another outline root (copied into this document's
  // store and already linked after the last item) to the outline tree; the
  // bookmarks are built again.
  void AppendOutlines(TkwPDFDictionary* ARoot);
  // "OpenAction": a destination or an action to carry out when the document
  // opens; invalid when there is none.
  TkwPDFInteractiveOperation OpenAction();
  TkwPDFCatalog* BookmarkCatalog() const override { return const_cast<TkwPDFCatalog*>(this); }
  void BookmarksChanged() override;
  bool IsEmpty() const { return FPages->Count() == 0; }
  // Calls AFunc inside an update: true ends it with a layout report, false silently.
  void LockChanges(const std::function<bool()>& AFunc);

  // Runs before a page leaves the document: removes what targets the page
  // (named destinations, outline items; links and form fields through this
  // handler).
  std::function<void(TkwPDFPage*)> OnPageDeleting;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  void PageDeleting(TkwPDFPage* APage);
  TkwPDFDictionaryRef FDictionary;
  TkwPDFRef<TkwPDFPageList> FPages;
  TkwPDFRef<TkwPDFMetadata> FMetadata;
  TkwPDFRef<TkwPDFDocumentNames> FNames;
  std::mutex FNamesLock;
  TkwPDFRef<TkwPDFOutlines> FOutlines;
  TkwPDFRef<TkwPDFBookmarkList> FBookmarks;
  std::recursive_mutex FOutlinesLock;
};

}  // namespace kw
