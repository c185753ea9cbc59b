#include "engine/annotations/kwPDFAnnotationAppearance.h"

#include "engine/annotations/kwPDFWidgetAppearanceCharacteristics.h"
#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {
namespace {

// The form a value stands for: a stream given by reference, made once per number.
TkwPDFXFormRef FormOf(TkwPDFDocumentRepository& ARepository, TkwPDFBase* AValue) {
  if (auto* reference = kwAsReference(AValue))
    return TkwPDFXFormRef(dynamic_cast<TkwPDFXForm*>(kwGetXObject(ARepository, reference->Number()).get()));
  if (auto* stream = kwAsStream(AValue)) {
    // Streams are indirect objects; one read directly keeps its number.
    if (TkwPDFUtils::IsIntegerValid(stream->Number()) && stream->Number() > 0)
      return TkwPDFXFormRef(dynamic_cast<TkwPDFXForm*>(kwGetXObject(ARepository, stream->Number()).get()));
  }
  return nullptr;
}

TkwPDFAnnotationAppearanceRef ReadAppearance(TkwPDFDocumentRepository& ARepository, TkwPDFObject* AParent,
                                             TkwPDFBase* AValue) {
  TkwPDFBase* value = ARepository.ResolveReference(AValue);
  if (kwAsStream(value)) {
    TkwPDFXFormRef form = FormOf(ARepository, AValue);
    if (!form) return nullptr;
    TkwPDFAnnotationAppearanceRef appearance(new TkwPDFAnnotationAppearance(AParent));
    appearance->SetDefaultForm(form.get());
    return appearance;
  }
  auto* dict = kwAsDictionary(value);
  if (!dict) return nullptr;
  TkwPDFAnnotationAppearanceRef appearance(new TkwPDFAnnotationAppearance(AParent));
  TkwPDFXForm* firstOn = nullptr;
  TkwPDFXForm* on = nullptr;
  for (const std::string& key : dict->Keys()) {
    TkwPDFXFormRef form = FormOf(ARepository, dict->GetValue(key));
    appearance->SetForm(key, form.get());
    if (!form) continue;
    if (key == "On") on = form.get();
    if (!firstOn && key != "Off") firstOn = form.get();
  }
  appearance->SetDefaultForm(on ? on : firstOn);
  return appearance;
}

}  // namespace

TkwPDFXForm* TkwPDFAnnotationAppearance::GetForm(const std::string& AName) const {
  for (const auto& [name, form] : FForms)
    if (name == AName) return form.get();
  return nullptr;
}

void TkwPDFAnnotationAppearance::SetForm(const std::string& AName, TkwPDFXForm* AForm) {
  for (auto& [name, form] : FForms)
    if (name == AName) {
      form = AForm;
      return;
    }
  FForms.emplace_back(AName, AForm);
}

std::vector<std::string> TkwPDFAnnotationAppearance::GetNames(const std::string& ADefaultName) const {
  if (FForms.empty()) return {ADefaultName};
  std::vector<std::string> names;
  for (const auto& entry : FForms) names.push_back(entry.first);
  return names;
}

TkwPDFAnnotationAppearance* TkwPDFAnnotationAppearances::Get(TkwPDFAnnotationAppearanceState AState) const {
  switch (AState) {
    case TkwPDFAnnotationAppearanceState::asRollover: return FRollover.get();
    case TkwPDFAnnotationAppearanceState::asDown: return FDown.get();
    default: return FNormal.get();
  }
}

TkwPDFAnnotationAppearance& TkwPDFAnnotationAppearances::Ensure(TkwPDFAnnotationAppearanceState AState) {
  TkwPDFAnnotationAppearanceRef& slot = AState == TkwPDFAnnotationAppearanceState::asRollover ? FRollover
                                        : AState == TkwPDFAnnotationAppearanceState::asDown   ? FDown
                                                                                              : FNormal;
  if (!slot) slot = new TkwPDFAnnotationAppearance(this);
  return *slot;
}

std::vector<std::string> TkwPDFAnnotationAppearances::GetNames() const {
  std::vector<std::string> names = FNormal ? FNormal->GetNames("N") : std::vector<std::string>{"N"};
  for (auto [appearance, name] : {std::pair{FRollover.get(), "R"}, std::pair{FDown.get(), "D"}})
    if (appearance)
      for (const std::string& n : appearance->GetNames(name)) names.push_back(n);
  return names;
}

TkwPDFRef<TkwPDFAnnotationAppearances> kwGetAnnotationAppearance(TkwPDFDocumentRepository& ARepository,
                                                                TkwPDFObject* AParent, TkwPDFBase* AObject,
                                                                const TkwPDFRectangle& ARect) {
  if (!AObject) return nullptr;
  TkwPDFBase* value = ARepository.ResolveReference(AObject);
  TkwPDFRef<TkwPDFAnnotationAppearances> set(new TkwPDFAnnotationAppearances(AParent));
  if (kwAsStream(value)) {
    set->FForm = FormOf(ARepository, AObject);
    return set;
  }
  auto* dict = kwAsDictionary(value);
  if (!dict) return nullptr;
  set->FNormal = ReadAppearance(ARepository, set.get(), dict->GetValue("N"));
  set->FRollover = ReadAppearance(ARepository, set.get(), dict->GetValue("R"));
  set->FDown = ReadAppearance(ARepository, set.get(), dict->GetValue("D"));
  if (!set->FNormal && !ARect.IsNull()) {
    // An empty form over the rectangle, for a builder to fill.
    TkwPDFXFormRef form(new TkwPDFXForm(set.get()));
    TkwPDFDictionaryRef formDict(new TkwPDFDictionary);
    formDict->AddRectangle("BBox", ARect);
    form->Read(formDict.get());
    set->Ensure(TkwPDFAnnotationAppearanceState::asNormal).SetDefaultForm(form.get());
  }
  return set;
}

}  // namespace kw
