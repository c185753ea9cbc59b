/*
 * Holds the editable bookmark tree built from the outline. Each list owns its bookmarks through
 * references, and each bookmark owns a child list whose parent is the bookmark itself, so a change
 * notice climbs through BookmarksChanged to the top parent. ReadFrom copies an outline item's
 * subtree recursively. Setting an action or destination drops the cached operation, and
 * GetOperation makes it again on next use.
 */
#include "engine/model/kwPDFBookmark.h"

#include "engine/model/kwPDFCatalog.h"

namespace kw {

TkwPDFBookmark* TkwPDFBookmarkList::GetItem(int AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) throw EkwPDFArgumentException("Bookmark index out of range");
  return FItems[static_cast<size_t>(AIndex)].get();
}

void TkwPDFBookmarkList::Add(TkwPDFBookmark* ABookmark) {
  TkwPDFBookmarkRef bookmark(ABookmark);
  // Without a parent or catalog, no page check is made; the destination is resolved with AInternal
  // false.
  TkwPDFCatalog* catalog = FParent ? FParent->BookmarkCatalog() : nullptr;
  if (TkwPDFDestinationInfo* info = bookmark->Destination())
    if (TkwPDFCustomDestination* destination = info->GetDestination(catalog, false))
      if (TkwPDFPage* page = destination->Page(); page && catalog && catalog->Pages().IndexOf(page) < 0)
        throw EkwPDFException("The bookmark destination can't be linked to the page in a different document.");
  bookmark->FParent = FParent;
  FItems.push_back(bookmark);
  if (FParent) FParent->BookmarksChanged();
}

void TkwPDFBookmarkList::Clear() {
  FItems.clear();
  if (FParent) FParent->BookmarksChanged();
}

void TkwPDFBookmarkList::ReadFrom(const TkwPDFOutlineItem& AItem) {
  // Unlike Add and Clear, this reports no change to the parent.
  FItems.clear();
  for (TkwPDFOutline* outline : AItem.Children()) {
    TkwPDFBookmarkRef bookmark(new TkwPDFBookmark);
    bookmark->FTitle = outline->Title();
    bookmark->FColor = outline->Color();
    bookmark->FIsBold = outline->IsBold();
    bookmark->FIsItalic = outline->IsItalic();
    // Open only when it has children and the outline item is not closed.
    bookmark->FExpanded = outline->HasChildren() && !outline->Closed();
    bookmark->FAction = outline->Action();
    bookmark->FDestinationInfo = outline->Destination();
    bookmark->FParent = FParent;
    // Recurses into the child list, whose parent is this bookmark.
    bookmark->FChildren->ReadFrom(*outline);
    FItems.push_back(bookmark);
  }
}

void TkwPDFBookmark::SetTitle(const std::u16string& ATitle) {
  FTitle = ATitle;
  BookmarksChanged();
}

void TkwPDFBookmark::SetAction(TkwPDFCustomAction* AAction) {
  FAction = AAction;
  FOperationMade = false;
  BookmarksChanged();
}

void TkwPDFBookmark::SetDestination(TkwPDFDestinationInfo* AInfo) {
  FDestinationInfo = AInfo;
  FOperationMade = false;
  BookmarksChanged();
}

const TkwPDFInteractiveOperation& TkwPDFBookmark::GetOperation() {
  if (!FOperationMade) {
    // Set first, so the operation is made at most once until a setter clears it.
    FOperationMade = true;
    FOperation = kwMakeInteractiveOperation(BookmarkCatalog(), FAction.get(), FDestinationInfo.get());
  }
  return FOperation;
}

void TkwPDFBookmark::BookmarksChanged() {
  if (FParent) FParent->BookmarksChanged();
}

}  // namespace kw
