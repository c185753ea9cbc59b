#pragma once
// The outline tree ("Outlines"): items with a title, a destination or an
// action, a colour and a style, linked as first/last child and
// previous/next sibling. The root owns every item.
#include <unordered_set>

#include "engine/model/kwPDFAction.h"

namespace kw {

class TkwPDFOutline;
class TkwPDFOutlines;

class TkwPDFOutlineItem : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  TkwPDFOutline* First() const { return FFirst; }
  TkwPDFOutline* Last() const { return FLast; }
  // Visible descendants: 1 for each child, plus the child's own count when it is open.
  int32_t Count() const { return FCount; }
  bool Closed() const { return FClosed; }
  bool HasChildren() const { return FFirst != nullptr; }
  // The children in order.
  std::vector<TkwPDFOutline*> Children() const;
  void RecalculateCount();

protected:
  friend class TkwPDFOutlines;
  // Reads the children of the item dictionary ADictionary.
  void ReadChildren(TkwPDFDictionary* ADictionary, TkwPDFOutlines& ARoot, int ADepth);
  TkwPDFOutline* FFirst = nullptr;
  TkwPDFOutline* FLast = nullptr;
  int32_t FCount = 0;
  bool FClosed = true;
};

class TkwPDFOutline : public TkwPDFOutlineItem {
public:
  TkwPDFOutline(TkwPDFOutlineItem* AParent, TkwPDFCatalog* ACatalog)
      : TkwPDFOutlineItem(AParent), FParentItem(AParent), FCatalog(ACatalog) {}
  std::string GetTypeName() const override { return "Outline"; }

  const std::u16string& Title() const { return FTitle; }
  TkwPDFOutlineItem* ParentItem() const { return FParentItem; }
  TkwPDFOutline* Prev() const { return FPrev; }
  TkwPDFOutline* Next() const { return FNext; }
  TkwPDFCustomAction* Action() const { return FAction.get(); }
  TkwPDFDestinationInfo* Destination() const { return FDestinationInfo.get(); }
  // Colour components as given ("C": 1, 3 or 4 numbers; empty when not given).
  const std::vector<double>& Color() const { return FColor; }
  bool IsBold() const { return FIsBold; }
  bool IsItalic() const { return FIsItalic; }
  // The destination, or else the destination of a go-to action; pages given
  // by index resolved. nullptr when the item leads nowhere in this document.
  TkwPDFCustomDestination* ActualDestination();

private:
  friend class TkwPDFOutlineItem;
  friend class TkwPDFOutlines;
  void ReadItem(TkwPDFDictionary* ADictionary);
  TkwPDFOutlineItem* FParentItem;
  TkwPDFCatalog* FCatalog;
  TkwPDFOutline* FPrev = nullptr;
  TkwPDFOutline* FNext = nullptr;
  std::u16string FTitle;
  TkwPDFActionRef FAction;
  TkwPDFDestinationInfoRef FDestinationInfo;
  std::vector<double> FColor;
  bool FIsBold = false, FIsItalic = false;
};

// The root of the tree.
class TkwPDFOutlines : public TkwPDFOutlineItem {
public:
  TkwPDFOutlines(TkwPDFObject* AParent, TkwPDFCatalog* ACatalog) : TkwPDFOutlineItem(AParent), FCatalog(ACatalog) {}
  std::string GetTypeName() const override { return "Outlines"; }
  // Every item of the tree, in reading order.
  const std::vector<TkwPDFRef<TkwPDFOutline>>& Items() const { return FItems; }
  // Unlinks every item whose destination is on APage (its children go with
  // it) and reports the change. Returns how many were taken out.
  int RemoveItemsLeadingTo(TkwPDFPage* APage);
  // Reads the items of another outline root (already in this document's
  // store) and links them after the last top-level item. Returns how many
  // items were read.
  int AppendItems(TkwPDFDictionary* ARoot);
  // Called for every item created while reading.
  std::function<void(TkwPDFOutline*)> OnCreateItem;

  // At most this many items are read, nested at most this deep.
  static constexpr int kMaxItems = 1 << 18;
  static constexpr int kMaxDepth = 256;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  friend class TkwPDFOutlineItem;
  TkwPDFCatalog* FCatalog;
  std::vector<TkwPDFRef<TkwPDFOutline>> FItems;
  std::unordered_set<const TkwPDFBase*> FVisited;
  bool FCutWarned = false;
};

}  // namespace kw
