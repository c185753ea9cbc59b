#pragma once
// The document catalog: the page tree, the name dictionary and the metadata.
// Outlines, the interactive form, actions and attachments join it as their
// areas land.
#include "engine/model/kwPDFDocumentNames.h"
#include "engine/model/kwPDFMetadata.h"
#include "engine/model/kwPDFPage.h"

namespace kw {

class TkwPDFCatalog : public TkwPDFObject {
public:
  explicit TkwPDFCatalog(TkwPDFObject* AParent);
  std::string GetTypeName() const override { return "Catalog"; }

  TkwPDFPageList& Pages() { return *FPages; }
  const TkwPDFPageList& Pages() const { return *FPages; }
  TkwPDFMetadata& Metadata() { return *FMetadata; }
  // Read from the catalog's "Names" on first use.
  TkwPDFDocumentNames& Names();
  TkwPDFDictionary* Dictionary() const { return FDictionary.get(); }
  bool IsEmpty() const { return FPages->Count() == 0; }
  // Calls AFunc inside an update: true ends it with a layout report, false silently.
  void LockChanges(const std::function<bool()>& AFunc);

  // Runs before a page leaves the document: removes what targets the page
  // (named destinations now; outline items, links and form fields join as
  // their areas land).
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
};

}  // namespace kw
