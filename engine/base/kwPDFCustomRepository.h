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

// A cross-reference entry as read from a table or stream. Entries are kept
// flat in the store; the placeholder object the loader works with is made
// only when the number is first asked for.
struct TkwPDFCrossReferenceEntry {
  enum TKind : uint8_t { ckNone, ckFree, ckInUse, ckInStream };
  // In use: the byte offset; free: the next free number; in an object
  // stream: the number of that stream.
  int64_t Offset = 0;
  // In use or free: the generation; in an object stream: the index in it.
  int32_t Generation = 0;
  TKind Kind = ckNone;
};

// Integer-keyed store of objects; MaxKey is the largest key ever added.
// Numbers up to a few times the count live in a flat table indexed by number,
// the rest (a hostile file's huge numbers) in a map.
class TkwPDFBaseReferences {
public:
  // The stored object; a flat entry becomes its placeholder here (under the
  // owner's lock, as every access to the store).
  TkwPDFBase* Get(int32_t AKey) const;
  bool Contains(int32_t AKey) const { return Find(AKey) != nullptr; }
  void Set(int32_t AKey, TkwPDFBase* AValue);
  // Stores a cross-reference entry unless the number is already present.
  void AddEntry(int32_t AKey, const TkwPDFCrossReferenceEntry& AEntry);
  void Remove(int32_t AKey);
  void Clear();
  size_t Count() const { return FCount; }
  int32_t MaxKey() const { return FMaxKey; }
  // In ascending order of number for the flat part.
  void ForEach(const std::function<void(int32_t, TkwPDFBase*)>& AProc) const;
  std::vector<int32_t> Keys() const;

private:
  struct TSlot {
    mutable TkwPDFBaseRef Object;
    TkwPDFCrossReferenceEntry Entry;
    bool Present() const { return Object || Entry.Kind != TkwPDFCrossReferenceEntry::ckNone; }
  };
  const TSlot* Find(int32_t AKey) const;
  // The slot for AKey, made (empty) when missing.
  TSlot& Place(int32_t AKey);
  static TkwPDFBase* Materialize(int32_t AKey, const TSlot& ASlot);

  std::vector<TSlot> FFlat;
  std::unordered_map<int32_t, TSlot> FSparse;
  size_t FCount = 0;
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
  // Stores a cross-reference entry unless the number is already present.
  void AddEntry(int32_t ANumber, const TkwPDFCrossReferenceEntry& AEntry) { FReferences.AddEntry(ANumber, AEntry); }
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
