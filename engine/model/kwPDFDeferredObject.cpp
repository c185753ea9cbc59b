#include "engine/model/kwPDFDeferredObject.h"

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFResources.h"

namespace kw {

TkwPDFDeferredObject::TkwPDFDeferredObject(TkwPDFObject* AParent, TkwPDFObject* AResolvedObject)
    : TkwPDFObject(AParent), FResolvedObject(AResolvedObject) {
  if (AResolvedObject) {
    FInfo.Number = AResolvedObject->Number();
    FInfo.Key = AResolvedObject->GetTypeName();
  }
}

TkwPDFObject* TkwPDFDeferredObject::ResolvedObject() {
  {
    std::lock_guard lock(FLock);
    if (FResolvedObject || FResolveFailed) return FResolvedObject.get();
  }
  // Making the object runs under the repository lock, taken before this
  // entry's own lock: the look-up of an object already made for the same
  // number, the making and the publishing in the repository are one step, so
  // two pages that share a font get one font object. Making an object may
  // resolve other entries on the same thread (the lock is recursive).
  std::unique_lock<std::recursive_mutex> creating;
  if (TkwPDFDocumentRepository* repository = GetRepository())
    creating = std::unique_lock<std::recursive_mutex>(repository->Lock());
  std::lock_guard lock(FLock);
  if (!FResolvedObject && !FResolveFailed) {
    FResolvedObject = Resolve();
    FResolveFailed = !FResolvedObject;
  }
  return FResolvedObject.get();
}

void TkwPDFDeferredObject::ResetResolvedObject() {
  std::lock_guard lock(FLock);
  FResolvedObject.reset();
  FResolveFailed = false;
}

TkwPDFObjectRef TkwPDFDeferredObject::Resolve() {
  if (auto* model = dynamic_cast<TkwPDFObject*>(FInfo.RawObject.get())) return TkwPDFObjectRef(model);
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!repository) return nullptr;
  if (TkwPDFUtils::IsIntegerValid(FInfo.Number))
    if (TkwPDFObject* resolved = repository->TryGetResolvedObject(FInfo.Number)) return TkwPDFObjectRef(resolved);
  if (FInfo.Key == "CustomDestination") {
    const TkwPDFObjectCreator* creator = TkwPDFObjectFactory::GetObjectClass(FInfo.Key);
    return creator ? (*creator)(*repository, Parent(), FInfo, nullptr) : nullptr;
  }
  TkwPDFDictionary* dict = kwAsDictionaryOrStreamDictionary(repository->ResolveReference(FInfo.RawObject.get()));
  if (!dict) return nullptr;
  std::string typeName = FInfo.Key;
  static const char* kByKey[] = {"ColorSpace", "Pattern", "Shading", "Font", "Filespec", "ExtGState"};
  bool keyed = false;
  for (const char* k : kByKey) keyed |= FInfo.Key == k;
  if (!keyed) {
    // Pages use "Type", XObjects "Subtype": the name stored there decides.
    typeName = dict->GetName(FInfo.Key);
    if (typeName.empty()) return nullptr;
  }
  const TkwPDFObjectCreator* creator = TkwPDFObjectFactory::GetObjectClass(typeName);
  if (!creator) return nullptr;
  TkwPDFObjectRef object = (*creator)(*repository, Parent(), FInfo, dict);
  // Still under the repository lock taken by ResolvedObject, so no other
  // thread has published an object for this number since the look-up above;
  // only a nested resolution on this thread may have (the first one wins).
  if (object && TkwPDFUtils::IsIntegerValid(FInfo.Number) && object->Number() == FInfo.Number) {
    if (TkwPDFObject* made = repository->TryGetResolvedObject(FInfo.Number)) return TkwPDFObjectRef(made);
    // A shared object outlives the resource list it was first found in (a
    // page's Pack frees its lists while other pages still draw with the
    // object): its parent becomes the repository's root, which lives as long
    // as the document.
    if (dynamic_cast<TkwPDFObjectList*>(Parent())) object->SetParent(repository->Parent());
    repository->SetResolvedObject(FInfo.Number, object.get());
  }
  return object;
}

}  // namespace kw
