#include "engine/model/kwPDFOutline.h"

#include <algorithm>

#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {

std::vector<TkwPDFOutline*> TkwPDFOutlineItem::Children() const {
  std::vector<TkwPDFOutline*> children;
  for (TkwPDFOutline* child = FFirst; child; child = child->FNext) children.push_back(child);
  return children;
}

void TkwPDFOutlineItem::RecalculateCount() {
  FCount = 0;
  for (TkwPDFOutline* child = FFirst; child; child = child->FNext) {
    ++FCount;
    if (!child->FClosed) FCount += child->FCount;
  }
}

void TkwPDFOutlineItem::ReadChildren(TkwPDFDictionary* ADictionary, TkwPDFOutlines& ARoot, int ADepth) {
  int32_t count = ADictionary->GetInteger("Count", 0);
  FClosed = count <= 0;
  if (ADepth >= TkwPDFOutlines::kMaxDepth) return;
  TkwPDFDictionary* dict = ADictionary->GetDictionary("First");
  if (dict == ADictionary) return;
  bool first = true;
  while (dict) {
    // A chain (or a child) that returns to an item already read ends there.
    if (!ARoot.FVisited.insert(dict).second) break;
    if (static_cast<int>(ARoot.FItems.size()) >= TkwPDFOutlines::kMaxItems) {
      if (!ARoot.FCutWarned)
        if (TkwPDFDocumentRepository* repository = GetRepository())
          repository->Warnings().Add("Outline tree too large: items beyond the bound are not read");
      ARoot.FCutWarned = true;
      break;
    }
    if (first && dict->Contains("Prev")) throw EkwPDFException(skwPDFDocumentInvalidFormatMessage, dict->Number());
    first = false;
    TkwPDFRef<TkwPDFOutline> item(new TkwPDFOutline(this, ARoot.FCatalog));
    item->SetNumber(dict->Number());
    item->FPrev = FLast;
    if (FLast)
      FLast->FNext = item.get();
    else
      FFirst = item.get();
    FLast = item.get();
    ARoot.FItems.push_back(item);
    item->ReadItem(dict);
    if (ARoot.OnCreateItem) ARoot.OnCreateItem(item.get());
    item->ReadChildren(dict, ARoot, ADepth + 1);
    dict = dict->GetDictionary("Next");
  }
  RecalculateCount();
}

void TkwPDFOutline::ReadItem(TkwPDFDictionary* ADictionary) {
  FTitle = ADictionary->GetTextString("Title");
  if (TkwPDFDocumentRepository* repository = GetRepository())
    kwReadActionAndDestination(*repository, ADictionary, "Outline item", FAction, FDestinationInfo);
  FColor = ADictionary->GetDoubleArray("C");
  int32_t flags = ADictionary->GetInteger("F", 0);
  if (!TkwPDFUtils::IsIntegerValid(flags)) flags = 0;
  FIsItalic = (flags & 1) != 0;
  FIsBold = (flags & 2) != 0;
}

TkwPDFCustomDestination* TkwPDFOutline::ActualDestination() {
  return kwMakeInteractiveOperation(FCatalog, FAction.get(), FDestinationInfo.get()).FDestination.get();
}

void TkwPDFOutlines::DoRead(TkwPDFDictionary* ADictionary) {
  FItems.clear();
  FVisited.clear();
  FFirst = FLast = nullptr;
  FCount = 0;
  if (!ADictionary) return;
  FVisited.insert(ADictionary);
  ReadChildren(ADictionary, *this, 0);
  FVisited.clear();
}

int TkwPDFOutlines::AppendItems(TkwPDFDictionary* ARoot) {
  if (!ARoot) return 0;
  const size_t before = FItems.size();
  const bool closed = FClosed;
  FVisited.clear();
  FVisited.insert(ARoot);
  ReadChildren(ARoot, *this, 0);
  FVisited.clear();
  FClosed = closed;
  return static_cast<int>(FItems.size() - before);
}

int TkwPDFOutlines::RemoveItemsLeadingTo(TkwPDFPage* APage) {
  std::unordered_set<TkwPDFOutline*> removed;
  std::function<void(TkwPDFOutlineItem*)> walk = [&](TkwPDFOutlineItem* AParent) {
    for (TkwPDFOutline* item = AParent->FFirst; item;) {
      TkwPDFOutline* next = item->FNext;
      TkwPDFCustomDestination* destination = nullptr;
      try {
        destination = item->ActualDestination();
      } catch (const EkwPDFError&) {
        // An item whose destination cannot be read leads to no page.
      }
      if (destination && destination->Page() == APage && removed.insert(item).second) {
        if (item->FPrev)
          item->FPrev->FNext = item->FNext;
        else
          AParent->FFirst = item->FNext;
        if (item->FNext)
          item->FNext->FPrev = item->FPrev;
        else
          AParent->FLast = item->FPrev;
        item->FPrev = item->FNext = nullptr;
      }
      walk(item);
      item = next;
    }
    AParent->RecalculateCount();
  };
  walk(this);
  if (removed.empty()) return 0;
  // The children of a removed item leave the tree with it.
  std::unordered_set<TkwPDFOutline*> gone;
  std::function<void(TkwPDFOutline*)> collect = [&](TkwPDFOutline* AItem) {
    if (!gone.insert(AItem).second) return;
    for (TkwPDFOutline* child = AItem->FFirst; child; child = child->FNext) collect(child);
  };
  for (TkwPDFOutline* item : removed) collect(item);
  std::erase_if(FItems, [&](const TkwPDFRef<TkwPDFOutline>& AItem) { return gone.count(AItem.get()) != 0; });
  Changed({TkwPDFDocumentChange::dcModified, TkwPDFDocumentChange::dcOutlines});
  return static_cast<int>(removed.size());
}

}  // namespace kw
