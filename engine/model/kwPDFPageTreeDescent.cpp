// Finding page N before the page tree is walked: down from the root by the
// "Count"s of the nodes, reading only the nodes on the way and their kids.
// A program that shows or converts a few pages of a long document then reads
// a few dozen objects instead of every page object.
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFPage.h"
#include "engine/model/kwPDFPageTreeObject.h"

namespace kw {

bool TkwPDFPageList::CountedKids(TkwPDFDictionary* ADictionary, int64_t ACount,
                                 const std::unordered_set<int32_t>& APath, std::vector<TCountedKid>& AKids) {
  TkwPDFDocumentRepository* repository = GetRepository();
  TkwPDFArray* kids = ADictionary->GetArray("Kids");
  if (!repository || !kids) return false;
  AKids.clear();
  int64_t sum = 0;
  for (const TkwPDFBaseRef& element : kids->Elements()) {
    // What the walk reads differently from a plain kid (a direct
    // dictionary, a missing or untyped object, a cycle) leaves it to the walk
    // and its warnings.
    auto* ref = kwAsReference(element.get());
    if (!ref) return false;
    const int32_t number = ref->Number();
    if (APath.count(number)) return false;
    TkwPDFDictionary* kid = kwAsDictionary(repository->GetObject(number));
    if (!kid) return false;
    const std::string type = kid->GetName("Type");
    int64_t count = 1;
    if (type == "Pages") {
      const int32_t declared = kid->GetInteger("Count", kwInvalidValue);
      if (!TkwPDFUtils::IsIntegerValid(declared) || declared < 0) return false;
      count = declared;
    } else if (type != "Page") {
      return false;
    }
    sum += count;
    if (sum > ACount) return false;
    AKids.push_back({number, count, type == "Page"});
  }
  return sum == ACount;
}

TkwPDFPage* TkwPDFPageList::PageByCounts(size_t AIndex) {
  if (FCountsFailed || !FRoot || FDeclaredCount < 0 || AIndex >= static_cast<size_t>(FDeclaredCount)) return nullptr;
  if (auto it = FCountedPages.find(AIndex); it != FCountedPages.end()) return it->second.get();
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!repository) return nullptr;
  try {
    if (!FRootAttributesRead) {
      ReadAttributes(FRoot.get());
      FRootAttributesRead = true;
    }
    std::unordered_set<int32_t> path;
    if (TkwPDFUtils::IsIntegerValid(FRoot->Number())) path.insert(FRoot->Number());
    if (FRootKids.empty() && !CountedKids(FRoot.get(), FDeclaredCount, path, FRootKids)) {
      FCountsFailed = true;
      return nullptr;
    }
    TkwPDFPageTreeNode* node = this;
    const std::vector<TCountedKid>* kids = &FRootKids;
    int64_t index = static_cast<int64_t>(AIndex);
    for (int depth = 0;; ++depth) {
      const TCountedKid* kid = nullptr;
      for (const TCountedKid& k : *kids) {
        if (index < k.Count) {
          kid = &k;
          break;
        }
        index -= k.Count;
      }
      if (!kid) break;  // the counts added up: not reached
      TkwPDFDictionary* dict = kwAsDictionary(repository->GetObject(kid->Number));
      if (!dict) break;
      if (kid->IsPage) {
        // Made as the walk makes it; the walk adds it to its node.
        TkwPDFRef<TkwPDFPage> page(new TkwPDFPage(
            node, TkwPDFDeferredObjectInfo{"Type", "Pages", kid->Number, TkwPDFBaseRef(dict)}));
        page->OnPack = OnPagePack;
        page->Read(dict);
        page->SetNumber(kid->Number);
        FCountedPages.emplace(AIndex, page);
        return page.get();
      }
      // The walk does not read below this depth.
      if (depth + 1 >= kMaxDepth) break;
      auto key = std::make_pair(static_cast<const TkwPDFPageTreeNode*>(node), kid->Number);
      auto it = FCountedNodes.find(key);
      if (it == FCountedNodes.end()) {
        path.insert(kid->Number);
        TCountedNode counted;
        if (!CountedKids(dict, kid->Count, path, counted.Kids)) break;
        counted.Node = TkwPDFRef<TkwPDFPageTreeNode>(new TkwPDFPageTreeNode(node));
        counted.Node->SetNumber(kid->Number);
        counted.Node->ReadAttributes(dict);
        it = FCountedNodes.emplace(key, std::move(counted)).first;
      } else {
        path.insert(kid->Number);
      }
      node = it->second.Node.get();
      kids = &it->second.Kids;
    }
  } catch (const EkwPDFError&) {
    // The walk reads the same objects and says what is wrong with them.
  }
  FCountsFailed = true;
  return nullptr;
}

}  // namespace kw
