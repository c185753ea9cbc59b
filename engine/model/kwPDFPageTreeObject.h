#pragma once
// The page tree: nodes carrying the inheritable page attributes, and the
// root list that keeps every page flat in document order.
#include <functional>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/model/kwPDFResources.h"

namespace kw {

class TkwPDFPage;

// The view rotation: the four ways a page can be turned on screen.
enum class TkwPDFRotationAngle { ra0, raPlus90, raMinus90, ra180 };
int kwRotationAngleToDegrees(TkwPDFRotationAngle AAngle);

class TkwPDFPageTreeObject : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;

  // Effective values: own where given, else inherited (see the node chain).
  TkwPDFRectangle MediaBox() const;
  TkwPDFRectangle CropBox() const;
  TkwPDFRectangle BleedBox() const;
  TkwPDFRectangle ArtBox() const;
  TkwPDFRectangle TrimBox() const;
  int32_t RotationAngle() const;
  uint32_t UserUnit() const;
  TkwPDFResources* Resources() const;

  // The own values as read (an empty rectangle: not given here).
  const TkwPDFRectangle& OwnMediaBox() const { return FMediaBox; }
  const TkwPDFRectangle& OwnCropBox() const { return FCropBox; }
  bool UseParentRotationAngle() const { return FUseParentRotationAngle; }
  void SetMediaBox(const TkwPDFRectangle& ABox) { FMediaBox = ABox; }
  void SetCropBox(const TkwPDFRectangle& ABox) { FCropBox = ABox; }
  void SetRotationAngle(int32_t AAngle) {
    FRotationAngle = AAngle;
    FUseParentRotationAngle = false;
  }
  virtual int PageCount() const { return 0; }

protected:
  // The nearest enclosing tree object, or nullptr at the root.
  TkwPDFPageTreeObject* TreeParent() const { return dynamic_cast<TkwPDFPageTreeObject*>(FParent); }
  void ReadAttributes(TkwPDFDictionary* ADictionary);

  TkwPDFRectangle FArtBox, FBleedBox, FTrimBox, FCropBox, FMediaBox;
  // The "Resources" value as read; the resources object is made on first use.
  TkwPDFBaseRef FResourcesValue;
  mutable TkwPDFResourcesRef FResources;
  mutable std::mutex FResourcesLock;
  uint32_t FUserUnit = 0;
  bool FUseParentRotationAngle = true;
  int32_t FRotationAngle = 0;
};

class TkwPDFPageList;

// An intermediate node ("Pages") with its children in order.
class TkwPDFPageTreeNode : public TkwPDFPageTreeObject {
public:
  using TkwPDFPageTreeObject::TkwPDFPageTreeObject;
  std::string GetTypeName() const override { return "Pages"; }
  int PageCount() const override;
  const std::vector<TkwPDFRef<TkwPDFPageTreeObject>>& Children() const { return FChildren; }
  void AddChild(TkwPDFPageTreeObject* AChild) { FChildren.emplace_back(AChild); }
  void RemoveChild(TkwPDFPageTreeObject* AChild);

protected:
  // Reads the node's attributes and kids; APath holds the numbers of the
  // nodes from the root down to this one, so a cycle ends there. A node or
  // page listed twice is read twice (the root bounds the total work).
  void ReadNode(TkwPDFDictionary* ADictionary, std::unordered_set<int32_t>& APath, int ADepth);
  TkwPDFPageList* Root();

  std::vector<TkwPDFRef<TkwPDFPageTreeObject>> FChildren;
};

// The root of the page tree, owned by the catalog: every page flat, in order.
class TkwPDFPageList : public TkwPDFPageTreeNode {
public:
  using TkwPDFPageTreeNode::TkwPDFPageTreeNode;

  int Count() const { return static_cast<int>(FItems.size()); }
  // Throws EkwPDFArgumentException outside 0..Count-1.
  TkwPDFPage* GetPage(int AIndex) const;
  TkwPDFPage* operator[](int AIndex) const { return GetPage(AIndex); }
  int IndexOf(const TkwPDFPage* APage) const;
  TkwPDFPage* FindByNumber(int32_t ANumber) const;
  void Delete(int AIndex);
  void Delete(TkwPDFPage* APage);
  void Move(int AFromIndex, int AToIndex);
  void Move(const std::vector<int>& AIndexes, int ATargetIndex);
  void Clear();

  // Fired before a page leaves the list.
  std::function<void(TkwPDFPage*)> OnPageDeleting;
  // Handed to every page: fired when a page releases its cached data.
  std::function<void(TkwPDFPage*)> OnPagePack;

  // Makes a page from a kid dictionary found under ANode.
  void CreatePage(TkwPDFPageTreeNode* ANode, TkwPDFDictionary* ADictionary, int32_t ANumber);

  // Nesting deeper than this is not read.
  static constexpr int kMaxDepth = 256;
  // At most this many nodes and pages are read in all: a tree that lists
  // shared nodes repeatedly cannot grow without bound.
  static constexpr int kMaxVisits = 1 << 18;
  // Counts a node or page about to be read; false (and a warning, once) when
  // the bound is reached.
  bool Visit();
  // What reading the tree repaired or left out, in the order met.
  const std::vector<std::string>& ReadWarnings() const { return FReadWarnings; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  int FVisits = 0;
  std::vector<std::string> FReadWarnings;
  std::vector<TkwPDFRef<TkwPDFPage>> FItems;
  std::unordered_map<int32_t, TkwPDFPage*> FDictionary;
};

}  // namespace kw
