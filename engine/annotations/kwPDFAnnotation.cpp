#include "engine/annotations/kwPDFAnnotation.h"

#include <cmath>
#include <functional>
#include <type_traits>

#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFObjectFactory.h"

namespace kw {

// ---- the base ----------------------------------------------------------------------------

TkwPDFCustomAnnotation::TkwPDFCustomAnnotation(TkwPDFObject* AParent) : TkwPDFObject(AParent) {
  if (auto* page = dynamic_cast<TkwPDFPage*>(AParent ? AParent->Parent() : nullptr)) {
    FPage = page;
    FParent = page;
  }
}

TkwPDFCustomAnnotation::TkwPDFCustomAnnotation(TkwPDFPage* APage, const TkwPDFRectangle& ARect, uint16_t AFlags)
    : TkwPDFObject(APage), FPage(APage), FResolved(true), FRect(ARect), FFlags(AFlags) {}

TkwPDFPage* TkwPDFCustomAnnotation::Page() const { return FPage; }

std::pair<int, TkwPDFRectangle> TkwPDFCustomAnnotation::PageRect() {
  TkwPDFPage* page = Page();
  TkwPDFDocumentRepository* repository = GetRepository();
  TkwPDFCatalog* catalog = repository ? repository->Catalog() : nullptr;
  return {page && catalog ? catalog->Pages().IndexOf(page) : -1, Rect()};
}

void TkwPDFCustomAnnotation::DoRead(TkwPDFDictionary* ADictionary) {
  std::lock_guard lock(FLock);
  FDictionary = ADictionary;
  FAppearanceRawObject = ADictionary ? ADictionary->GetValue("AP") : nullptr;
}

void TkwPDFCustomAnnotation::EnsureResolved() {
  std::lock_guard lock(FLock);
  if (FResolved || !FDictionary) return;
  FResolved = true;
  LoadProperties(FDictionary.get());
}

void TkwPDFCustomAnnotation::LoadProperties(TkwPDFDictionary* D) {
  TkwPDFRectangle r = D->GetRectangle("Rect");
  if (r.FLeft > r.FRight) std::swap(r.FLeft, r.FRight);
  FRect = r;
  FContents = D->GetTextString("Contents");
  FName = D->GetTextString("NM");
  FModified = D->GetDate("M");
  int32_t flags = D->GetInteger("F", 0);
  FFlags = TkwPDFUtils::IsIntegerValid(flags) ? static_cast<uint16_t>(flags) : 0;
  TkwPDFBase* as = D->GetObject("AS");
  if (auto* name = kwAsName(as))
    FAppearanceName = name->Value();
  else if (auto* string = kwAsString(as))
    FAppearanceName = string->Value();
  FStructParent = D->GetInteger("StructParent", kwInvalidValue);
  FColor = kwAnnotationColorFromArray(D, "C");
  FBorder = new TkwPDFAnnotationBorder(this);
  FBorder->Read(D);
}

TkwPDFRectangle TkwPDFCustomAnnotation::Rect() {
  EnsureResolved();
  return FRect;
}

std::u16string TkwPDFCustomAnnotation::Contents() {
  EnsureResolved();
  return FContents;
}

std::u16string TkwPDFCustomAnnotation::Name() {
  EnsureResolved();
  return FName;
}

TkwDateTime TkwPDFCustomAnnotation::Modified() {
  EnsureResolved();
  return FModified;
}

uint16_t TkwPDFCustomAnnotation::Flags() {
  EnsureResolved();
  return FFlags;
}

std::string TkwPDFCustomAnnotation::AppearanceName() {
  EnsureResolved();
  return FAppearanceName;
}

int32_t TkwPDFCustomAnnotation::StructParent() {
  EnsureResolved();
  return FStructParent;
}

TkwPDFColor TkwPDFCustomAnnotation::Color() {
  EnsureResolved();
  return FColor;
}

TkwPDFAnnotationBorder* TkwPDFCustomAnnotation::Border() {
  EnsureResolved();
  std::lock_guard lock(FLock);
  if (!FBorder) FBorder = new TkwPDFAnnotationBorder(this);
  return FBorder.get();
}

TkwPDFAnnotationAppearances* TkwPDFCustomAnnotation::Appearance() {
  EnsureResolved();
  std::lock_guard lock(FLock);
  if (!FAppearanceBuilt) {
    FAppearanceBuilt = true;
    TkwPDFDocumentRepository* repository = GetRepository();
    if (repository && FAppearanceRawObject) {
      try {
        FAppearance = kwGetAnnotationAppearance(*repository, this, FAppearanceRawObject.get(), {});
      } catch (const EkwPDFError& e) {
        repository->Warnings().Add("Annotation appearance unreadable", e);
      }
    }
  }
  return FAppearance.get();
}

bool TkwPDFCustomAnnotation::NeedsAppearanceRebuild(TkwPDFXForm* AForm) {
  if (!AForm) return true;
  try {
    TkwPDFCommandList* commands = AForm->Commands();
    return !commands || commands->Count() == 0;
  } catch (const EkwPDFError&) {
    return true;
  }
}

TkwPDFRectangle TkwPDFCustomAnnotation::GetAppearanceBBox() {
  TkwPDFRectangle r = Rect();
  return {0, 0, r.Width(), r.Height()};
}

bool TkwPDFCustomAnnotation::IsVisible() {
  uint16_t flags = Flags();
  if (flags & (kwAnnotationNoView | kwAnnotationHidden)) return false;
  TkwPDFRectangle r = Rect();
  return r.Width() != 0 && r.Height() != 0;
}

bool TkwPDFCustomAnnotation::IsPrintable() {
  uint16_t flags = Flags();
  if ((flags & kwAnnotationHidden) || !(flags & kwAnnotationPrint)) return false;
  TkwPDFRectangle r = Rect();
  return r.Width() != 0 && r.Height() != 0;
}

TkwPDFXForm* TkwPDFCustomAnnotation::GetAppearanceForm(TkwPDFAnnotationAppearanceState AState) {
  return GetAppearanceForm(AState, AppearanceName());
}

TkwPDFXForm* TkwPDFCustomAnnotation::GetAppearanceForm(TkwPDFAnnotationAppearanceState AState,
                                                       const std::string& AAppearanceName) {
  TkwPDFAnnotationAppearances* set = Appearance();
  if (!set) return nullptr;
  TkwPDFAnnotationAppearance* appearance = set->Get(AState);
  if (!appearance) {
    // "AP" that is itself a stream stands for the normal appearance.
    return AState == TkwPDFAnnotationAppearanceState::asNormal ? set->Form() : nullptr;
  }
  if (!AAppearanceName.empty() && appearance->HasNamedForms())
    if (TkwPDFXForm* form = appearance->GetForm(AAppearanceName)) return form;
  return UseDefaultAppearance() ? appearance->DefaultForm() : nullptr;
}

TkwPDFXForm* TkwPDFCustomAnnotation::EnsureAppearanceForm(TkwPDFAnnotationAppearanceState AState) {
  TkwPDFXForm* form = GetAppearanceForm(AState);
  if (!form && AState != TkwPDFAnnotationAppearanceState::asNormal)
    form = GetAppearanceForm(TkwPDFAnnotationAppearanceState::asNormal);
  // Redrawing a missing or empty form needs the annotation's appearance
  // builder; until one exists the form is drawn as found.
  return form;
}

TkwPDFXForm* TkwPDFCustomAnnotation::CreateAppearanceForm(TkwPDFAnnotationAppearanceState AState,
                                                          const std::string& AName) {
  Appearance();
  std::lock_guard lock(FLock);
  if (!FAppearance) FAppearance = new TkwPDFAnnotationAppearances(this);
  TkwPDFAnnotationAppearance& appearance = FAppearance->Ensure(AState);
  TkwPDFXFormRef form(new TkwPDFXForm(&appearance));
  TkwPDFDictionaryRef dict(new TkwPDFDictionary);
  dict->AddRectangle("BBox", GetAppearanceBBox());
  form->Read(dict.get());
  if (AName.empty())
    appearance.SetDefaultForm(form.get());
  else
    appearance.SetForm(AName, form.get());
  return form.get();
}

// ---- action annotations ------------------------------------------------------------------

void TkwPDFActionAnnotation::LoadProperties(TkwPDFDictionary* ADictionary) {
  TkwPDFCustomAnnotation::LoadProperties(ADictionary);
  if (TkwPDFDocumentRepository* repository = GetRepository())
    kwReadActionAndDestination(*repository, ADictionary, "Annotation", FAction, FDestinationInfo);
}

TkwPDFCustomAction* TkwPDFActionAnnotation::Action() {
  EnsureResolved();
  return FAction.get();
}

TkwPDFDestinationInfo* TkwPDFActionAnnotation::DestinationInfo() {
  EnsureResolved();
  return FDestinationInfo.get();
}

TkwPDFInteractiveOperation TkwPDFActionAnnotation::InteractiveOperation() {
  EnsureResolved();
  std::lock_guard lock(FLock);
  if (!FOperationMade) {
    FOperationMade = true;
    TkwPDFDocumentRepository* repository = GetRepository();
    FInteractiveOperation =
        kwMakeInteractiveOperation(repository ? repository->Catalog() : nullptr, FAction.get(), FDestinationInfo.get());
  }
  return FInteractiveOperation;
}

TkwRectF TkwPDFLinkAnnotation::Bounds() {
  TkwPDFRectangle r = Rect();
  return {r.FLeft, r.FTop, r.FRight, r.FBottom};
}

std::string TkwPDFLinkAnnotation::Hint() {
  auto* uri = dynamic_cast<TkwPDFURIAction*>(Action());
  return uri ? uri->URI() : std::string();
}

void TkwPDFLinkAnnotation::DoRead(TkwPDFDictionary* ADictionary) {
  TkwPDFActionAnnotation::DoRead(ADictionary);
  if (!ADictionary) return;
  std::string h = ADictionary->GetName("H");
  FHighlightingMode = h == "N"   ? TkwPDFAnnotationHighlightingMode::ahmNone
                      : h == "O" ? TkwPDFAnnotationHighlightingMode::ahmOutline
                      : h == "P" ? TkwPDFAnnotationHighlightingMode::ahmPush
                                 : TkwPDFAnnotationHighlightingMode::ahmInvert;
}

// ---- widgets -----------------------------------------------------------------------------

void TkwPDFWidgetAnnotation::DoRead(TkwPDFDictionary* ADictionary) {
  TkwPDFActionAnnotation::DoRead(ADictionary);
  if (!ADictionary) return;
  std::string h = ADictionary->GetName("H");
  FHighlightingMode = h == "I"   ? TkwPDFAnnotationHighlightingMode::ahmInvert
                      : h == "O" ? TkwPDFAnnotationHighlightingMode::ahmOutline
                      : h == "P" ? TkwPDFAnnotationHighlightingMode::ahmPush
                      : h == "T" ? TkwPDFAnnotationHighlightingMode::ahmToggle
                                 : TkwPDFAnnotationHighlightingMode::ahmNone;
  if (TkwPDFDictionary* mk = ADictionary->GetDictionary("MK")) {
    FAppearanceCharacteristics = new TkwPDFWidgetAppearanceCharacteristics(this);
    FAppearanceCharacteristics->Read(mk);
  }
  if (TkwPDFDictionary* bs = ADictionary->GetDictionary("BS")) {
    FBorderStyle = new TkwPDFAnnotationBorderStyle(this);
    FBorderStyle->Read(bs);
  }
  FRotationAngle = ADictionary->GetInteger("R", kwInvalidValue);
}

TkwPDFWidgetAppearanceCharacteristics& TkwPDFWidgetAnnotation::AppearanceCharacteristics() {
  std::lock_guard lock(FLock);
  if (!FAppearanceCharacteristics) FAppearanceCharacteristics = new TkwPDFWidgetAppearanceCharacteristics(this);
  FAppearanceCharacteristics->OnChanged = [this] { Changed(); };
  return *FAppearanceCharacteristics;
}

TkwPDFAnnotationBorderStyle& TkwPDFWidgetAnnotation::BorderStyle() {
  std::lock_guard lock(FLock);
  if (!FBorderStyle) FBorderStyle = new TkwPDFAnnotationBorderStyle(this);
  return *FBorderStyle;
}

TkwPDFRectangle TkwPDFWidgetAnnotation::GetAppearanceBBox() {
  TkwPDFRectangle box = TkwPDFCustomAnnotation::GetAppearanceBBox();
  int32_t r = AppearanceCharacteristics().RotationAngle();
  if (r == 90 || r == 270) return {0, 0, box.FTop, box.FRight};
  return box;
}

std::string TkwPDFWidgetAnnotation::GetOnAppearanceName() {
  TkwPDFAnnotationAppearances* set = Appearance();
  TkwPDFAnnotationAppearance* normal = set ? set->Get(TkwPDFAnnotationAppearanceState::asNormal) : nullptr;
  if (!set) return "Off";
  std::vector<std::string> names = normal ? normal->GetNames("N") : std::vector<std::string>{"N"};
  if (names.size() >= 2 && names[0] == "Off") return names[1];
  return names[0];
}

// ---- the page's list and registration ----------------------------------------------------

std::vector<TkwPDFAnnotationRef> kwGetPageAnnotations(TkwPDFPageData& APageData) {
  std::vector<TkwPDFAnnotationRef> annotations;
  for (const TkwPDFObjectRef& object : APageData.Annotations())
    if (auto* annotation = dynamic_cast<TkwPDFCustomAnnotation*>(object.get())) annotations.emplace_back(annotation);
  return annotations;
}

namespace {

template <class T>
void RegisterAnnotation(const char* AName) {
  TkwPDFObjectFactory::RegisterClass(
      std::string(TkwPDFPageData::kAnnotationKeyPrefix) + AName,
      [AName](TkwPDFDocumentRepository&, TkwPDFObject* AParent, const TkwPDFDeferredObjectInfo& AInfo,
              TkwPDFDictionary* ADictionary) -> TkwPDFObjectRef {
        if (!ADictionary) return nullptr;
        TkwPDFRef<T> annotation;
        if constexpr (std::is_same_v<T, TkwPDFOtherAnnotation>)
          annotation = new T(AParent, AName);
        else
          annotation = new T(AParent);
        annotation->Read(ADictionary);
        if (TkwPDFUtils::IsIntegerValid(AInfo.Number)) annotation->SetNumber(AInfo.Number);
        return TkwPDFObjectRef(annotation.get());
      });
}

}  // namespace

void kwRegisterAnnotationClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterAnnotation<TkwPDFLinkAnnotation>("Link");
    RegisterAnnotation<TkwPDFWidgetAnnotation>("Widget");
    RegisterAnnotation<TkwPDFTextAnnotation>("Text");
    RegisterAnnotation<TkwPDFFreeTextAnnotation>("FreeText");
    RegisterAnnotation<TkwPDFFileAttachmentAnnotation>("FileAttachment");
    RegisterAnnotation<TkwPDFCircleAnnotation>("Circle");
    RegisterAnnotation<TkwPDFSquareAnnotation>("Square");
    RegisterAnnotation<TkwPDFRedactAnnotation>("Redact");
    RegisterAnnotation<TkwPDFStampAnnotation>("Stamp");
    RegisterAnnotation<TkwPDFInkAnnotation>("Ink");
    RegisterAnnotation<TkwPDFCaretAnnotation>("Caret");
    RegisterAnnotation<TkwPDFHighlightAnnotation>("Highlight");
    RegisterAnnotation<TkwPDFUnderlineAnnotation>("Underline");
    RegisterAnnotation<TkwPDFSquigglyAnnotation>("Squiggly");
    RegisterAnnotation<TkwPDFStrikeOutAnnotation>("StrikeOut");
    RegisterAnnotation<TkwPDFPolygonAnnotation>("Polygon");
    RegisterAnnotation<TkwPDFLineAnnotation>("Line");
    RegisterAnnotation<TkwPDFPolyLineAnnotation>("PolyLine");
    RegisterAnnotation<TkwPDFMovieAnnotation>("Movie");
    for (const char* other : {"Screen", "Sound", "Watermark", "PrinterMark", "TrapNet", "3D", "RichMedia", "Projection"})
      RegisterAnnotation<TkwPDFOtherAnnotation>(other);
  });
}

}  // namespace kw
