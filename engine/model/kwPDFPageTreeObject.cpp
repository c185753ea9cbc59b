#include "engine/model/kwPDFPageTreeObject.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFPage.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {

int kwRotationAngleToDegrees(TkwPDFRotationAngle AAngle) {
  switch (AAngle) {
    case TkwPDFRotationAngle::raPlus90: return 90;
    case TkwPDFRotationAngle::raMinus90: return -90;
    case TkwPDFRotationAngle::ra180: return 180;
    default: return 0;
  }
}

// ---- inheritable attributes ---------------------------------------------------

TkwPDFRectangle TkwPDFPageTreeObject::MediaBox() const {
  if (!FMediaBox.IsNull()) return FMediaBox;
  TkwPDFPageTreeObject* parent = TreeParent();
  return parent ? parent->MediaBox() : TkwPDFRectangle();
}

// CropBox is inheritable like MediaBox: the nearest one on the way up wins,
// and only without any does the MediaBox stand in.
TkwPDFRectangle TkwPDFPageTreeObject::CropBox() const {
  for (const TkwPDFPageTreeObject* node = this; node; node = node->TreeParent())
    if (!node->FCropBox.IsNull()) return node->FCropBox;
  return MediaBox();
}

TkwPDFRectangle TkwPDFPageTreeObject::BleedBox() const {
  if (!FBleedBox.IsNull()) return FBleedBox;
  TkwPDFPageTreeObject* parent = TreeParent();
  TkwPDFRectangle inherited = parent ? parent->BleedBox() : TkwPDFRectangle();
  return inherited.IsNull() ? CropBox() : inherited;
}

TkwPDFRectangle TkwPDFPageTreeObject::ArtBox() const {
  if (!FArtBox.IsNull()) return FArtBox;
  TkwPDFPageTreeObject* parent = TreeParent();
  TkwPDFRectangle inherited = parent ? parent->ArtBox() : TkwPDFRectangle();
  return inherited.IsNull() ? CropBox() : inherited;
}

TkwPDFRectangle TkwPDFPageTreeObject::TrimBox() const {
  if (!FTrimBox.IsNull()) return FTrimBox;
  TkwPDFPageTreeObject* parent = TreeParent();
  return parent ? parent->TrimBox() : TkwPDFRectangle();
}

int32_t TkwPDFPageTreeObject::RotationAngle() const {
  if (!FUseParentRotationAngle) return FRotationAngle;
  TkwPDFPageTreeObject* parent = TreeParent();
  return parent ? parent->RotationAngle() : 0;
}

uint32_t TkwPDFPageTreeObject::UserUnit() const {
  if (FUserUnit != 0) return FUserUnit;
  TkwPDFPageTreeObject* parent = TreeParent();
  return parent ? parent->UserUnit() : 1;
}

TkwPDFResources* TkwPDFPageTreeObject::Resources() const {
  {
    std::lock_guard lock(FResourcesLock);
    if (!FResources && FResourcesValue)
      if (TkwPDFDocumentRepository* repository = GetRepository())
        FResources = repository->CreateResources(FResourcesValue.get());
  }
  if (FResources) return FResources.get();
  TkwPDFPageTreeObject* parent = TreeParent();
  return parent ? parent->Resources() : nullptr;
}

void TkwPDFPageTreeObject::ReadAttributes(TkwPDFDictionary* D) {
  FArtBox = D->GetRectangle("ArtBox");
  FBleedBox = D->GetRectangle("BleedBox");
  FCropBox = D->GetRectangle("CropBox");
  FMediaBox = D->GetRectangle("MediaBox");
  FTrimBox = D->GetRectangle("TrimBox");
  int32_t unit = D->GetInteger("UserUnit", 1);
  FUserUnit = unit >= 1 ? static_cast<uint32_t>(unit) : 1;
  if (D->Contains("Rotate")) {
    FRotationAngle = D->GetInteger("Rotate", kwInvalidValue);
    if (!TkwPDFUtils::IsIntegerValid(FRotationAngle)) FRotationAngle = 0;
    FUseParentRotationAngle = false;
  }
  TkwPDFBase* resources = nullptr;
  if (D->TryGetObject("Resources", resources)) FResourcesValue = resources;
}

// ---- nodes ----------------------------------------------------------------------

int TkwPDFPageTreeNode::PageCount() const {
  int count = 0;
  for (auto& child : FChildren) count += child->PageCount();
  return count;
}

void TkwPDFPageTreeNode::RemoveChild(TkwPDFPageTreeObject* AChild) {
  std::erase_if(FChildren, [&](const TkwPDFRef<TkwPDFPageTreeObject>& c) { return c.get() == AChild; });
}

TkwPDFPageList* TkwPDFPageTreeNode::Root() {
  TkwPDFObject* node = this;
  while (node && !dynamic_cast<TkwPDFPageList*>(node)) node = node->Parent();
  return static_cast<TkwPDFPageList*>(node);
}

void TkwPDFPageTreeNode::ReadNode(TkwPDFDictionary* D, std::unordered_set<int32_t>& APath, int ADepth) {
  ReadAttributes(D);
  TkwPDFDocumentRepository* repository = GetRepository();
  std::string type = D->GetName("Type");
  TkwPDFArray* kids = D->GetArray("Kids");
  if (type == "Page" || !kids) {
    // A root that is really a page still yields that page.
    if (type == "Page") Root()->CreatePage(this, D, D->Number());
    return;
  }
  // A node is what lists kids, whatever its (damaged) type says.
  if (!type.empty() && type != "Pages")
    Root()->AddWarning("Page tree node of type " + type + "; read as a node", D->Number());
  TkwPDFPageList* root = Root();
  for (const TkwPDFBaseRef& kid : kids->Elements()) {
    auto* ref = kwAsReference(kid.get());
    if (!ref || !repository) continue;  // a direct dictionary yields nothing
    int32_t number = ref->Number();
    // Only a node on the path from the root is a cycle; one listed twice
    // beside itself is read each time.
    if (APath.count(number)) continue;
    auto readKid = [&] {
      TkwPDFDictionary* dict = kwAsDictionary(repository->GetObject(number));
      if (!dict) return true;
      if (!root->Visit()) return false;
      const std::string kidType = dict->GetName("Type");
      // A kid that lists kids of its own is a node, whatever its (damaged)
      // type says, unless it is typed a page; any other dictionary, even one
      // typed Pages without kids, is a leaf and read as a page.
      if (kidType != "Page" && dict->GetArray("Kids")) {
        if (ADepth >= TkwPDFPageList::kMaxDepth) return true;
        TkwPDFRef<TkwPDFPageTreeNode> node(new TkwPDFPageTreeNode(this));
        node->SetNumber(number);
        APath.insert(number);
        TkwScopeGuard leave([&] { APath.erase(number); });
        node->ReadNode(dict, APath, ADepth + 1);
        AddChild(node.get());
      } else {
        if (kidType != "Page")
          root->AddWarning(kidType.empty() ? std::string("Page tree kid without a type; read as a page")
                                           : "Page tree kid of type " + kidType + "; read as a page",
                           number);
        root->AppendPage(this, dict, number);
      }
      return true;
    };
    if (!root->FLazyWalk) {
      if (!readKid()) return;
      continue;
    }
    try {
      if (!readKid()) return;
    } catch (const EkwPDFError& e) {
      EkwPDFError placed(e);
      placed.AtPlace(number, -1);
      repository->Warnings().Add("Page tree entry unreadable; skipped", placed);
    }
  }
}

// ---- the root list -------------------------------------------------------------

namespace {

// The root's "Count" when it can stand for the number of pages before the
// tree is walked: a root of type Pages with kids, and a count from 1 up to
// the number of objects (each page is an object of its own), else -1.
int PlausibleCount(TkwPDFDictionary* ARoot, TkwPDFDocumentRepository* ARepository) {
  if (!ARepository || ARoot->GetName("Type") != "Pages") return -1;
  TkwPDFArray* kids = ARoot->GetArray("Kids");
  if (!kids || kids->Count() == 0) return -1;
  int32_t count = ARoot->GetInteger("Count", kwInvalidValue);
  if (!TkwPDFUtils::IsIntegerValid(count) || count < 1 || count > TkwPDFPageList::kMaxVisits) return -1;
  if (static_cast<size_t>(count) > ARepository->ObjectCount()) return -1;
  return count;
}

}  // namespace

void TkwPDFPageList::DoRead(TkwPDFDictionary* ADictionary) {
  Clear();
  FRoot = ADictionary;
  FDeclaredCount = PlausibleCount(ADictionary, GetRepository());
  if (FDeclaredCount >= 0) {
    // The walk waits for the first page asked for.
    FWalked.store(false, std::memory_order_release);
    return;
  }
  Walk();
}

void TkwPDFPageList::EnsureWalked() const {
  if (FWalked.load(std::memory_order_acquire)) return;
  TkwPDFDocumentRepository* repository = GetRepository();
  std::lock_guard lock(repository ? repository->Lock() : FWalkLock);
  const_cast<TkwPDFPageList*>(this)->WalkTo(SIZE_MAX);
}

TkwPDFPage* TkwPDFPageList::PageWalkingTo(int AIndex) const {
  if (AIndex < 0) return nullptr;
  if (!FWalked.load(std::memory_order_acquire)) {
    TkwPDFDocumentRepository* repository = GetRepository();
    std::lock_guard lock(repository ? repository->Lock() : FWalkLock);
    if (!FWalked.load(std::memory_order_acquire)) {
      const_cast<TkwPDFPageList*>(this)->WalkTo(static_cast<size_t>(AIndex) + 1);
      // Still walking: the list grows under the lock, so it is read under it.
      if (!FWalked.load(std::memory_order_acquire))
        return static_cast<size_t>(AIndex) < FItems.size() ? FItems[static_cast<size_t>(AIndex)].get() : nullptr;
    }
  }
  return AIndex < Count() ? FItems[static_cast<size_t>(AIndex)].get() : nullptr;
}

int TkwPDFPageList::WalkFurther(int AMorePages) {
  TkwPDFDocumentRepository* repository = GetRepository();
  std::lock_guard lock(repository ? repository->Lock() : FWalkLock);
  WalkTo(FItems.size() + static_cast<size_t>(std::max(AMorePages, 0)));
  return static_cast<int>(FItems.size());
}

void TkwPDFPageList::WalkTo(size_t ACount) {
  // A page asked for on the walking thread itself (while a page is read)
  // gets what has been found so far.
  if (FWalked.load(std::memory_order_acquire) || FWalking) return;
  FWalking = true;
  TkwScopeGuard done([&] { FWalking = false; });
  if (!FStepWalkBegun) {
    FStepWalkBegun = true;
    BeginStepWalk();
  }
  while (!FWalked.load(std::memory_order_relaxed) && FItems.size() < ACount) {
    int32_t number = kwNoObjectNumber;
    bool more = true;
    try {
      more = WalkStep(number);
    } catch (const EkwPDFError& e) {
      EkwPDFError placed(e);
      placed.AtPlace(number, -1);
      if (TkwPDFDocumentRepository* repository = GetRepository())
        repository->Warnings().Add("Page tree entry unreadable; skipped", placed);
    }
    if (!more) EndWalk();
  }
}

void TkwPDFPageList::BeginStepWalk() {
  FItems.clear();
  FAppended = 0;
  FDictionary.clear();
  FChildren.clear();
  FVisits = 0;
  FLazyWalk = true;
  FWalkStack.clear();
  FWalkPath.clear();
  if (!FRoot) return EndWalk();
  try {
    // The root was checked at open: a "Pages" node with kids. Its
    // attributes may have been read to find a page by the counts: pages
    // handed out then inherit them, so they are not read again.
    if (!FRootAttributesRead) ReadAttributes(FRoot.get());
    FRootAttributesRead = true;
  } catch (const EkwPDFError& e) {
    AddWarning(std::string("Page tree unreadable: ") + e.what() + "; the pages read before stay", FRoot->Number());
    return EndWalk();
  }
  TkwPDFArray* kids = FRoot->GetArray("Kids");
  if (!kids) return EndWalk();
  if (TkwPDFUtils::IsIntegerValid(FRoot->Number())) FWalkPath.insert(FRoot->Number());
  FWalkStack.push_back({this, FRoot, kids, 0, 0, FRoot->Number()});
}

bool TkwPDFPageList::WalkStep(int32_t& ANumber) {
  while (!FWalkStack.empty() && FWalkStack.back().Next >= FWalkStack.back().Kids->Count()) {
    FWalkPath.erase(FWalkStack.back().Number);
    FWalkStack.pop_back();
  }
  if (FWalkStack.empty()) return false;
  TWalkFrame& frame = FWalkStack.back();
  TkwPDFBase* kid = frame.Kids->Elements()[frame.Next++].get();
  TkwPDFDocumentRepository* repository = GetRepository();
  auto* ref = kwAsReference(kid);
  if (!ref || !repository) return true;  // a direct dictionary yields nothing
  int32_t number = ref->Number();
  ANumber = number;
  // Only a node on the path from the root is a cycle; one listed twice
  // beside itself is read each time.
  if (FWalkPath.count(number)) return true;
  TkwPDFDictionary* dict = kwAsDictionary(repository->GetObject(number));
  if (!dict) return true;
  if (!Visit()) {
    FWalkStack.clear();
    return false;
  }
  const std::string kidType = dict->GetName("Type");
  // As in ReadNode: what lists kids is a node unless it is typed a page;
  // any other dictionary (a Pages node without kids too) is read as a page.
  if (kidType == "Page" || !dict->GetArray("Kids")) {
    if (kidType != "Page")
      AddWarning(kidType.empty() ? std::string("Page tree kid without a type; read as a page")
                                 : "Page tree kid of type " + kidType + "; read as a page",
                 number);
    AppendPage(frame.Node, dict, number);
    return true;
  }
  if (frame.Depth >= kMaxDepth) return true;
  int depth = frame.Depth + 1;
  TkwPDFRef<TkwPDFPageTreeNode> node;
  // A node found on the way to a page by the counts is the same node here
  // (the first time the walk meets it under the same parent).
  auto counted = FCountedNodes.find(std::make_pair(static_cast<const TkwPDFPageTreeNode*>(frame.Node), number));
  if (counted != FCountedNodes.end() && !counted->second.Walked) {
    counted->second.Walked = true;
    node = counted->second.Node;
  } else {
    node = TkwPDFRef<TkwPDFPageTreeNode>(new TkwPDFPageTreeNode(frame.Node));
    node->SetNumber(number);
    node->ReadAttributes(dict);
  }
  frame.Node->AddChild(node.get());
  if (TkwPDFArray* kids = dict->GetArray("Kids")) {
    FWalkPath.insert(number);
    FWalkStack.push_back({node.get(), TkwPDFDictionaryRef(dict), kids, 0, depth, number});
  }
  return true;
}

void TkwPDFPageList::EndWalk() {
  FWalkStack.clear();
  FWalkPath.clear();
  // As after a whole walk: the mapped pages it read go.
  if (TkwPDFDocumentRepository* repository = GetRepository()) repository->DropReadFilePages();
  if (FRoot && FDeclaredCount >= 0 && static_cast<size_t>(FDeclaredCount) != FItems.size())
    AddWarning("The page tree's Count says " + std::to_string(FDeclaredCount) + " pages; " +
                   std::to_string(FItems.size()) + " were found",
               FRoot->Number());
  // Pages may have been handed out while the walk went on: only a tree that
  // yielded none gives way to the file's page objects here.
  if (FItems.empty()) ReadFoundPages();
  FRoot.reset();
  FWalked.store(true, std::memory_order_release);
}

void TkwPDFPageList::Walk() {
  FItems.clear();
  FAppended = 0;
  FDictionary.clear();
  FChildren.clear();
  FVisits = 0;
  FWalking = true;
  FLazyWalk = FDeclaredCount >= 0;
  TkwScopeGuard done([&] {
    FWalking = false;
    FRoot.reset();
    FWalked.store(true, std::memory_order_release);
  });
  int32_t declared = 0;
  if (FRoot) {
    ReadTree();
    declared = FRoot->GetInteger("Count", 0);
  }
  // A tree that yields no page, or fewer than its root's Count, is damaged:
  // the file's page objects replace it when there are more of them.
  if (FItems.empty() || (declared > 0 && static_cast<size_t>(declared) > FItems.size())) ReadFoundPages();
}

void TkwPDFPageList::ReadTree() {
  std::unordered_set<int32_t> path;
  if (TkwPDFUtils::IsIntegerValid(FRoot->Number())) path.insert(FRoot->Number());
  // A walk after open, or over a structure that was already rebuilt by a
  // scan, keeps what it read; the first walk at open lets a damaged tree fail
  // the open, so that the file is scanned and read again.
  TkwPDFDocumentRepository* repository = GetRepository();
  if (FLazyWalk || (repository && repository->IsRecovered())) {
    try {
      ReadNode(FRoot.get(), path, 0);
    } catch (const EkwPDFError& e) {
      AddWarning(std::string("Page tree unreadable: ") + e.what() + "; the pages read before stay", FRoot->Number());
    }
  } else {
    ReadNode(FRoot.get(), path, 0);
  }
  // The walk read page objects from all over the file; the pages it mapped
  // in are not needed for drawing one page.
  if (TkwPDFDocumentRepository* repository = GetRepository()) repository->DropReadFilePages();
  if (FDeclaredCount >= 0 && static_cast<size_t>(FDeclaredCount) != FItems.size())
    AddWarning("The page tree's Count says " + std::to_string(FDeclaredCount) + " pages; " +
                   std::to_string(FItems.size()) + " were found",
               FRoot->Number());
}

void TkwPDFPageList::ReadFoundPages() {
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!repository) return;
  std::vector<int32_t> found = repository->FindPageObjects(static_cast<size_t>(kMaxVisits));
  const size_t fromTree = FItems.size();
  if (found.size() <= fromTree) return;
  FItems.clear();
  FAppended = 0;
  FDictionary.clear();
  FChildren.clear();
  for (int32_t number : found) {
    try {
      if (auto* dict = kwAsDictionary(repository->GetObject(number))) AppendPage(this, dict, number);
    } catch (const EkwPDFError& e) {
      repository->Warnings().Add("Page object unreadable; skipped", e);
    }
  }
  AddWarning((fromTree == 0 ? std::string("The page tree yields no page")
                             : "The page tree yields only " + std::to_string(fromTree) + " of the pages its Count says") +
                 "; the " + std::to_string(FItems.size()) + " page objects found in the file are shown in file order",
             FRoot ? FRoot->Number() : kwInvalidValue);
}

void TkwPDFPageList::AddWarning(const std::string& AMessage, int32_t ANumber) {
  if (TkwPDFDocumentRepository* repository = GetRepository())
    repository->Warnings().Add(AMessage, TkwPDFUtils::IsIntegerValid(ANumber) ? ANumber : kwNoObjectNumber);
}

int TkwPDFPageList::Count() const {
  if (!FWalked.load(std::memory_order_acquire)) return FDeclaredCount;
  return static_cast<int>(FItems.size());
}

void TkwPDFPageList::Clear() {
  FItems.clear();
  FAppended = 0;
  FDictionary.clear();
  FChildren.clear();
  FWalkStack.clear();
  FWalkPath.clear();
  FStepWalkBegun = false;
  FRoot.reset();
  FDeclaredCount = -1;
  FCountedNodes.clear();
  FRootKids.clear();
  FCountedPages.clear();
  FCountsFailed = false;
  FRootAttributesRead = false;
  FWalked.store(true, std::memory_order_release);
}

bool TkwPDFPageList::Visit() {
  if (FVisits >= kMaxVisits) {
    if (FVisits++ == kMaxVisits)
      AddWarning("The page tree has more than " + std::to_string(kMaxVisits) + " nodes and pages; the rest is not read",
                 Number());
    return false;
  }
  ++FVisits;
  return true;
}

void TkwPDFPageList::CreatePage(TkwPDFPageTreeNode* ANode, TkwPDFDictionary* ADictionary, int32_t ANumber) {
  EnsureWalked();
  AppendPage(ANode, ADictionary, ANumber);
}

void TkwPDFPageList::AppendPage(TkwPDFPageTreeNode* ANode, TkwPDFDictionary* ADictionary, int32_t ANumber) {
  // A page dictionary listed twice is two pages (as other readers show it);
  // looking it up by number finds the first.
  TkwPDFRef<TkwPDFPage> page;
  // A page handed out before the walk, found by the counts at this place,
  // stays the page there.
  if (auto counted = FCountedPages.find(FAppended++);
      counted != FCountedPages.end() && counted->second->Parent() == ANode && counted->second->Number() == ANumber)
    page = counted->second;
  if (!page) {
    page = TkwPDFRef<TkwPDFPage>(
        new TkwPDFPage(ANode, TkwPDFDeferredObjectInfo{"Type", "Pages", ANumber, TkwPDFBaseRef(ADictionary)}));
    page->OnPack = OnPagePack;
    page->Read(ADictionary);
    page->SetNumber(ANumber);
  }
  FItems.push_back(page);
  if (TkwPDFUtils::IsIntegerValid(ANumber)) FDictionary.emplace(ANumber, page.get());
  ANode->AddChild(page.get());
}

TkwPDFPage* TkwPDFPageList::GetPage(int AIndex) const {
  if (!FWalked.load(std::memory_order_acquire) && AIndex >= 0) {
    TkwPDFDocumentRepository* repository = GetRepository();
    std::lock_guard lock(repository ? repository->Lock() : FWalkLock);
    if (!FWalked.load(std::memory_order_acquire)) {
      // Found by the tree's counts before any walk; else (or once a walk
      // step by step has begun) the whole tree is walked.
      TkwPDFPage* page = nullptr;
      if (!FStepWalkBegun) page = const_cast<TkwPDFPageList*>(this)->PageByCounts(static_cast<size_t>(AIndex));
      if (page) return page;
      const_cast<TkwPDFPageList*>(this)->WalkTo(SIZE_MAX);
    }
    // Asked for on the walking thread while the walk goes on: only what has been found.
    if (!FWalked.load(std::memory_order_acquire)) {
      if (static_cast<size_t>(AIndex) >= FItems.size()) throw EkwPDFArgumentException("Page index out of range");
      return FItems[static_cast<size_t>(AIndex)].get();
    }
  }
  if (AIndex < 0 || AIndex >= Count()) throw EkwPDFArgumentException("Page index out of range");
  return FItems[static_cast<size_t>(AIndex)].get();
}

int TkwPDFPageList::IndexOf(const TkwPDFPage* APage) const {
  if (!APage) {
    EnsureWalked();
    return -1;
  }
  size_t from = 0;
  if (!FWalked.load(std::memory_order_acquire)) {
    // A page's index does not change as the walk goes on: it is known as
    // soon as the walk has reached the page.
    TkwPDFDocumentRepository* repository = GetRepository();
    std::lock_guard lock(repository ? repository->Lock() : FWalkLock);
    auto* self = const_cast<TkwPDFPageList*>(this);
    while (!FWalked.load(std::memory_order_acquire)) {
      for (; from < FItems.size(); ++from)
        if (FItems[from].get() == APage) return static_cast<int>(from);
      if (FWalking) return -1;
      self->WalkTo(FItems.size() + 1);
    }
  }
  for (size_t i = from; i < FItems.size(); ++i)
    if (FItems[i].get() == APage) return static_cast<int>(i);
  return -1;
}

TkwPDFPage* TkwPDFPageList::FindByNumber(int32_t ANumber) const {
  if (!FWalked.load(std::memory_order_acquire)) {
    // The first page of that number in reading order, found as soon as the
    // walk reaches it (a destination to the first page reads no further).
    TkwPDFDocumentRepository* repository = GetRepository();
    std::lock_guard lock(repository ? repository->Lock() : FWalkLock);
    auto* self = const_cast<TkwPDFPageList*>(this);
    while (!FWalked.load(std::memory_order_acquire)) {
      if (auto it = FDictionary.find(ANumber); it != FDictionary.end()) return it->second;
      if (FWalking) return nullptr;
      self->WalkTo(FItems.size() + 1);
    }
  }
  auto it = FDictionary.find(ANumber);
  return it == FDictionary.end() ? nullptr : it->second;
}

void TkwPDFPageList::Delete(int AIndex) { Delete(GetPage(AIndex)); }

void TkwPDFPageList::Delete(TkwPDFPage* APage) {
  int index = IndexOf(APage);
  if (index < 0) return;
  TkwPDFRef<TkwPDFPage> keep(APage);
  BatchOperation([&] {
    if (OnPageDeleting) OnPageDeleting(APage);
    FItems.erase(FItems.begin() + IndexOf(APage));
    std::erase_if(FDictionary, [&](const auto& kv) { return kv.second == APage; });
    // A page listed twice stays findable through its other entry.
    if (TkwPDFUtils::IsIntegerValid(APage->Number()))
      for (const auto& other : FItems)
        if (other->Number() == APage->Number()) {
          FDictionary.emplace(other->Number(), other.get());
          break;
        }
    if (auto* node = dynamic_cast<TkwPDFPageTreeNode*>(APage->Parent())) node->RemoveChild(APage);
    LayoutChanged();
  });
}

void TkwPDFPageList::Move(int AFromIndex, int AToIndex) {
  EnsureWalked();
  AFromIndex = std::max(AFromIndex, 0);
  AToIndex = std::max(std::min(AToIndex, Count() - 1), 0);
  if (AFromIndex == AToIndex || AFromIndex >= Count()) return;
  TkwPDFRef<TkwPDFPage> page = FItems[static_cast<size_t>(AFromIndex)];
  FItems.erase(FItems.begin() + AFromIndex);
  FItems.insert(FItems.begin() + AToIndex, page);
  LayoutChanged();
}

void TkwPDFPageList::Move(const std::vector<int>& AIndexes, int ATargetIndex) {
  EnsureWalked();
  std::vector<TkwPDFRef<TkwPDFPage>> snapshot = FItems;
  std::vector<TkwPDFRef<TkwPDFPage>> moving;
  for (int i : AIndexes) {
    if (i < 0 || i >= static_cast<int>(snapshot.size())) throw EkwPDFArgumentException("Page index out of range");
    moving.push_back(snapshot[static_cast<size_t>(i)]);
  }
  for (auto& p : moving) std::erase(FItems, p);
  if (ATargetIndex < static_cast<int>(snapshot.size()) - 1) {
    int target = std::clamp(ATargetIndex, 0, static_cast<int>(FItems.size()));
    for (auto it = moving.rbegin(); it != moving.rend(); ++it) FItems.insert(FItems.begin() + target, *it);
  } else {
    FItems.insert(FItems.end(), moving.begin(), moving.end());
  }
  LayoutChanged();
}

}  // namespace kw
