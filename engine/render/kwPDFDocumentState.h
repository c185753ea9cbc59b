#pragma once
// The interaction state of an open document: the view rotation and, per
// page, the states of its annotations. The document hands it every change
// set; a viewer derives from it to react to them.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/annotations/kwPDFAnnotation.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFPageTreeObject.h"

namespace kw {

class TkwPDFDocumentState;
class TkwPDFPageState;
class TkwPDFFontDataStorage;
class TkwPDFImageDataStorage;

// One annotation as seen on its page.
class TkwPDFAnnotationState : public TkwPDFReferencedObject {
public:
  TkwPDFAnnotationState(TkwPDFCustomAnnotation* AAnnotation, TkwPDFPageState* APageState)
      : FAnnotation(AAnnotation), FPageState(APageState) {}
  TkwPDFCustomAnnotation* Annotation() const { return FAnnotation.get(); }
  TkwPDFPageState* PageState() const { return FPageState; }
  // The annotation's "NM".
  std::u16string Name() const { return FAnnotation->Name(); }
  // Its rectangle on the page.
  TkwPDFRectangle Rect() const { return FAnnotation->Rect(); }

private:
  TkwPDFAnnotationRef FAnnotation;
  TkwPDFPageState* FPageState;  // not owned
};

using TkwPDFAnnotationStateRef = TkwPDFRef<TkwPDFAnnotationState>;

class TkwPDFPageState : public TkwPDFReferencedObject {
public:
  TkwPDFPageState(TkwPDFDocumentState* ADocumentState, TkwPDFPage* APage, int APageIndex)
      : FDocumentState(ADocumentState), FPage(APage), FPageIndex(APageIndex) {}
  TkwPDFDocumentState* DocumentState() const { return FDocumentState; }
  TkwPDFPage* Page() const { return FPage; }
  int PageIndex() const { return FPageIndex; }
  // One state per annotation of the page, in page order; built on first use.
  const std::vector<TkwPDFAnnotationStateRef>& AnnotationStates();

private:
  TkwPDFDocumentState* FDocumentState;  // not owned
  TkwPDFPage* FPage;                    // not owned: a page of the document's catalog
  int FPageIndex;
  std::vector<TkwPDFAnnotationStateRef> FAnnotationStateList;
  bool FAnnotationStatesBuilt = false;
  std::mutex FLock;
};

using TkwPDFPageStateRef = TkwPDFRef<TkwPDFPageState>;

class TkwPDFDocumentState : public TkwPDFObject {
public:
  // The state hangs under the document's catalog.
  explicit TkwPDFDocumentState(TkwPDFCatalog* ACatalog);
  std::string GetTypeName() const override { return "DocumentState"; }

  TkwPDFCatalog* Catalog() const { return FCatalog; }
  TkwPDFPageList& Pages() const { return FCatalog->Pages(); }
  TkwPDFFontDataStorage& FontDataStorage() const;
  TkwPDFRef<TkwPDFImageDataStorage> ImageDataStorage() const;
  // The catalog has no pages.
  bool IsEmpty() const { return FCatalog->Pages().Count() == 0; }

  TkwPDFRotationAngle RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(TkwPDFRotationAngle AAngle) { FRotationAngle = AAngle; }

  // The state of a page, made on first request (EkwPDFArgumentException
  // outside the page range).
  TkwPDFPageStateRef GetPageState(int APageIndex);
  const std::map<int, TkwPDFPageStateRef>& PageStates() const { return FPageStates; }

  // Receives every change set of the document. A change of the page layout
  // (pages added, moved, deleted) drops the page states, whose indexes and
  // annotation lists may no longer hold.
  virtual void Update(TkwPDFDocumentChanges AChanges);
  // The state object of one annotation; a viewer chooses its own classes.
  virtual TkwPDFAnnotationStateRef CreateAnnotationState(TkwPDFCustomAnnotation* AAnnotation,
                                                         TkwPDFPageState* APageState);

private:
  TkwPDFCatalog* FCatalog;  // not owned: the parent
  std::map<int, TkwPDFPageStateRef> FPageStates;
  TkwPDFRotationAngle FRotationAngle = TkwPDFRotationAngle::ra0;
  std::mutex FLock;
};

using TkwPDFDocumentStateRef = TkwPDFRef<TkwPDFDocumentState>;

}  // namespace kw
