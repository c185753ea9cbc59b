#include "engine/model/kwPDFResources.h"

#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {
namespace {

struct TCategory {
  const char* TypeName;
  const char* Prefix;
};
constexpr TCategory kCategories[6] = {{"ColorSpace", "CS"}, {"Font", "FNT"}, {"ExtGState", "P"},
                                      {"Pattern", "Ptrn"},  {"Shading", "S"}, {"XObject", "O"}};

}  // namespace

std::string TkwPDFNamedObjectDictionary::NextName(const std::function<bool(const std::string&)>& AIsUsed) {
  std::string candidate = FPrefix + std::to_string(FNextResourceNumber);
  while (AIsUsed(candidate)) candidate = FPrefix + std::to_string(FNextResourceNumber++);
  ++FNextResourceNumber;
  return candidate;
}

bool TkwPDFNamedObjectDictionary::ContainsNumber(int32_t ANumber) const {
  for (auto& [name, number] : FDictionary)
    if (number == ANumber) return true;
  return false;
}

TkwPDFObject* TkwPDFObjectList::Get(const std::string& AName) const {
  auto it = FInternalObjects.find(AName);
  if (it == FInternalObjects.end()) return nullptr;
  if (auto* deferred = dynamic_cast<TkwPDFDeferredObject*>(it->second.get())) return deferred->ResolvedObject();
  return it->second.get();
}

std::string TkwPDFObjectList::Add(TkwPDFObject* AObject) {
  TkwPDFObjectRef keep(AObject);
  if (!AObject) return {};
  if (TkwPDFUtils::IsIntegerValid(AObject->Number()) && FNames.ContainsNumber(AObject->Number())) return {};
  std::string name = FNames.NextName([this](const std::string& n) { return Contains(n); });
  FInternalObjects[name] = AObject;
  FNames.SetNumber(name, AObject->Number());
  Changed(kwPropertyChanged);
  return name;
}

std::string TkwPDFObjectList::AddReference(int32_t ANumber) {
  TkwPDFDocumentRepository* repository = GetRepository();
  TkwPDFBase* raw = repository ? repository->GetObject(ANumber) : nullptr;
  if (!raw) throw EkwPDFException();
  std::string name = FNames.NextName([this](const std::string& n) { return Contains(n); });
  FInternalObjects[name] = new TkwPDFDeferredObject(this, TkwPDFDeferredObjectInfo{"Subtype", name, ANumber, raw});
  FNames.SetNumber(name, ANumber);
  return name;
}

void TkwPDFObjectList::AssignTo(TkwPDFObjectList& AList) const {
  for (auto& [name, object] : FInternalObjects) AList.FInternalObjects[name] = object;
}

void TkwPDFObjectList::Enum(const std::function<void(const std::string&, TkwPDFObject*)>& AProc) const {
  for (auto& [name, object] : FInternalObjects)
    if (TkwPDFObject* resolved = Get(name)) AProc(name, resolved);
}

void TkwPDFObjectList::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  TkwPDFDocumentRepository* repository = GetRepository();
  for (const std::string& key : ADictionary->Keys()) {
    TkwPDFBase* stored = ADictionary->GetValue(key);
    auto* ref = kwAsReference(stored);
    int32_t number = ref ? ref->Number() : kwInvalidValue;
    if (FTypeName == "XObject") {
      // XObjects: only entries given by reference, or direct dictionaries with a Subtype.
      TkwPDFBase* raw = nullptr;
      if (ref && repository) {
        raw = repository->GetObject(number);
      } else if (auto* d = kwAsDictionaryOrStreamDictionary(stored); d && d->Contains("Subtype")) {
        raw = stored;
      }
      if (!raw) continue;
      if (auto* model = dynamic_cast<TkwPDFObject*>(raw)) {
        FInternalObjects[key] = model;
      } else {
        FInternalObjects[key] = new TkwPDFDeferredObject(this, TkwPDFDeferredObjectInfo{"Subtype", key, number, raw});
      }
    } else {
      FInternalObjects[key] =
          new TkwPDFDeferredObject(this, TkwPDFDeferredObjectInfo{FTypeName, key, number, TkwPDFBaseRef(ADictionary)});
    }
    FNames.SetNumber(key, number);
  }
}

TkwPDFResources::TkwPDFResources(TkwPDFObject* AParent) : TkwPDFObject(AParent), FID(TkwPDFUtils::GenerateGUID()) {}

void TkwPDFResources::DoRead(TkwPDFDictionary* ADictionary) { FDictionary = ADictionary; }

TkwPDFObjectList& TkwPDFResources::List(int AIndex) const {
  // Created once even when several renderers ask at the same time.
  std::lock_guard lock(FLock);
  if (!FLists[AIndex]) {
    const TCategory& c = kCategories[AIndex];
    TkwPDFRef<TkwPDFObjectList> list(new TkwPDFObjectList(const_cast<TkwPDFResources*>(this), c.TypeName, c.Prefix));
    if (FDictionary) list->Read(FDictionary->GetDictionary(c.TypeName));
    FLists[AIndex] = list;
  }
  return *FLists[AIndex];
}

void TkwPDFResources::Pack() {
  TkwPDFDocumentRepository* repository = GetRepository();
  // Resources the repository shares between pages stay: another page may be
  // drawn with them on another thread right now, holding no reference of its
  // own (its parsed content points into these lists).
  if (repository && repository->IsSharedResources(this)) return;
  if (ReferenceCount() > 1) return;
  std::lock_guard lock(FLock);
  for (auto& list : FLists) list.reset();
}

}  // namespace kw
