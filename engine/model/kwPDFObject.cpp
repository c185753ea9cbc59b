#include "engine/model/kwPDFObject.h"

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {

TkwPDFDocumentRepository* TkwPDFObject::GetRepository() const {
  return FParent ? FParent->GetRepository() : nullptr;
}

void TkwPDFObject::Read(TkwPDFBase* AObject) {
  if (!AObject) return;
  TkwPDFDictionary* dict = kwAsDictionaryOrStreamDictionary(AObject);
  // A stream's dictionary carries no number of its own: the stream's counts.
  TkwPDFBase* numbered = AObject;
  if (dict && dict->StreamRef() && !TkwPDFUtils::IsIntegerValid(AObject->Number())) numbered = dict->StreamRef();
  SetNumber(numbered->Number());
  SetGeneration(numbered->Generation());
  BeginUpdate();
  TkwScopeGuard done([&] { CancelUpdate(); });
  DoRead(dict);
}

void TkwPDFObject::EndUpdate() {
  if (--FLockCount < 0) FLockCount = 0;
  if (FLockCount == 0) LayoutChanged();
}

void TkwPDFObject::Changed(TkwPDFDocumentChanges AChanges) {
  if (FLockCount > 0) return;
  if (FParent) {
    FParent->Changed(AChanges);
  } else if (TkwPDFDocumentRepository* repository = GetRepository()) {
    repository->NotifyChanged(AChanges);
  }
}

void TkwPDFObject::BatchOperation(const std::function<void()>& AProc) {
  if (TkwPDFDocumentRepository* repository = GetRepository()) {
    repository->PerformBatchOperation(AProc);
    return;
  }
  BeginUpdate();
  TkwScopeGuard done([&] { EndUpdate(); });
  AProc();
}

void TkwPDFObject::LockedOperation(const std::function<void()>& AProc) {
  BeginUpdate();
  TkwScopeGuard done([&] { CancelUpdate(); });
  AProc();
}

void TkwPDFDocumentRepositoryParent::Changed(TkwPDFDocumentChanges AChanges) {
  if (FLockCount > 0 || !FRepository) return;
  FRepository->NotifyChanged(AChanges);
}

}  // namespace kw
