#pragma once
// The bookmark list: the user-facing form of the outline tree, which the
// viewer shows and edits.
#include "engine/model/kwPDFOutline.h"

namespace kw {

class TkwPDFBookmark;
class TkwPDFBookmarkList;
using TkwPDFBookmarkRef = TkwPDFRef<TkwPDFBookmark>;

// Who owns a bookmark list: gives the catalog and hears of changes.
class IkwPDFBookmarkParent {
public:
  virtual ~IkwPDFBookmarkParent() = default;
  virtual TkwPDFCatalog* BookmarkCatalog() const = 0;
  virtual void BookmarksChanged() = 0;
};

class TkwPDFBookmarkList : public TkwPDFReferencedObject {
public:
  explicit TkwPDFBookmarkList(IkwPDFBookmarkParent* AParent) : FParent(AParent) {}
  const std::vector<TkwPDFBookmarkRef>& Items() const { return FItems; }
  int Count() const { return static_cast<int>(FItems.size()); }
  // Throws EkwPDFArgumentException outside 0..Count-1.
  TkwPDFBookmark* GetItem(int AIndex) const;
  // Appends a bookmark; one whose destination page belongs to another
  // document is refused with the engine's error.
  void Add(TkwPDFBookmark* ABookmark);
  void Clear();
  // Builds the list from an outline item's children, in order.
  void ReadFrom(const TkwPDFOutlineItem& AItem);
  IkwPDFBookmarkParent* Parent() const { return FParent; }

private:
  IkwPDFBookmarkParent* FParent;
  std::vector<TkwPDFBookmarkRef> FItems;
};

class TkwPDFBookmark : public TkwPDFReferencedObject, public IkwPDFBookmarkParent {
public:
  TkwPDFBookmark() : FChildren(new TkwPDFBookmarkList(this)) {}
  const std::u16string& Title() const { return FTitle; }
  void SetTitle(const std::u16string& ATitle);
  const std::vector<double>& Color() const { return FColor; }
  bool IsBold() const { return FIsBold; }
  bool IsItalic() const { return FIsItalic; }
  // Shown with its children open (the outline item's positive "Count").
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool AValue) { FExpanded = AValue; }
  TkwPDFCustomAction* Action() const { return FAction.get(); }
  void SetAction(TkwPDFCustomAction* AAction);
  TkwPDFDestinationInfo* Destination() const { return FDestinationInfo.get(); }
  void SetDestination(TkwPDFDestinationInfo* AInfo);
  TkwPDFBookmarkList& Children() { return *FChildren; }
  // The action with its destination (resolved inside this document), made
  // on first use.
  const TkwPDFInteractiveOperation& GetOperation();
  IkwPDFBookmarkParent* Parent() const { return FParent; }

  TkwPDFCatalog* BookmarkCatalog() const override { return FParent ? FParent->BookmarkCatalog() : nullptr; }
  void BookmarksChanged() override;

private:
  friend class TkwPDFBookmarkList;
  std::u16string FTitle;
  std::vector<double> FColor;
  bool FIsBold = false, FIsItalic = false;
  bool FExpanded = false;
  TkwPDFActionRef FAction;
  TkwPDFDestinationInfoRef FDestinationInfo;
  TkwPDFRef<TkwPDFBookmarkList> FChildren;
  TkwPDFInteractiveOperation FOperation;
  bool FOperationMade = false;
  IkwPDFBookmarkParent* FParent = nullptr;
};

}  // namespace kw
