/*
 * Builds page states and their annotation states on first request and caches them under the
 * state's mutex, so later calls return the same objects. GetPageState looks pages up in the
 * catalog, and AnnotationStates creates each annotation's state through the document state's
 * virtual CreateAnnotationState. Update empties the page-state cache after a layout change, and
 * the next request rebuilds from the current catalog. Export parameters copy the rotation angle
 * once, when they are constructed.
 */
#include "engine/render/kwPDFDocumentState.h"

#include "engine/base/kwPDFExceptions.h"
#include "engine/fonts/kwPDFFontDataStorage.h"
#include "engine/model/kwPDFPage.h"
#include "engine/render/kwPDFExportParameters.h"
#include "engine/render/kwPDFImageDataStorage.h"

namespace kw {

const std::vector<TkwPDFAnnotationStateRef>& TkwPDFPageState::AnnotationStates() {
  std::lock_guard lock(FLock);
  if (!FAnnotationStatesBuilt) {
    // The flag is set before the scan, so a page with no data or no annotations also counts as
    // built and is never scanned again. Null annotations are skipped, and so are null states
    // returned by an overriding CreateAnnotationState.
    FAnnotationStatesBuilt = true;
    if (TkwPDFPageData* data = FPage ? FPage->Data() : nullptr)
      for (const TkwPDFAnnotationRef& annotation : kwGetPageAnnotations(*data))
        if (annotation)
          if (TkwPDFAnnotationStateRef state = FDocumentState->CreateAnnotationState(annotation.get(), this))
            FAnnotationStateList.push_back(state);
  }
  return FAnnotationStateList;
}

TkwPDFDocumentState::TkwPDFDocumentState(TkwPDFCatalog* ACatalog) : TkwPDFObject(ACatalog), FCatalog(ACatalog) {}

TkwPDFFontDataStorage& TkwPDFDocumentState::FontDataStorage() const {
  return TkwPDFFontDataStorage::ForRepository(*GetRepository());
}

TkwPDFRef<TkwPDFImageDataStorage> TkwPDFDocumentState::ImageDataStorage() const {
  return TkwPDFImageDataStorage::Of(GetRepository());
}

TkwPDFPageStateRef TkwPDFDocumentState::GetPageState(int APageIndex) {
  std::lock_guard lock(FLock);
  auto it = FPageStates.find(APageIndex);
  if (it != FPageStates.end()) return it->second;
  // The page pointer is stored without ownership, and the entry is cached only after this lookup
  // succeeds.
  TkwPDFPage* page = FCatalog->Pages().GetPage(APageIndex);  // throws outside the range
  TkwPDFPageStateRef state(new TkwPDFPageState(this, page, APageIndex));
  FPageStates.emplace(APageIndex, state);
  return state;
}

void TkwPDFDocumentState::Update(TkwPDFDocumentChanges AChanges) {
  if (!AChanges.Contains(TkwPDFDocumentChange::dcLayout)) return;
  std::lock_guard lock(FLock);
  // States already handed out are not reused: the next GetPageState for any index builds a fresh
  // state from the catalog.
  FPageStates.clear();
}

TkwPDFAnnotationStateRef TkwPDFDocumentState::CreateAnnotationState(TkwPDFCustomAnnotation* AAnnotation,
                                                                    TkwPDFPageState* APageState) {
  return TkwPDFAnnotationStateRef(new TkwPDFAnnotationState(AAnnotation, APageState));
}

TkwPDFExportParameters::TkwPDFExportParameters(TkwPDFDocumentState* AState) : DocumentState(AState) {
  // Angle is a plain copy, so a later SetRotationAngle does not reach parameters that already
  // exist.
  if (AState) Angle = AState->RotationAngle();
}

}  // namespace kw
