/*
 * Reads a document's name trees into flat maps from UTF-8 key to a deferred entry, and lets
 * callers look up, add and remove entries. Read starts at a tree's root; ReadNode walks Kids
 * depth-first and ReadPairs turns each key/value array into entries. FDictionary holds the entries
 * and FKeys their order, and every mutator updates both. TkwPDFDocumentNames owns one tree for
 * Dests and one for EmbeddedFiles.
 */
#include "engine/model/kwPDFDocumentNames.h"

#include <algorithm>

#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {

// Earlier entries are dropped first, so a second Read replaces the tree instead of merging into
// it. Without a repository the tree stays empty.
void TkwPDFCustomTree::Read(TkwPDFBase* ARoot) {
  FDictionary.clear();
  FKeys.clear();
  TkwPDFDocumentRepository* repository = FOwner->GetRepository();
  if (!repository) return;
  TkwPDFBase* root = repository->ResolveReference(ARoot);
  auto* dict = kwAsDictionary(root);
  std::unordered_set<int32_t> path;
  // A root holding Names is read from that value alone, and any Kids beside it are ignored;
  // otherwise the root itself is walked as a node.
  if (dict && dict->Contains("Names")) {
    TkwPDFBase* names = dict->GetObject("Names");
    if (auto* a = kwAsArray(names))
      ReadPairs(a);
    else
      ReadNode(names, path, 0);
    return;
  }
  ReadNode(root, path, 0);
}

void TkwPDFCustomTree::ReadNode(TkwPDFBase* ANode, std::unordered_set<int32_t>& APath, int ADepth) {
  if (ADepth > kMaxDepth) return;
  TkwPDFDocumentRepository* repository = FOwner->GetRepository();
  if (auto* a = kwAsArray(ANode)) {
    ReadPairs(a);
    return;
  }
  auto* dict = kwAsDictionary(ANode);
  if (!dict || dict->Count() == 0) return;
  if (TkwPDFArray* kids = dict->GetArray("Kids")) {
    for (const TkwPDFBaseRef& kid : kids->Elements()) {
      // Only a kid given by reference has a number to remember; a direct kid dictionary is never
      // skipped.
      int32_t number = kwAsReference(kid.get()) ? kid->Number() : kwInvalidValue;
      // A node seen before (on the path, or listed twice) is not read again.
      if (TkwPDFUtils::IsIntegerValid(number) && APath.count(number)) continue;
      TkwPDFBase* node = repository->ResolveReference(kid.get());
      // A kid that resolves to no dictionary aborts the whole read, but the entries read so far
      // stay.
      if (!kwAsDictionary(node)) throw EkwPDFAbortException();
      // Numbers stay in APath after their subtree is done, so it holds every node visited: a kid
      // shared by two parents is read once.
      if (TkwPDFUtils::IsIntegerValid(number)) APath.insert(number);
      ReadNode(node, APath, ADepth + 1);
    }
    return;
  }
  // A node with Kids never reads its own Names.
  if (auto* names = dict->GetArray("Names")) ReadPairs(names);
}

void TkwPDFCustomTree::ReadPairs(TkwPDFArray* APairs) {
  TkwPDFDocumentRepository* repository = FOwner->GetRepository();
  // With 5 elements, i takes 0 and 2, and the unpaired element 4 is ignored.
  for (size_t i = 0; i + 1 < APairs->Count(); i += 2) {
    auto* key = kwAsString(repository->ResolveReference(APairs->GetElement(i)));
    // A key that resolves to no string, to a string not of type otString, or to an empty value is
    // skipped together with its value.
    if (!key || key->ObjectType() != TkwPDFBaseType::otString || key->Value().empty()) continue;
    // Keys are text strings; they are kept as UTF-8.
    std::string text = TkwPDFUtils::ToUTF8(key->Text());
    if (FDictionary.count(text)) continue;  // the first occurrence wins
    TkwPDFBase* value = APairs->GetElement(i + 1);
    int32_t number = kwAsReference(value) ? value->Number() : kwInvalidValue;
    FDictionary[text] = new TkwPDFDeferredObject(FOwner, TkwPDFDeferredObjectInfo{FValueKind, text, number, TkwPDFBaseRef(value)});
    FKeys.push_back(text);
  }
}

TkwPDFObject* TkwPDFCustomTree::GetValue(const std::string& AKey) const {
  auto it = FDictionary.find(AKey);
  return it == FDictionary.end() ? nullptr : it->second->ResolvedObject();
}

TkwPDFBase* TkwPDFCustomTree::GetRawValue(const std::string& AKey) const {
  auto it = FDictionary.find(AKey);
  if (it == FDictionary.end()) return nullptr;
  TkwPDFDocumentRepository* repository = FOwner->GetRepository();
  TkwPDFBase* raw = it->second->Info().RawObject.get();
  // Without a repository the stored value comes back unresolved.
  return repository ? repository->ResolveReference(raw) : raw;
}

std::string TkwPDFCustomTree::GetUniqueKey() const {
  std::string key;
  do key = TkwPDFUtils::GenerateGUID();
  while (ContainsKey(key));
  return key;
}

void TkwPDFCustomTree::Add(const std::string& AKey, TkwPDFObject* AValue) {
  // Replacing a key keeps its place in FKeys; only new keys are appended.
  if (!FDictionary.count(AKey)) FKeys.push_back(AKey);
  FDictionary[AKey] = new TkwPDFDeferredObject(FOwner, AValue);
}

void TkwPDFCustomTree::AddRaw(const std::string& AKey, TkwPDFBase* ARawValue) {
  if (!FDictionary.count(AKey)) FKeys.push_back(AKey);
  int32_t number = kwAsReference(ARawValue) ? ARawValue->Number() : kwInvalidValue;
  FDictionary[AKey] =
      new TkwPDFDeferredObject(FOwner, TkwPDFDeferredObjectInfo{FValueKind, AKey, number, TkwPDFBaseRef(ARawValue)});
}

TkwPDFBase* TkwPDFCustomTree::GetStoredValue(const std::string& AKey) const {
  auto it = FDictionary.find(AKey);
  return it == FDictionary.end() ? nullptr : it->second->Info().RawObject.get();
}

bool TkwPDFCustomTree::Remove(const std::string& AKey) {
  if (!FDictionary.erase(AKey)) return false;
  std::erase(FKeys, AKey);
  return true;
}

TkwPDFDocumentNames::TkwPDFDocumentNames(TkwPDFObject* AParent)
    : TkwPDFObject(AParent),
      FPageDestinations(new TkwPDFCustomTree(this, "CustomDestination")),
      FEmbeddedFileSpecifications(new TkwPDFCustomTree(this, "Filespec")) {}

// A null dictionary leaves both trees as they were; otherwise each tree is emptied by Read before
// its value is looked at.
void TkwPDFDocumentNames::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  FPageDestinations->Read(ADictionary->GetValue("Dests"));
  FEmbeddedFileSpecifications->Read(ADictionary->GetValue("EmbeddedFiles"));
}

}  // namespace kw
