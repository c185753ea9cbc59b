// Copying pages from one document into another: every object reachable from
// a page is copied into the target's store under new numbers.
#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "engine/document/kwPDFDocument.h"
#include "engine/base/kwPDFTextEncoding.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {
namespace {

class TCloningContext {
public:
  TCloningContext(TkwPDFDocumentRepository& ASource, TkwPDFDocumentRepository& ATarget)
      : FSource(ASource), FTarget(ATarget) {}

  // Maps a source object number to a reserved target number.
  int32_t Reserve(int32_t ASourceNumber) {
    auto it = FMap.find(ASourceNumber);
    if (it != FMap.end()) return it->second;
    int32_t number = FTarget.AddSlot(new TkwPDFNull());
    FMap[ASourceNumber] = number;
    return number;
  }

  TkwPDFBaseRef Clone(TkwPDFBase* AObject, int ADepth) {
    if (!AObject || ADepth > kMaxDepth) return TkwPDFBaseRef(new TkwPDFNull());
    if (auto* ref = kwAsReference(AObject)) return CloneReference(ref->Number());
    switch (AObject->ObjectType()) {
      case TkwPDFBaseType::otArray: {
        TkwPDFRef<TkwPDFArray> out(new TkwPDFArray());
        for (const TkwPDFBaseRef& e : static_cast<TkwPDFArray*>(AObject)->Elements())
          out->Add(Clone(e.get(), ADepth + 1).get());
        return out;
      }
      case TkwPDFBaseType::otDictionary:
        return CloneDictionary(static_cast<TkwPDFDictionary*>(AObject), ADepth, {});
      case TkwPDFBaseType::otStream: {
        auto* s = static_cast<TkwPDFStream*>(AObject);
        TkwPDFDictionaryRef dict = CloneDictionary(s->Dictionary(), ADepth, {});
        // The data is copied decrypted and still encoded; the dictionary keeps its filters.
        TkwPDFRef<TkwPDFStream> out(new TkwPDFStream(s->DecryptedData(), dict.get()));
        out->Dictionary()->AddInteger("Length", static_cast<int32_t>(out->Data().size()));
        return out;
      }
      case TkwPDFBaseType::otBoolean:
        return TkwPDFBaseRef(new TkwPDFBoolean(static_cast<TkwPDFBoolean*>(AObject)->Value()));
      case TkwPDFBaseType::otInteger:
        return TkwPDFBaseRef(new TkwPDFInteger(static_cast<TkwPDFInteger*>(AObject)->Value()));
      case TkwPDFBaseType::otDouble:
        return TkwPDFBaseRef(new TkwPDFDouble(kwAsNumber(AObject)->AsDouble()));
      case TkwPDFBaseType::otName:
        return TkwPDFBaseRef(new TkwPDFName(static_cast<TkwPDFName*>(AObject)->Value()));
      case TkwPDFBaseType::otString:
        if (auto* s = kwAsString(AObject)) return TkwPDFBaseRef(new TkwPDFString(s->Value()));
        if (auto* b = dynamic_cast<TkwPDFCustomBytes*>(AObject)) return TkwPDFBaseRef(new TkwPDFSpecialBytes(b->Data()));
        return TkwPDFBaseRef(new TkwPDFNull());
      default:
        return TkwPDFBaseRef(new TkwPDFNull());
    }
  }

  TkwPDFDictionaryRef CloneDictionary(TkwPDFDictionary* ADictionary, int ADepth, const std::vector<std::string>& ASkip) {
    TkwPDFDictionaryRef out(FTarget.CreateDictionary());
    for (const std::string& key : ADictionary->Keys()) {
      if (std::find(ASkip.begin(), ASkip.end(), key) != ASkip.end()) continue;
      TkwPDFBase* value = ADictionary->GetValue(key);
      // A link's or a go-to action's named destination follows the name it
      // has in the target.
      if (key == "Dest" || (key == "D" && ADictionary->GetName("S") == "GoTo"))
        if (TkwPDFBaseRef renamed = RenamedDestination(value)) {
          out->Add(key, renamed.get());
          continue;
        }
      out->Add(key, Clone(value, ADepth + 1).get());
    }
    return out;
  }

  // Named destinations of the source and their names in the target: those of
  // the name tree that collide, and every entry of the old-style "Dests"
  // dictionary (whose names become strings of the target's name tree).
  std::unordered_map<std::string, std::string> FRenamedStrings, FRenamedNames;

  // Pages that are not copied are not pulled in through links or parents.
  std::function<bool(int32_t)> IsForeignPage;
  std::unordered_map<int32_t, int32_t> FMap;

private:
  TkwPDFBaseRef RenamedDestination(TkwPDFBase* AValue) const {
    const std::unordered_map<std::string, std::string>* map = nullptr;
    std::string key;
    if (auto* name = kwAsName(AValue)) {
      map = &FRenamedNames;
      key = name->Value();
    } else if (auto* string = kwAsString(AValue); string && string->ObjectType() == TkwPDFBaseType::otString) {
      map = &FRenamedStrings;
      key = TkwPDFTextEncoding::ToUTF8(string->Text());
    }
    if (!map) return nullptr;
    auto it = map->find(key);
    if (it == map->end()) return nullptr;
    return TkwPDFString::FromText(TkwPDFTextEncoding::FromUTF8(it->second));
  }

  TkwPDFBaseRef CloneReference(int32_t ASourceNumber) {
    auto it = FMap.find(ASourceNumber);
    if (it != FMap.end()) return TkwPDFBaseRef(new TkwPDFReference(it->second, 0));
    if (IsForeignPage && IsForeignPage(ASourceNumber)) return TkwPDFBaseRef(new TkwPDFNull());
    TkwPDFBase* source = FSource.GetObject(ASourceNumber);
    if (!source) return TkwPDFBaseRef(new TkwPDFNull());
    int32_t number = Reserve(ASourceNumber);
    TkwPDFBaseRef copy = Clone(source, 1);
    copy->SetNumber(number);
    copy->SetGeneration(0);
    Store(number, copy.get());
    return TkwPDFBaseRef(new TkwPDFReference(number, 0));
  }

public:
  // Puts a copy into the target's store, under the target's lock: other
  // threads may be loading objects of the target at the same time.
  void Store(int32_t ANumber, TkwPDFBase* ACopy) {
    std::lock_guard lock(FTarget.Lock());
    FTarget.Add(ANumber, ACopy, true);
  }

private:

  static constexpr int kMaxDepth = 200;
  TkwPDFDocumentRepository& FSource;
  TkwPDFDocumentRepository& FTarget;
};

}  // namespace

namespace {

// A named destination of the source, and the name it gets in the target.
struct TSourceDestination {
  std::string TargetKey;
  TkwPDFBaseRef Value;  // as stored in the source (a reference stays one)
};

// The name tree as one flat "Names" array sorted by key (entries known
// only as model objects are left out).
TkwPDFDictionaryRef FlatNameTree(TkwPDFDocumentRepository& ARepository, const TkwPDFCustomTree& ATree) {
  std::vector<std::pair<std::string, TkwPDFBase*>> entries;
  for (const std::string& key : ATree.GetKeys())
    if (TkwPDFBase* value = ATree.GetStoredValue(key))
      entries.emplace_back(TkwPDFString::FromText(TkwPDFTextEncoding::FromUTF8(key))->Value(), value);
  std::sort(entries.begin(), entries.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
  TkwPDFRef<TkwPDFArray> names(new TkwPDFArray());
  for (const auto& [key, value] : entries) {
    names->Add(new TkwPDFString(key));
    names->Add(value);
  }
  TkwPDFDictionaryRef tree(ARepository.CreateDictionary());
  tree->Add("Names", names.get());
  return tree;
}

// The page a destination value leads to (its object number), or invalid.
int32_t DestinationPageNumber(TkwPDFDocumentRepository& ARepository, TkwPDFBase* AValue) {
  TkwPDFBase* value = ARepository.ResolveReference(AValue);
  if (auto* d = kwAsDictionary(value)) value = ARepository.ResolveReference(d->GetValue("D"));
  auto* array = kwAsArray(value);
  if (!array || array->Count() == 0 || !kwAsReference(array->GetElement(0))) return kwInvalidValue;
  return array->GetElement(0)->Number();
}

// The source's outline items follow the target's last top-level item: the
// source root is copied, its items linked after the target's and given the
// target's root as parent, and the outline model reads them.
bool AppendOutlines(TkwPDFDocument& ATarget, TkwPDFDocument& ASource, TCloningContext& AContext) {
  TkwPDFDictionary* sourceCatalog = ASource.Catalog().Dictionary();
  TkwPDFDictionary* catalog = ATarget.Catalog().Dictionary();
  if (!sourceCatalog || !catalog) return false;
  TkwPDFBase* sourceRoot = sourceCatalog->GetValue("Outlines");
  if (!kwAsDictionary(ASource.Repository().ResolveReference(sourceRoot))) return false;
  ATarget.Catalog().Outlines();  // the target's tree is read before it is extended
  TkwPDFBaseRef copied = AContext.Clone(sourceRoot, 1);
  auto* copiedRoot = kwAsDictionary(ATarget.Repository().ResolveReference(copied.get()));
  TkwPDFDictionary* first = copiedRoot ? copiedRoot->GetDictionary("First") : nullptr;
  if (!first) return false;
  // The model reads the copied chain before it is linked to the target's items.
  ATarget.Catalog().AppendOutlines(copiedRoot);
  TkwPDFDictionary* root = catalog->GetDictionary("Outlines");
  if (!root) {
    // The copied root becomes the document's.
    if (!kwAsReference(copied.get())) copied = TkwPDFBaseRef(new TkwPDFReference(ATarget.Repository().AddSlot(copiedRoot), 0));
    catalog->Add("Outlines", copied.get());
  } else {
    int32_t rootNumber = kwAsReference(catalog->GetValue("Outlines")) ? catalog->GetValue("Outlines")->Number()
                                                                      : kwInvalidValue;
    if (!TkwPDFUtils::IsIntegerValid(rootNumber)) {
      rootNumber = ATarget.Repository().AddSlot(root);
      catalog->AddReference("Outlines", rootNumber, 0);
    }
    TkwPDFBaseRef last(copiedRoot->GetValue("Last"));
    if (TkwPDFBase* targetLast = root->GetValue("Last"); targetLast && root->GetDictionary("Last")) {
      root->GetDictionary("Last")->Add("Next", copiedRoot->GetValue("First"));
      first->Add("Prev", targetLast);
    } else {
      root->Add("First", copiedRoot->GetValue("First"));
    }
    root->Add("Last", last.get());
    int count = 0;
    std::unordered_set<TkwPDFDictionary*> seen;
    for (TkwPDFDictionary* item = first; item && seen.insert(item).second; item = item->GetDictionary("Next")) {
      item->AddReference("Parent", rootNumber, 0);
      ++count;
    }
    int32_t rootCount = root->GetInteger("Count", 0);
    if (!TkwPDFUtils::IsIntegerValid(rootCount)) rootCount = 0;
    root->AddInteger("Count", rootCount >= 0 ? rootCount + count : rootCount - count);
  }
  return true;
}

}  // namespace

void TkwPDFDocument::CopyPages(TkwPDFDocument& ASource, const std::vector<int>& ASourceIndexes, int ATargetIndex,
                               bool AMergeDocument) {
  for (int index : ASourceIndexes)
    if (index < 0 || index >= ASource.WalkedPageCount()) throw EkwPDFArgumentException("Page index out of range");
  TCloningContext context(ASource.Repository(), Repository());
  std::unordered_set<int32_t> copied;
  for (int index : ASourceIndexes) copied.insert(ASource.PageInfo(index)->Number());
  context.IsForeignPage = [&](int32_t ANumber) {
    if (copied.count(ANumber)) return false;
    if (ASource.Catalog().Pages().FindByNumber(ANumber)) return true;
    // Nodes of the source page tree stay behind too.
    TkwPDFDictionary* dict = ASource.Repository().GetDictionary(ANumber);
    return dict && dict->GetName("Type") == "Pages";
  };
  BeginUpdate();
  TkwScopeGuard done([&] { EndUpdate(); });

  // Source named destinations whose names the target has already get new ones.
  TkwPDFCustomTree& targetDests = Catalog().Names().PageDestinations();
  TkwPDFCustomTree& sourceDests = ASource.Catalog().Names().PageDestinations();
  std::vector<TSourceDestination> destinations;
  std::unordered_set<std::string> taken;
  auto targetKeyFor = [&](const std::string& AKey) {
    std::string key = AKey;
    while (targetDests.ContainsKey(key) || taken.count(key)) key = targetDests.GetUniqueKey();
    taken.insert(key);
    return key;
  };
  for (const std::string& key : sourceDests.GetKeys()) {
    TkwPDFBase* value = sourceDests.GetStoredValue(key);
    if (!value) continue;
    std::string targetKey = targetKeyFor(key);
    if (targetKey != key) context.FRenamedStrings[key] = targetKey;
    destinations.push_back({targetKey, TkwPDFBaseRef(value)});
  }
  if (TkwPDFDictionary* catalog = ASource.Catalog().Dictionary())
    if (TkwPDFDictionary* old = catalog->GetDictionary("Dests"))
      for (const std::string& name : old->Keys()) {
        if (sourceDests.ContainsKey(name)) continue;
        std::string targetKey = targetKeyFor(name);
        context.FRenamedNames[name] = targetKey;
        destinations.push_back({targetKey, TkwPDFBaseRef(old->GetValue(name))});
      }

  TkwPDFPageList& pages = Catalog().Pages();
  int target = std::clamp(ATargetIndex, 0, pages.Count());
  for (int index : ASourceIndexes) {
    TkwPDFPage* page = ASource.PageInfo(index);
    TkwPDFDictionary* dict = page->Data()->Dictionary();
    if (!dict) continue;
    int32_t number = TkwPDFUtils::IsIntegerValid(page->Number()) ? context.Reserve(page->Number())
                                                                 : Repository().AddSlot(new TkwPDFNull());
    TkwPDFDictionaryRef copy = context.CloneDictionary(
        dict, 0, {"Parent", "MediaBox", "CropBox", "Rotate", "Resources", "Annots"});
    // Inherited attributes become the page's own.
    copy->AddRectangle("MediaBox", page->MediaBox(), true);
    copy->AddRectangle("CropBox", page->CropBox(), true);
    copy->AddInteger("Rotate", page->RotationAngle());
    if (TkwPDFResources* resources = page->Resources(); resources && resources->Dictionary())
      copy->Add("Resources", context.Clone(resources->Dictionary(), 1).get());
    if (TkwPDFArray* annots = dict->GetArray("Annots")) copy->Add("Annots", context.Clone(annots, 1).get());
    copy->SetNumber(number);
    copy->SetGeneration(0);
    context.Store(number, copy.get());
    pages.CreatePage(&pages, copy.get(), number);
    pages.Move(pages.Count() - 1, target++);
  }
  TkwPDFDocumentChanges changes = kwLayoutChanged;

  // Attachments of a merged document join the target's (a colliding name gets a new one).
  bool filesChanged = false;
  if (AMergeDocument) {
    TkwPDFCustomTree& targetFiles = Catalog().Names().EmbeddedFileSpecifications();
    TkwPDFCustomTree& sourceFiles = ASource.Catalog().Names().EmbeddedFileSpecifications();
    for (const std::string& key : sourceFiles.GetKeys()) {
      TkwPDFBase* value = sourceFiles.GetStoredValue(key);
      if (!value) continue;
      TkwPDFBaseRef copy = context.Clone(value, 1);
      if (copy->ObjectType() == TkwPDFBaseType::otNull) continue;
      targetFiles.AddRaw(targetFiles.ContainsKey(key) ? targetFiles.GetUniqueKey() : key, copy.get());
      filesChanged = true;
    }
    if (filesChanged) changes |= TkwPDFDocumentChanges{TkwPDFDocumentChange::dcAttachments};
  }

  if (AMergeDocument && AppendOutlines(*this, ASource, context)) changes |= TkwPDFDocumentChanges{TkwPDFDocumentChange::dcOutlines};

  // The source's named destinations join the target's under their new
  // names; those that lead to a page that was not copied stay behind.
  bool destsChanged = false;
  for (const TSourceDestination& d : destinations) {
    int32_t page = DestinationPageNumber(ASource.Repository(), d.Value.get());
    if (TkwPDFUtils::IsIntegerValid(page) && !copied.count(page)) continue;
    TkwPDFBaseRef copy = context.Clone(d.Value.get(), 1);
    if (copy->ObjectType() == TkwPDFBaseType::otNull) continue;
    targetDests.AddRaw(d.TargetKey, copy.get());
    destsChanged = true;
  }

  // The catalog's name dictionary says the same as the trees.
  if (TkwPDFDictionary* catalog = Catalog().Dictionary(); catalog && (destsChanged || filesChanged)) {
    TkwPDFDictionary* names = catalog->GetDictionary("Names");
    if (!names) {
      TkwPDFDictionaryRef created(Repository().CreateDictionary());
      catalog->Add("Names", created.get());
      names = created.get();
    }
    if (destsChanged) names->Add("Dests", FlatNameTree(Repository(), targetDests).get());
    if (filesChanged)
      names->Add("EmbeddedFiles",
                 FlatNameTree(Repository(), Catalog().Names().EmbeddedFileSpecifications()).get());
  }
  Changed(changes);
}

}  // namespace kw
