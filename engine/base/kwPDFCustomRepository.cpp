#include "engine/base/kwPDFCustomRepository.h"

namespace kw {

TkwPDFBase* TkwPDFBaseReferences::Get(int32_t AKey) const {
  auto it = FItems.find(AKey);
  return it == FItems.end() ? nullptr : it->second.get();
}

void TkwPDFBaseReferences::Set(int32_t AKey, TkwPDFBase* AValue) {
  FItems[AKey] = AValue;
  if (AKey > FMaxKey) FMaxKey = AKey;
}

void TkwPDFBaseReferences::ForEach(const std::function<void(int32_t, TkwPDFBase*)>& AProc) const {
  for (auto& [k, v] : FItems) AProc(k, v.get());
}

std::vector<int32_t> TkwPDFBaseReferences::Keys() const {
  std::vector<int32_t> out;
  out.reserve(FItems.size());
  for (auto& [k, v] : FItems) out.push_back(k);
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
