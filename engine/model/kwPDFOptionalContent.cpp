#include "engine/model/kwPDFOptionalContent.h"

#include "engine/model/kwPDFCatalog.h"

namespace kw {
namespace {

const TkwPDFDictionary* AsDictionary(const TkwPDFBase* AObject) {
  return AObject && AObject->ObjectType() == TkwPDFBaseType::otDictionary
             ? static_cast<const TkwPDFDictionary*>(AObject)
             : nullptr;
}

const TkwPDFArray* AsArray(const TkwPDFBase* AObject) {
  return AObject && AObject->ObjectType() == TkwPDFBaseType::otArray ? static_cast<const TkwPDFArray*>(AObject)
                                                                      : nullptr;
}

std::string NameOf(const TkwPDFBase* AObject) {
  return AObject && AObject->ObjectType() == TkwPDFBaseType::otName ? static_cast<const TkwPDFName*>(AObject)->Value()
                                                                     : std::string();
}

}  // namespace

TkwPDFOptionalContent::TkwPDFOptionalContent(const TkwPDFDictionary* ACatalog) {
  const TkwPDFDictionary* properties = ACatalog ? ACatalog->GetDictionary("OCProperties") : nullptr;
  if (!properties) return;
  FDefined = true;
  const TkwPDFDictionary* config = properties->GetDictionary("D");
  if (!config) return;
  // Unchanged means the same as ON for the default configuration.
  FBaseOn = config->GetName("BaseState") != "OFF";
  auto collect = [&](std::string_view AKey, std::set<uintptr_t>& ATarget) {
    if (const TkwPDFArray* list = config->GetArray(AKey))
      for (const TkwPDFBaseRef& element : list->Elements())
        if (element && element->ObjectType() != TkwPDFBaseType::otNull) ATarget.insert(KeyOf(element.get()));
  };
  collect("ON", FOn);
  collect("OFF", FOff);
}

const TkwPDFOptionalContent& TkwPDFOptionalContent::ForRepository(TkwPDFDocumentRepository& ARepository) {
  return static_cast<const TkwPDFOptionalContent&>(*ARepository.GetService("OptionalContent", [&] {
    TkwPDFCatalog* catalog = ARepository.Catalog();
    return std::unique_ptr<TkwPDFDocumentService>(new TkwPDFOptionalContent(catalog ? catalog->Dictionary() : nullptr));
  }));
}

uintptr_t TkwPDFOptionalContent::KeyOf(const TkwPDFBase* AGroup) {
  return AGroup->Number() > 0 ? uintptr_t(AGroup->Number()) : reinterpret_cast<uintptr_t>(AGroup);
}

bool TkwPDFOptionalContent::IsGroupOn(const TkwPDFBase* AGroup) const {
  uintptr_t key = KeyOf(AGroup);
  // OFF wins over ON when a broken configuration lists a group in both.
  if (FOff.count(key)) return false;
  if (FOn.count(key)) return true;
  return FBaseOn;
}

bool TkwPDFOptionalContent::IsVisible(const TkwPDFBase* AObject) const {
  const TkwPDFDictionary* d = AsDictionary(AObject);
  if (!FDefined || !d) return true;
  std::string type = d->GetName("Type");
  bool membership = type == "OCMD" || (type != "OCG" && (d->Contains("OCGs") || d->Contains("VE")));
  if (!membership) return IsGroupOn(d);

  // A visibility expression takes precedence over the group list.
  if (const TkwPDFArray* expression = AsArray(d->GetObject("VE")))
    return EvaluateExpression(expression, d, 0);
  std::vector<const TkwPDFBase*> groups;
  const TkwPDFBase* listed = d->GetObject("OCGs");
  if (const TkwPDFArray* list = AsArray(listed)) {
    for (const TkwPDFBaseRef& element : list->Elements())
      if (const TkwPDFDictionary* group = AsDictionary(d->ResolveElement(element.get()))) groups.push_back(group);
  } else if (AsDictionary(listed)) {
    groups.push_back(listed);
  }
  if (groups.empty()) return true;  // no groups: the dictionary has no effect
  size_t on = 0;
  for (const TkwPDFBase* group : groups) on += IsGroupOn(group) ? 1 : 0;
  std::string policy = d->GetName("P");
  if (policy == "AllOn") return on == groups.size();
  if (policy == "AnyOff") return on < groups.size();
  if (policy == "AllOff") return on == 0;
  return on > 0;  // AnyOn, the default
}

bool TkwPDFOptionalContent::EvaluateExpression(const TkwPDFBase* AExpression, const TkwPDFDictionary* AOwner,
                                               int ADepth) const {
  if (ADepth > kMaxExpressionDepth) return true;
  if (const TkwPDFDictionary* group = AsDictionary(AExpression)) return IsGroupOn(group);
  const TkwPDFArray* list = AsArray(AExpression);
  if (!list || list->Count() < 2) return true;  // malformed: shown
  std::string op = NameOf(list->GetElement(0));
  auto operand = [&](size_t AIndex) {
    return EvaluateExpression(AOwner->ResolveElement(list->GetElement(AIndex)), AOwner, ADepth + 1);
  };
  if (op == "Not") return !operand(1);
  if (op == "And") {
    for (size_t i = 1; i < list->Count(); ++i)
      if (!operand(i)) return false;
    return true;
  }
  if (op == "Or") {
    for (size_t i = 1; i < list->Count(); ++i)
      if (operand(i)) return true;
    return false;
  }
  return true;
}

}  // namespace kw
