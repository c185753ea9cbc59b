// The document-model side of the repository: the parent object, resolved
// model objects and shared resources.
#include "engine/base/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFObject.h"
#include "engine/model/kwPDFResources.h"

namespace kw {

TkwPDFObject* TkwPDFDocumentRepository::Parent() {
  std::lock_guard lock(FModelLock);
  if (!FParent) FParent = new TkwPDFDocumentRepositoryParent(this);
  return FParent.get();
}

TkwPDFObject* TkwPDFDocumentRepository::TryGetResolvedObject(int32_t ANumber) const {
  std::lock_guard lock(FModelLock);
  auto it = FResolved.find(ANumber);
  return it == FResolved.end() ? nullptr : it->second.get();
}

void TkwPDFDocumentRepository::SetResolvedObject(int32_t ANumber, TkwPDFObject* AObject) {
  std::lock_guard lock(FModelLock);
  if (AObject)
    FResolved[ANumber] = AObject;
  else
    FResolved.erase(ANumber);
}

void TkwPDFDocumentRepository::HoldObject(TkwPDFObject* AObject) {
  std::lock_guard lock(FModelLock);
  FObjectHolder.emplace_back(AObject);
}

TkwPDFRef<TkwPDFResources> TkwPDFDocumentRepository::CreateResources(TkwPDFBase* AValue) {
  TkwPDFDictionary* dict = kwAsDictionary(ResolveReference(AValue));
  if (!dict) return nullptr;
  int32_t number = kwAsReference(AValue) ? kwAsReference(AValue)->Number() : kwInvalidValue;
  std::lock_guard lock(FModelLock);
  if (TkwPDFUtils::IsIntegerValid(number)) {
    auto it = FSharedResources.find(number);
    if (it != FSharedResources.end()) return it->second;
  }
  TkwPDFRef<TkwPDFResources> resources(new TkwPDFResources(Parent()));
  resources->Read(dict);
  if (TkwPDFUtils::IsIntegerValid(number)) FSharedResources[number] = resources;
  return resources;
}

bool TkwPDFDocumentRepository::IsSharedResources(const TkwPDFResources* AResources) const {
  std::lock_guard lock(FModelLock);
  for (auto& [n, r] : FSharedResources)
    if (r.get() == AResources) return true;
  return false;
}

void TkwPDFDocumentRepository::PerformBatchOperation(const std::function<void()>& AProc) {
  if (OnBeginUpdate) OnBeginUpdate();
  try {
    AProc();
  } catch (...) {
    if (OnEndUpdate) OnEndUpdate();
    throw;
  }
  if (OnEndUpdate) OnEndUpdate();
}

void TkwPDFDocumentRepository::ClearModel() {
  std::lock_guard lock(FModelLock);
  for (auto& [number, object] : FResolved) object->ReleaseLinks();
  FSharedResources.clear();
  FResolved.clear();
  FObjectHolder.clear();
  FCatalog = nullptr;
}

}  // namespace kw
