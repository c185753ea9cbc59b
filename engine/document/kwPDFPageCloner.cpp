// Copying pages from one document into another: every object reachable from
// a page is copied into the target's store under new numbers.
#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "engine/document/kwPDFDocument.h"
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
      out->Add(key, Clone(ADictionary->GetValue(key), ADepth + 1).get());
    }
    return out;
  }

  // Pages that are not copied are not pulled in through links or parents.
  std::function<bool(int32_t)> IsForeignPage;
  std::unordered_map<int32_t, int32_t> FMap;

private:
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

void TkwPDFDocument::CopyPages(TkwPDFDocument& ASource, const std::vector<int>& ASourceIndexes, int ATargetIndex) {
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
  Changed(kwLayoutChanged);
}

}  // namespace kw
