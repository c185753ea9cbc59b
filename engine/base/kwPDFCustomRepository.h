#pragma once
// The object store: objects by number (TkwPDFBaseReferences) and the store
// interface the object parser reads through (TkwPDFCustomRepository), which
// the document repository (engine/model) implements.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/kwPDFObjects.h"
#include "engine/base/kwPDFWarnings.h"

namespace kw {

// Integer-keyed store of objects; MaxKey is the largest key ever added.
class TkwPDFBaseReferences {
public:
  TkwPDFBase* Get(int32_t AKey) const;
  bool Contains(int32_t AKey) const { return FItems.count(AKey) != 0; }
  void Set(int32_t AKey, TkwPDFBase* AValue);
  void Remove(int32_t AKey) { FItems.erase(AKey); }
  void Clear() { FItems.clear(); }
  size_t Count() const { return FItems.size(); }
  int32_t MaxKey() const { return FMaxKey; }
  void ForEach(const std::function<void(int32_t, TkwPDFBase*)>& AProc) const;
  std::vector<int32_t> Keys() const;

private:
  std::unordered_map<int32_t, TkwPDFBaseRef> FItems;
  int32_t FMaxKey = -1;
};

class TkwPDFCustomRepository : public TkwPDFReferencedObject {
public:
  // The stored object, or nullptr; the document repository loads on demand.
  virtual TkwPDFBase* GetObject(int32_t ANumber);
  TkwPDFArray* GetArray(int32_t ANumber) { return kwAsArray(GetObject(ANumber)); }
  TkwPDFDictionary* GetDictionary(int32_t ANumber) { return kwAsDictionaryOrStreamDictionary(GetObject(ANumber)); }
  TkwPDFStream* GetStream(int32_t ANumber);
  // A reference becomes its target (nullptr when missing); anything else is returned as is.
  TkwPDFBase* ResolveReference(TkwPDFBase* AObject);
  void Add(int32_t ANumber, TkwPDFBase* AObject, bool ACanReplace);
  void Remove(int32_t ANumber) { FReferences.Remove(ANumber); }
  virtual void Clear() { FReferences.Clear(); }
  int32_t MaxObjectNumber() const { return FReferences.MaxKey(); }
  virtual std::string DecryptString(const std::string& S) { return S; }
  // What the object parser asks of the store it reads for. The document
  // repository (engine/model) fills these in; a bare store parses plain
  // dictionaries without encryption.
  virtual TkwPDFDictionary* CreateDictionary();
  virtual IkwPDFEncryptionInfo* EncryptionInfo() const { return nullptr; }
  // Drops what the structure reader found to be damaged (nothing in a bare store).
  virtual void RemoveCorruptedObjects() {}
  const TkwPDFBaseReferences& References() const { return FReferences; }
  // What was repaired or skipped while reading from this store (any thread).
  TkwPDFWarnings& Warnings() const { return FWarnings; }

protected:
  TkwPDFBaseReferences FReferences;
  mutable TkwPDFWarnings FWarnings;
};

}  // namespace kw
