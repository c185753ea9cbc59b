#include "engine/model/kwPDFDestination.h"

#include <cmath>
#include <functional>

#include "engine/model/kwPDFAction.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFObjectFactory.h"

namespace kw {
namespace {

// A parameter element: a number, or "not given" (null and anything else).
float ParameterAt(TkwPDFArray& AArray, size_t AIndex) {
  if (AIndex >= AArray.Count()) return kwNotGiven;
  auto* n = kwAsNumber(AArray.GetElement(AIndex));
  if (!n || !std::isfinite(n->AsDouble())) return kwNotGiven;
  return static_cast<float>(n->AsDouble());
}

void AddParameter(TkwPDFArray& AArray, float AValue) {
  if (AValue == kwNotGiven)
    AArray.AddNull();
  else
    AArray.AddDouble(AValue);
}

using TKindCreator = std::function<TkwPDFCustomDestination*(TkwPDFCatalog*)>;

const TKindCreator* KindCreator(const std::string& AName) {
  static const std::pair<const char*, TKindCreator> kKinds[] = {
      {"XYZ", [](TkwPDFCatalog* C) { return new TkwPDFXYZDestination(C); }},
      {"Fit", [](TkwPDFCatalog* C) { return new TkwPDFFitDestination(C); }},
      {"FitH", [](TkwPDFCatalog* C) { return new TkwPDFFitHorizontallyDestination(C); }},
      {"FitV", [](TkwPDFCatalog* C) { return new TkwPDFFitVerticallyDestination(C); }},
      {"FitR", [](TkwPDFCatalog* C) { return new TkwPDFFitRectangleDestination(C); }},
      {"FitB", [](TkwPDFCatalog* C) { return new TkwPDFFitBBoxDestination(C); }},
      {"FitBH", [](TkwPDFCatalog* C) { return new TkwPDFFitBBoxHorizontallyDestination(C); }},
      {"FitBV", [](TkwPDFCatalog* C) { return new TkwPDFFitBBoxVerticallyDestination(C); }},
  };
  for (const auto& [name, creator] : kKinds)
    if (AName == name) return &creator;
  return nullptr;
}

TkwPDFDocumentRepository* RepositoryOf(TkwPDFCatalog* ACatalog) {
  return ACatalog ? ACatalog->GetRepository() : nullptr;
}

}  // namespace

// ---- the base ----------------------------------------------------------------------------

TkwPDFCustomDestination::TkwPDFCustomDestination(TkwPDFCatalog* ACatalog)
    : TkwPDFObject(ACatalog), FCatalog(ACatalog) {}

TkwPDFRef<TkwPDFCustomDestination> TkwPDFCustomDestination::Create(TkwPDFCatalog* ACatalog, TkwPDFArray* AArray) {
  if (!AArray) return nullptr;
  if (AArray->Count() == 0) throw EkwPDFException();
  // Parameters given by reference are read as their values; the page stays
  // a reference.
  TkwPDFDocumentRepository* repository = RepositoryOf(ACatalog);
  TkwPDFRef<TkwPDFArray> resolved(new TkwPDFArray);
  for (size_t i = 0; i < AArray->Count(); ++i) {
    TkwPDFBase* element = AArray->GetElement(i);
    resolved->Add(i > 0 && repository && kwAsReference(element) ? repository->ResolveReference(element) : element);
  }
  resolved->SetNumber(AArray->Number());
  AArray = resolved.get();
  std::string kind = "XYZ";
  if (AArray->Count() > 1)
    if (auto* name = kwAsName(AArray->GetElement(1))) kind = name->Value();
  const TKindCreator* creator = KindCreator(kind);
  if (!creator) return nullptr;
  TkwPDFRef<TkwPDFCustomDestination> destination((*creator)(ACatalog));
  destination->SetNumber(AArray->Number());
  bool readsPage = AArray->Count() >= 2 || (kind != "Fit" && kind != "FitB");
  if (readsPage) destination->FPageObject = AArray->GetElement(0);
  destination->ReadParameters(*AArray);
  return destination;
}

TkwPDFRef<TkwPDFCustomDestination> TkwPDFCustomDestination::CreateFromObject(TkwPDFCatalog* ACatalog,
                                                                             TkwPDFBase* AObject) {
  TkwPDFDocumentRepository* repository = RepositoryOf(ACatalog);
  TkwPDFBase* value = repository ? repository->ResolveReference(AObject) : AObject;
  if (auto* dict = kwAsDictionary(value)) {
    value = dict->GetObject("D");  // resolves a reference
    if (repository) value = repository->ResolveReference(value);
  }
  return Create(ACatalog, kwAsArray(value));
}

TkwPDFPage* TkwPDFCustomDestination::Page() {
  std::lock_guard lock(FLock);
  if (!FPageResolved) {
    FPageResolved = true;
    TkwPDFBase* object = FPageObject.get();
    if (auto* integer = kwAsInteger(object)) {
      FPageIndex = integer->Value();
    } else if (object && FCatalog) {
      int32_t number = object->Number();
      if (TkwPDFUtils::IsIntegerValid(number) && number > 0) FPage = FCatalog->Pages().FindByNumber(number);
    }
  }
  return FPage.get();
}

int32_t TkwPDFCustomDestination::PageIndex() {
  std::lock_guard lock(FLock);
  if (TkwPDFPage* page = Page()) return FCatalog->Pages().IndexOf(page);
  return FPageIndex;
}

void TkwPDFCustomDestination::ResolveInternal() {
  std::lock_guard lock(FLock);
  if (Page() || !FCatalog) return;
  if (FPageIndex >= 0 && FPageIndex < FCatalog->Pages().Count()) {
    FPage = FCatalog->Pages().GetPage(FPageIndex);
    FPageIndex = -1;
  }
}

float TkwPDFCustomDestination::LimitTop(float ATop) {
  if (ATop == kwNotGiven) return ATop;
  TkwPDFPage* page = Page();
  if (!page) return ATop;
  return std::min(ATop, std::fabs(page->Bounds().Height()));
}

TkwPDFTarget TkwPDFCustomDestination::Target() {
  std::lock_guard lock(FLock);
  TkwPDFTarget target;
  // A page index beyond this document's pages points to no page here.
  int32_t index = PageIndex();
  bool known = index >= 0 && (!FCatalog || index < FCatalog->Pages().Count());
  target.FPageIndex = known ? index : kwUnknownPageIndex;
  FillTarget(target);
  return target;
}

TkwPDFRef<TkwPDFArray> TkwPDFCustomDestination::ToArray() {
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray);
  TkwPDFPage* page = Page();
  if (page && TkwPDFUtils::IsIntegerValid(page->Number()) && page->Number() > 0)
    array->AddReference(page->Number(), page->Generation());
  else if (FPageIndex >= 0)
    array->AddInteger(FPageIndex);
  else
    array->AddNull();
  array->AddName(GetTypeName());
  WriteParameters(*array);
  return array;
}

// ---- the kinds ---------------------------------------------------------------------------

void TkwPDFXYZDestination::ReadParameters(TkwPDFArray& AArray) {
  size_t n = AArray.Count();
  if (n == 3) {
    FTop = ParameterAt(AArray, 2);
  } else if (n >= 4) {
    FLeft = ParameterAt(AArray, 2);
    FTop = ParameterAt(AArray, 3);
  }
  FZoom = n >= 5 ? ParameterAt(AArray, 4) : kwNotGiven;
}

void TkwPDFXYZDestination::FillTarget(TkwPDFTarget& ATarget) {
  ATarget.FMode = TkwPDFTargetMode::tmXYZ;
  ATarget.FX = FLeft;
  ATarget.FY = LimitTop(FTop);
  ATarget.FZoom = FZoom == 0 ? kwNotGiven : FZoom;
}

void TkwPDFXYZDestination::WriteParameters(TkwPDFArray& AArray) const {
  AddParameter(AArray, FLeft);
  AddParameter(AArray, FTop);
  AddParameter(AArray, FZoom);
}

void TkwPDFOneParameterDestination::ReadParameters(TkwPDFArray& AArray) {
  size_t n = AArray.Count();
  if (n == 3 || n == 5)
    FValue = ParameterAt(AArray, 2);
  else if (n > 2)
    throw EkwPDFException();
}

void TkwPDFOneParameterDestination::WriteParameters(TkwPDFArray& AArray) const { AddParameter(AArray, FValue); }

void TkwPDFFitHorizontallyDestination::FillTarget(TkwPDFTarget& ATarget) {
  ATarget.FMode = TkwPDFTargetMode::tmFitHorizontally;
  ATarget.FY = LimitTop(FValue);
}

void TkwPDFFitVerticallyDestination::FillTarget(TkwPDFTarget& ATarget) {
  ATarget.FMode = TkwPDFTargetMode::tmFitVertically;
  ATarget.FX = FValue;
}

void TkwPDFFitBBoxHorizontallyDestination::FillTarget(TkwPDFTarget& ATarget) {
  ATarget.FMode = TkwPDFTargetMode::tmFitBBoxHorizontally;
  ATarget.FY = LimitTop(FValue);
}

void TkwPDFFitBBoxVerticallyDestination::FillTarget(TkwPDFTarget& ATarget) {
  ATarget.FMode = TkwPDFTargetMode::tmFitBBoxVertically;
  ATarget.FX = FValue;
}

void TkwPDFFitRectangleDestination::ReadParameters(TkwPDFArray& AArray) {
  if (AArray.Count() < 6) return;
  auto at = [&](size_t AIndex) {
    auto* n = kwAsNumber(AArray.GetElement(AIndex));
    return n && std::isfinite(n->AsDouble()) ? static_cast<float>(n->AsDouble()) : static_cast<float>(kwInvalidValue);
  };
  TkwPDFRectangle& r = FRectangle;
  r = {at(2), at(3), at(4), at(5)};
  if (r.FLeft > r.FRight) std::swap(r.FLeft, r.FRight);
  if (r.FBottom > r.FTop) std::swap(r.FBottom, r.FTop);
}

void TkwPDFFitRectangleDestination::FillTarget(TkwPDFTarget& ATarget) {
  ATarget.FMode = TkwPDFTargetMode::tmFitRectangle;
  if (FRectangle.FLeft == kwNotGiven) return;
  ATarget.FX = FRectangle.FLeft;
  ATarget.FY = FRectangle.FTop;
  ATarget.FWidth = static_cast<double>(FRectangle.FRight) - FRectangle.FLeft;
  ATarget.FHeight = static_cast<double>(FRectangle.FTop) - FRectangle.FBottom;
}

void TkwPDFFitRectangleDestination::WriteParameters(TkwPDFArray& AArray) const {
  AddParameter(AArray, FRectangle.FLeft);
  AddParameter(AArray, FRectangle.FBottom);
  AddParameter(AArray, FRectangle.FRight);
  AddParameter(AArray, FRectangle.FTop);
}

// ---- destination info --------------------------------------------------------------------

TkwPDFRef<TkwPDFDestinationInfo> TkwPDFDestinationInfo::Create(TkwPDFCustomDestination* ADestination) {
  TkwPDFRef<TkwPDFDestinationInfo> info(new TkwPDFDestinationInfo);
  info->FDestination = ADestination;
  return info;
}

TkwPDFRef<TkwPDFDestinationInfo> TkwPDFDestinationInfo::Create(const std::string& AName) {
  TkwPDFRef<TkwPDFDestinationInfo> info(new TkwPDFDestinationInfo);
  info->FName = AName;
  return info;
}

TkwPDFCustomDestination* TkwPDFDestinationInfo::GetDestination(TkwPDFCatalog* ACatalog, bool AInternal) {
  TkwPDFCustomDestination* destination;
  std::string name;
  {
    std::lock_guard lock(FLock);
    if (!FDestination && !FLookedUp) name = FName;
    destination = FDestination.get();
  }
  if (!name.empty()) {
    // Looked up without this object's lock: the look-up takes the catalog's
    // and the repository's locks.
    TkwPDFDestinationRef found;
    try {
      found = kwFindNamedDestination(ACatalog, name);
    } catch (const EkwPDFError&) {
      // A damaged named destination leads nowhere.
    }
    std::lock_guard lock(FLock);
    if (!FLookedUp) {
      FLookedUp = true;
      FDestination = found;
    }
    destination = FDestination.get();
  }
  if (destination && AInternal) destination->ResolveInternal();
  return destination;
}

TkwPDFBaseRef TkwPDFDestinationInfo::Write() const {
  if (FDestination) return TkwPDFBaseRef(FDestination->ToArray().get());
  return TkwPDFBaseRef(new TkwPDFString(FName));
}

// ---- look-ups ----------------------------------------------------------------------------

TkwPDFDestinationRef kwFindNamedDestination(TkwPDFCatalog* ACatalog, const std::string& AName) {
  if (!ACatalog || AName.empty()) return nullptr;
  TkwPDFCustomTree& tree = ACatalog->Names().PageDestinations();
  if (auto* destination = dynamic_cast<TkwPDFCustomDestination*>(tree.GetValue(AName)))
    return TkwPDFDestinationRef(destination);
  // Older files keep a dictionary of names in the catalog itself.
  TkwPDFDictionary* catalog = ACatalog->Dictionary();
  TkwPDFDictionary* dests = catalog ? catalog->GetDictionary("Dests") : nullptr;
  if (!dests) return nullptr;
  return TkwPDFCustomDestination::CreateFromObject(ACatalog, dests->GetValue(AName));
}

TkwPDFDestinationInfoRef kwGetDestinationInfo(TkwPDFDocumentRepository& ARepository, TkwPDFDictionary* ADictionary,
                                              std::string_view AKey) {
  if (!ADictionary) return nullptr;
  TkwPDFBase* value = ADictionary->GetValue(AKey);
  if (!value) return nullptr;
  if (auto* reference = kwAsReference(value)) {
    // A go-to action given as a destination stands for its own.
    if (auto* target = kwAsDictionary(ARepository.ResolveReference(value)); target && target->Contains("S"))
      if (auto* jump = dynamic_cast<TkwPDFJumpAction*>(kwGetAction(ARepository, reference->Number())))
        return TkwPDFDestinationInfoRef(jump->DestinationInfo());
    if (TkwPDFCustomDestination* destination = kwGetDestination(ARepository, reference->Number()))
      return TkwPDFDestinationInfo::Create(destination);
    value = ARepository.ResolveReference(value);
    if (!kwAsString(value)) return nullptr;
  }
  if (auto* array = kwAsArray(value)) {
    TkwPDFDestinationRef destination = TkwPDFCustomDestination::Create(ARepository.Catalog(), array);
    return destination ? TkwPDFDestinationInfo::Create(destination.get()) : nullptr;
  }
  if (auto* name = kwAsName(value)) return TkwPDFDestinationInfo::Create(name->Value());
  if (auto* string = kwAsString(value)) return TkwPDFDestinationInfo::Create(TkwPDFUtils::ToUTF8(string->Text()));
  return nullptr;
}

void kwRegisterDestinationClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TkwPDFObjectFactory::RegisterClass(
        "CustomDestination", [](TkwPDFDocumentRepository& ARepository, TkwPDFObject*,
                                const TkwPDFDeferredObjectInfo& AInfo, TkwPDFDictionary*) -> TkwPDFObjectRef {
          TkwPDFBase* raw = AInfo.RawObject.get();
          if (auto* reference = kwAsReference(raw))
            return TkwPDFObjectRef(kwGetDestination(ARepository, reference->Number()));
          try {
            return TkwPDFObjectRef(TkwPDFCustomDestination::CreateFromObject(ARepository.Catalog(), raw).get());
          } catch (const EkwPDFError&) {
            return nullptr;
          }
        });
  });
}

}  // namespace kw
