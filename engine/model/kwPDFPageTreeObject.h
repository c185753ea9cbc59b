#pragma once
// The page tree: nodes carrying the inheritable page attributes, and the
// root list that keeps every page flat in document order.
#include <atomic>
#include <functional>
#include <map>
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
  friend class TkwPDFPageList;
  // Reads the node's attributes and kids; APath holds the numbers of the
  // nodes from the root down to this one, so a cycle ends there. A node or
  // page listed twice is read twice (the root bounds the total work).
  void ReadNode(TkwPDFDictionary* ADictionary, std::unordered_set<int32_t>& APath, int ADepth);
  TkwPDFPageList* Root();

  std::vector<TkwPDFRef<TkwPDFPageTreeObject>> FChildren;
};

// The root of the page tree, owned by the catalog: every page flat, in order.
// Opening reads only the root: when its "Count" is plausible, that is the
// page count until the tree is walked. A page asked for by index before that
// is found by descending the tree by the "Count"s of its nodes, reading only
// the nodes on the way (and their kids, whose counts must add up); on any
// inconsistency the whole tree is walked (under the repository lock, so render
// threads may ask at once). When the walk finds another number of pages, the
// walk's count wins and a warning says so; the walk hands out the pages found
// by descent again where it meets them at the same place.
class TkwPDFPageList : public TkwPDFPageTreeNode {
public:
  using TkwPDFPageTreeNode::TkwPDFPageTreeNode;

  int Count() const;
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
  int PageCount() const override { return Count(); }
  // True once the tree has been walked (always for a tree read whole at open).
  bool IsWalked() const { return FWalked.load(std::memory_order_acquire); }
  // For a viewer that shows pages while the tree is still being read: the
  // page at AIndex, walking the tree only as far as that page (Count() stays
  // the root's until the walk ends); nullptr when the tree has no such page.
  TkwPDFPage* PageWalkingTo(int AIndex) const;
  // Walks on until AMorePages more pages are found or the tree ends; returns
  // the number of pages found so far. IsWalked() tells whether it ended.
  int WalkFurther(int AMorePages);

  // Fired before a page leaves the list.
  std::function<void(TkwPDFPage*)> OnPageDeleting;
  // Handed to every page: fired when a page releases its cached data.
  std::function<void(TkwPDFPage*)> OnPagePack;

  // For a catalog without a page tree: the file's page objects in file order.
  void ReadWithoutTree() {
    Clear();
    Walk();
  }

  // Appends a page made from ADictionary under ANode (pages copied in).
  void CreatePage(TkwPDFPageTreeNode* ANode, TkwPDFDictionary* ADictionary, int32_t ANumber);

  // Nesting deeper than this is not read.
  static constexpr int kMaxDepth = 256;
  // At most this many nodes and pages are read in all: a tree that lists
  // shared nodes repeatedly cannot grow without bound.
  static constexpr int kMaxVisits = 1 << 18;
  // Counts a node or page about to be read; false (and a warning, once) when
  // the bound is reached.
  bool Visit();

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  friend class TkwPDFPageTreeNode;
  // Walks the tree when that has not happened yet.
  void EnsureWalked() const;
  void Walk();
  // The walk after open goes step by step, so that it can stop after a given
  // page and go on later (under the repository lock): one frame per node on
  // the way down, each with the next kid to read.
  struct TWalkFrame {
    TkwPDFPageTreeNode* Node;
    TkwPDFDictionaryRef Dictionary;
    TkwPDFArray* Kids;
    size_t Next;
    int Depth;
    int32_t Number;
  };
  // Walks on (lock held) until ACount pages are found or the tree ends.
  void WalkTo(size_t ACount);
  void BeginStepWalk();
  // Reads the next kid (ANumber: its object number); false when the tree has ended.
  bool WalkStep(int32_t& ANumber);
  void EndWalk();
  std::vector<TWalkFrame> FWalkStack;
  std::unordered_set<int32_t> FWalkPath;
  bool FStepWalkBegun = false;
  void ReadTree();
  // The page at AIndex found by the nodes' counts (lock held), or nullptr
  // when they do not lead there; after one failure the walk decides.
  TkwPDFPage* PageByCounts(size_t AIndex);
  struct TCountedKid {
    int32_t Number;
    int64_t Count;
    bool IsPage;
  };
  // The kids of a node on the way down, when their counts add up to ACount.
  bool CountedKids(TkwPDFDictionary* ADictionary, int64_t ACount, const std::unordered_set<int32_t>& APath,
                   std::vector<TCountedKid>& AKids);
  struct TCountedNode {
    TkwPDFRef<TkwPDFPageTreeNode> Node;
    std::vector<TCountedKid> Kids;
    bool Walked = false;  // the walk has taken the node over
  };
  // Nodes found by descent, by their parent and object number; the root's
  // kids under the root's number.
  std::map<std::pair<const TkwPDFPageTreeNode*, int32_t>, TCountedNode> FCountedNodes;
  std::vector<TCountedKid> FRootKids;
  // Pages found by descent, by index.
  std::unordered_map<size_t, TkwPDFRef<TkwPDFPage>> FCountedPages;
  // Pages appended since the page list was last cleared (the place a
  // page found by the counts is looked for, whatever was deleted meanwhile).
  size_t FAppended = 0;
  bool FCountsFailed = false;
  bool FRootAttributesRead = false;
  // The pages of a file whose page tree yields none: its page objects in
  // file order (with a warning).
  void ReadFoundPages();
  void AppendPage(TkwPDFPageTreeNode* ANode, TkwPDFDictionary* ADictionary, int32_t ANumber);
  void AddWarning(const std::string& AMessage, int32_t ANumber);

  int FVisits = 0;
  // Set while the walk runs (under the lock): a page asked for meanwhile on
  // the walking thread does not start a second walk.
  bool FWalking = false;
  // A walk after open skips a kid that cannot be read (with a warning), as
  // the document is open by then; the walk at open lets it fail the open.
  bool FLazyWalk = false;
  // The root as read at open, until the walk.
  TkwPDFDictionaryRef FRoot;
  // The root's "Count" when plausible, else -1 (and the tree was walked at open).
  int FDeclaredCount = -1;
  std::atomic<bool> FWalked{true};
  // Only for a list without a repository (nothing to walk then).
  mutable std::recursive_mutex FWalkLock;
  std::vector<TkwPDFRef<TkwPDFPage>> FItems;
  std::unordered_map<int32_t, TkwPDFPage*> FDictionary;
};

}  // namespace kw
