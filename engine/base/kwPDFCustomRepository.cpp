#include "engine/base/kwPDFCustomRepository.h"

#include <algorithm>

namespace kw {

namespace {

// The flat part always covers this many numbers, and grows up to four times
// the number of entries: a file whose numbers are dense (all real files) is
// indexed directly, while a few huge numbers cannot make it allocate much.
constexpr size_t kMinFlatSize = 1 << 12;

}  // namespace

const TkwPDFBaseReferences::TSlot* TkwPDFBaseReferences::Find(int32_t AKey) const {
  if (AKey >= 0 && static_cast<size_t>(AKey) < FFlat.size()) {
    const TSlot& slot = FFlat[static_cast<size_t>(AKey)];
    return slot.Present() ? &slot : nullptr;
  }
  if (FSparse.empty()) return nullptr;
  auto it = FSparse.find(AKey);
  return it == FSparse.end() || !it->second.Present() ? nullptr : &it->second;
}

TkwPDFBaseReferences::TSlot& TkwPDFBaseReferences::Place(int32_t AKey) {
  if (AKey >= 0 && static_cast<size_t>(AKey) >= FFlat.size()) {
    const size_t limit = std::max(kMinFlatSize, 4 * (FCount + 1));
    const size_t key = static_cast<size_t>(AKey);
    if (key < limit) {
      FFlat.resize(std::min(limit, std::max(key + 1, FFlat.size() * 2)));
      // Numbers now inside the flat part move there.
      for (auto it = FSparse.begin(); it != FSparse.end();) {
        if (it->first >= 0 && static_cast<size_t>(it->first) < FFlat.size()) {
          FFlat[static_cast<size_t>(it->first)] = std::move(it->second);
          it = FSparse.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  if (AKey >= 0 && static_cast<size_t>(AKey) < FFlat.size()) return FFlat[static_cast<size_t>(AKey)];
  return FSparse[AKey];
}

TkwPDFBase* TkwPDFBaseReferences::Materialize(int32_t AKey, const TSlot& ASlot) {
  const TkwPDFCrossReferenceEntry& e = ASlot.Entry;
  switch (e.Kind) {
    case TkwPDFCrossReferenceEntry::ckInUse:
      ASlot.Object = new TkwPDFReference(AKey, e.Generation, e.Offset, false, true);
      break;
    case TkwPDFCrossReferenceEntry::ckFree:
      ASlot.Object = new TkwPDFReference(AKey, e.Generation, e.Offset, true, false);
      break;
    case TkwPDFCrossReferenceEntry::ckInStream:
      ASlot.Object = new TkwPDFStreamElement(static_cast<int32_t>(e.Offset), e.Generation);
      break;
    default:
      break;
  }
  return ASlot.Object.get();
}

TkwPDFBase* TkwPDFBaseReferences::Get(int32_t AKey) const {
  const TSlot* slot = Find(AKey);
  if (!slot) return nullptr;
  if (slot->Object) return slot->Object.get();
  return Materialize(AKey, *slot);
}

void TkwPDFBaseReferences::Set(int32_t AKey, TkwPDFBase* AValue) {
  TSlot& slot = Place(AKey);
  if (!slot.Present()) ++FCount;
  slot.Object = AValue;
  if (!AValue) {
    // Storing nothing keeps the number present only through its entry.
    if (!slot.Present()) --FCount;
  }
  if (AKey > FMaxKey) FMaxKey = AKey;
}

void TkwPDFBaseReferences::AddEntry(int32_t AKey, const TkwPDFCrossReferenceEntry& AEntry) {
  if (AEntry.Kind == TkwPDFCrossReferenceEntry::ckNone || Contains(AKey)) return;
  TSlot& slot = Place(AKey);
  slot.Entry = AEntry;
  ++FCount;
  if (AKey > FMaxKey) FMaxKey = AKey;
}

void TkwPDFBaseReferences::Remove(int32_t AKey) {
  if (AKey >= 0 && static_cast<size_t>(AKey) < FFlat.size()) {
    TSlot& slot = FFlat[static_cast<size_t>(AKey)];
    if (slot.Present()) --FCount;
    slot = TSlot();
    return;
  }
  auto it = FSparse.find(AKey);
  if (it == FSparse.end()) return;
  if (it->second.Present()) --FCount;
  FSparse.erase(it);
}

void TkwPDFBaseReferences::Clear() {
  FFlat.clear();
  FFlat.shrink_to_fit();
  FSparse.clear();
  FCount = 0;
}

void TkwPDFBaseReferences::ForEach(const std::function<void(int32_t, TkwPDFBase*)>& AProc) const {
  for (int32_t key : Keys()) AProc(key, Get(key));
}

std::vector<int32_t> TkwPDFBaseReferences::Keys() const {
  std::vector<int32_t> out;
  out.reserve(FCount);
  for (size_t i = 0; i < FFlat.size(); ++i)
    if (FFlat[i].Present()) out.push_back(static_cast<int32_t>(i));
  for (auto& [k, v] : FSparse)
    if (v.Present()) out.push_back(k);
  return out;
}

TkwPDFBase* TkwPDFCustomRepository::GetObject(int32_t ANumber) { return FReferences.Get(ANumber); }

TkwPDFDictionary* TkwPDFCustomRepository::CreateDictionary() { return new TkwPDFDictionary(); }

TkwPDFStream* TkwPDFCustomRepository::GetStream(int32_t ANumber) {
  TkwPDFBase* o = GetObject(ANumber);
  if (auto* d = kwAsDictionary(o)) return d->StreamRef();
  return kwAsStream(o);
}

TkwPDFBase* TkwPDFCustomRepository::ResolveReference(TkwPDFBase* AObject) {
  if (auto* r = kwAsReference(AObject)) return GetObject(r->Number());
  return AObject;
}

void TkwPDFCustomRepository::Add(int32_t ANumber, TkwPDFBase* AObject, bool ACanReplace) {
  TkwPDFBaseRef offered(AObject);  // frees an unstored offer on the way out
  TkwPDFBase* stored = FReferences.Get(ANumber);
  if (!FReferences.Contains(ANumber) || (ACanReplace && stored != AObject)) FReferences.Set(ANumber, AObject);
}

}  // namespace kw
