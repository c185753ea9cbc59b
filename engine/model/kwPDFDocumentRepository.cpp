/*
 * Holds a PDF file's objects by number and parses them on demand. Opening reads the header,
 * cross-reference chain and trailer (ReadStructure), falls back to scanning the file (Recover)
 * when that fails, then sets up decryption and checks the catalog; Guarded clears everything on
 * failure. GetObject parses an entry on first use through LoadObject, which keeps the unparsed
 * entry in FOriginal so encryption setup can force a decrypted re-read. Object-stream members are
 * decoded by LoadStreamElement under a cap on retained decoded bytes. The second part keeps
 * model-side caches, which ClearModel empties outside FLock.
 */
#include "engine/model/kwPDFDocumentRepository.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "engine/filters/kwPDFStreamFilter.h"
#include "engine/model/kwPDFObject.h"
#include "engine/model/kwPDFResources.h"
#include "engine/security/kwPDFEncryptionInfo.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {
namespace {

using U = TkwPDFUtils;

// Removes a number from the loading set when a load ends, however it ends.
struct TLoadingGuard {
  // Held by reference: the guard is only ever a local inside GetObject, which FLoading outlives.
  std::unordered_set<int32_t>& Set;
  int32_t Number;
  ~TLoadingGuard() { Set.erase(Number); }
};

}  // namespace

TkwPDFDocumentRepository::TkwPDFDocumentRepository(TkwBytes AFileData)
    : TkwPDFDocumentRepository(TkwPDFFileBytes(std::move(AFileData))) {}

TkwPDFDocumentRepository::TkwPDFDocumentRepository(TkwPDFFileBytes AFileData) : FFile(std::move(AFileData)) {
  kwRegisterStreamFilters();
  FParser = new TkwPDFDocumentParser(this, &FFile);
}

TkwPDFDocumentRepository::~TkwPDFDocumentRepository() { Clear(); }

// Order matters: ClearModel takes FLock itself and finishes before it is taken here; then the
// raw-object state (base entries, originals, corrected offsets, trailer, encryption) is dropped
// under the lock.
void TkwPDFDocumentRepository::Clear() {
  ClearModel();  // before the lock: see ClearModel
  std::lock_guard lock(FLock);
  TkwPDFCustomRepository::Clear();
  FOriginal.clear();
  FXReferences.clear();
  FTrailer.reset();
  FEncryptDictionary.reset();
  FEncryptionInfo.reset();
}

TkwPDFDictionary* TkwPDFDocumentRepository::CreateDictionary() { return new TkwPDFReaderDictionary(this); }

IkwPDFEncryptionInfo* TkwPDFDocumentRepository::EncryptionInfo() const { return FEncryptionInfo.get(); }

// The new number is one above the largest in use, e.g. 11 with objects 1 to 10; a largest below 1
// gives 1. When the largest is INT32_MAX, counting restarts at 1 and walks up to the first free
// number. The generation is always 0.
int32_t TkwPDFDocumentRepository::AddSlot(TkwPDFBase* AObject) {
  std::lock_guard lock(FLock);
  int32_t max = MaxObjectNumber();
  int32_t number = max < INT32_MAX ? max + 1 : 1;
  if (number < 1) number = 1;
  // A file that uses the largest number leaves no room above it: take the
  // first free number instead.
  while (FReferences.Contains(number) && number < INT32_MAX) ++number;
  AObject->SetNumber(number);
  AObject->SetGeneration(0);
  Add(number, AObject, true);
  return number;
}

void TkwPDFDocumentRepository::RemoveCorruptedObjects() {
  // Keeps only otStreamElement entries; every other entry, parsed or not, is removed.
  for (int32_t key : FReferences.Keys())
    if (FReferences.Get(key)->ObjectType() != TkwPDFBaseType::otStreamElement) FReferences.Remove(key);
}

// Any failure leaves the repository cleared. EkwPDFException and its subclasses keep their type;
// any other std::exception becomes a plain EkwPDFException.
void TkwPDFDocumentRepository::Guarded(const std::function<void()>& AStep) {
  try {
    AStep();
  } catch (const EkwPDFException&) {
    Clear();
    throw;  // format errors and wrong passwords pass on as they are
  } catch (const std::exception&) {
    // Aborts, and memory or range failures on hostile input, end as a format error.
    Clear();
    throw EkwPDFException();
  }
}

// The whole open runs under FLock. Encryption errors pass straight out; any other failure of the
// normal path is logged as a warning and retried once on a scanned file, and a failure of that
// retry reaches Guarded.
void TkwPDFDocumentRepository::Open(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword) {
  std::lock_guard lock(FLock);
  Guarded([&] {
    try {
      ReadStructure();
      SetupEncryption(AAttemptsLimit, AOnGetPassword);
      CheckCatalog();
    } catch (const EkwPDFEncryptionException&) {
      throw;
    } catch (const std::exception& e) {
      const auto* error = dynamic_cast<const EkwPDFError*>(&e);
      FWarnings.Add("Cross-reference data unreadable; the file was scanned for objects",
                    error ? error->ObjectNumber() : kwNoObjectNumber, error ? error->Offset() : -1);
      Recover();
      // Recover dropped the encryption state, so the password check runs again.
      SetupEncryption(AAttemptsLimit, AOnGetPassword);
      CheckCatalog();
    }
  });
}

// For a file that opened but whose catalog or page tree proved unusable later. The encryption info
// accepted before is set aside; if IsEncrypted still holds after the scan, it is restored instead
// of checking the password again.
void TkwPDFDocumentRepository::Reopen(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword) {
  ClearModel();  // before the lock: see ClearModel
  std::lock_guard lock(FLock);
  TkwPDFRef<TkwPDFEncryptionInfo> accepted = FEncryptionInfo;
  Guarded([&] {
    FWarnings.Add("Document catalog or page tree unreadable; the file was scanned for objects");
    FOriginal.clear();
    Recover();
    if (accepted && IsEncrypted())
      FEncryptionInfo = accepted;
    else
      SetupEncryption(AAttemptsLimit, AOnGetPassword);
    CheckCatalog();
  });
}

// Opens for object access only: no catalog is required. The fallback scan is done inline rather
// than through Recover, so no substitute catalog is sought and a trailer is applied only if the
// scan found one.
void TkwPDFDocumentRepository::OpenObjects(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword) {
  std::lock_guard lock(FLock);
  Guarded([&] {
    try {
      ReadStructure();
    } catch (const std::exception& e) {
      const auto* error = dynamic_cast<const EkwPDFError*>(&e);
      FWarnings.Add("Cross-reference data unreadable; the file was scanned for objects",
                    error ? error->ObjectNumber() : kwNoObjectNumber, error ? error->Offset() : -1);
      FRecovered = true;
      FOriginal.clear();
      FRootNumber = FInfoNumber = FEncryptNumber = kwInvalidValue;
      FEncryptDictionary.reset();
      TkwPDFDictionaryRef trailer = FParser->FindObjects();
      // A scan that finds no objects fails as a format error.
      if (ObjectCount() == 0) throw EkwPDFException();
      if (trailer) ApplyTrailer(trailer.get());
    }
    SetupEncryption(AAttemptsLimit, AOnGetPassword);
  });
}

// The header position and version are read before the start position is saved, which Recover later
// scans from. A non-positive cross-reference offset or a missing trailer aborts, and callers fall
// back to a scan.
void TkwPDFDocumentRepository::ReadStructure() {
  FParser->SetPosition(0);
  FParser->CalculateHeaderPosition();
  FParser->ReadVersion(FVersion);
  FParser->SaveStartPosition();
  int64_t offset = FParser->ReadCrossReferencesOffset();
  if (offset <= 0) throw EkwPDFAbortException();
  TkwPDFDictionaryRef trailer = FParser->ReadTrailerChain(offset);
  if (!trailer) throw EkwPDFAbortException();
  ApplyTrailer(trailer.get());
}

// Resets all trailer-derived state, then scans from the saved start position. The trailer found is
// kept only if its Root resolves to a dictionary with Pages or Type Catalog; otherwise a trailer
// is rebuilt with the other keys kept and Root pointed at a catalog found in the object bodies.
void TkwPDFDocumentRepository::Recover() {
  FRecovered = true;
  FOriginal.clear();
  FEncryptionInfo.reset();
  FEncryptDictionary.reset();
  FEncryptNumber = kwInvalidValue;
  FRootNumber = kwInvalidValue;
  FInfoNumber = kwInvalidValue;
  FParser->SetPosition(FParser->StartPosition());
  TkwPDFDictionaryRef trailer = FParser->FindObjects();
  // A trailer whose root is no catalog (no page tree under it) names the
  // wrong object: the last catalog in the file stands in, as without a root.
  bool rootIsCatalog = false;
  if (trailer && trailer->Contains("Root")) {
    int32_t root;
    TkwPDFDictionary* catalog = nullptr;
    // A root that fails to parse counts as no catalog instead of ending the recovery.
    try {
      if (trailer->TryGetReference("Root", root)) catalog = kwAsDictionary(GetObject(root));
    } catch (const EkwPDFError&) {
    }
    rootIsCatalog = catalog && (catalog->Contains("Pages") || catalog->GetName("Type") == "Catalog");
  }
  if (!trailer || !rootIsCatalog) {
    // No usable trailer: the last catalog in the file stands in for one.
    TkwPDFDictionaryRef made(CreateDictionary());
    if (trailer) {
      for (auto& key : trailer->Keys())
        if (key != "Root") made->Add(key, trailer->GetValue(key));
    }
    int32_t catalog = kwInvalidValue, holder = kwInvalidValue;
    int64_t catalogOffset = -1, holderOffset = -1;
    // Only unparsed slots are read. A slot below the best catalog offset so far is skipped, so
    // among several catalogs the one at the highest offset wins.
    FReferences.ForEach([&](int32_t number, TkwPDFBase* entry) {
      auto* slot = kwAsReference(entry);
      if (!slot || !slot->IsSlot() || slot->Offset() < catalogOffset) return;
      // A body that aborts while being read is skipped; other errors end the recovery.
      try {
        int32_t n, g;
        TkwBytes body = FParser->ReadObjectData(slot->Offset(), n, g);
        static constexpr std::string_view kType = "/Type";
        // Only the first 4096 bytes of a body are searched.
        std::string_view text(reinterpret_cast<const char*>(body.data()), std::min<size_t>(body.size(), 4096));
        size_t t = text.find(kType);
        while (t != std::string_view::npos) {
          // Whitespace may separate /Type from its value: "/Type /Catalog" and "/Type/Catalog"
          // both match, while "/Type /Pages" moves on to the next /Type.
          size_t v = t + kType.size();
          while (v < text.size() && U::IsWhiteSpace(static_cast<uint8_t>(text[v]))) ++v;
          if (text.substr(v).starts_with("/Catalog")) {
            catalog = number;
            catalogOffset = slot->Offset();
            break;
          }
          t = text.find(kType, t + 1);
        }
        // Without any typed catalog, an object that names a page tree
        // ("/Pages 2 0 R": only a catalog has that key) is the next best.
        static constexpr std::string_view kPages = "/Pages";
        for (size_t at = text.find(kPages); at != std::string_view::npos && slot->Offset() >= holderOffset;
             at = text.find(kPages, at + 1)) {
          size_t v = at + kPages.size();
          // "/Pages 2 0 R" counts, while "/Pages<<" or "/Pages /X" does not.
          if (v >= text.size() || !U::IsWhiteSpace(static_cast<uint8_t>(text[v]))) continue;
          while (v < text.size() && U::IsWhiteSpace(static_cast<uint8_t>(text[v]))) ++v;
          if (v < text.size() && U::IsDigit(static_cast<uint8_t>(text[v]))) {
            holder = number;
            holderOffset = slot->Offset();
            break;
          }
        }
      } catch (const EkwPDFAbortException&) {
      }
    });
    // A typed catalog always beats a page-tree holder, wherever the holder lies.
    if (!U::IsIntegerValid(catalog) && U::IsIntegerValid(holder)) {
      catalog = holder;
      catalogOffset = holderOffset;
    }
    // Only when neither kind was found is a trailer's Root kept as it is.
    if (!U::IsIntegerValid(catalog)) {
      // No catalog anywhere: a trailer's root, whatever it is, is all there is.
      if (!trailer || !trailer->Contains("Root")) throw EkwPDFAbortException();
      made->Add("Root", trailer->GetValue("Root"));
    } else {
      made->Add("Root", new TkwPDFReference(catalog, 0));
      FWarnings.Add(trailer && trailer->Contains("Root")
                        ? "The trailer's root is no catalog; the last catalog object found stands in"
                        : "No trailer names the catalog; the last catalog object found stands in",
                    catalog, catalogOffset);
    }
    trailer = made;
  }
  ApplyTrailer(trailer.get());
}

// Root and Info are taken only when the trailer holds them as references; a direct value there
// leaves the number invalid.
void TkwPDFDocumentRepository::ApplyTrailer(TkwPDFDictionary* ATrailer) {
  FTrailer = ATrailer;
  int32_t number;
  FRootNumber = ATrailer->TryGetReference("Root", number) && kwAsReference(ATrailer->GetValue("Root")) ? number
                                                                                                         : kwInvalidValue;
  FInfoNumber = ATrailer->TryGetReference("Info", number) && kwAsReference(ATrailer->GetValue("Info")) ? number
                                                                                                         : kwInvalidValue;
  FFirstID.clear();
  FSecondID.clear();
  // The ID is used only when it has exactly two entries that both resolve to strings; otherwise
  // both halves stay empty. The first half feeds the encryption setup.
  if (TkwPDFArray* id = ATrailer->GetArray("ID"); id && id->Count() == 2) {
    auto* first = kwAsString(ResolveReference(id->GetElement(0)));
    auto* second = kwAsString(ResolveReference(id->GetElement(1)));
    if (first && second) {
      FFirstID = first->Value();
      FSecondID = second->Value();
    }
  }
  FEncryptDictionary.reset();
  FEncryptNumber = kwInvalidValue;
  // An indirect Encrypt records its number even if it does not resolve yet; SetupEncryption
  // retries the lookup and fails with unsupported security if it still cannot.
  if (TkwPDFBase* encrypt = ATrailer->GetValue("Encrypt")) {
    if (auto* ref = kwAsReference(encrypt)) FEncryptNumber = ref->Number();
    if (auto* d = kwAsDictionary(ATrailer->GetObject("Encrypt"))) FEncryptDictionary = d;
  }
}

void TkwPDFDocumentRepository::SetupEncryption(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword) {
  FEncryptionInfo.reset();
  if (!FEncryptDictionary && U::IsIntegerValid(FEncryptNumber))
    FEncryptDictionary = kwAsDictionary(GetObject(FEncryptNumber));
  // No Encrypt entry means an unencrypted file. If CheckPassword throws, FEncryptionInfo stays
  // empty.
  if (!FEncryptDictionary) {
    if (U::IsIntegerValid(FEncryptNumber)) throw EkwPDFUnsupportedSecurityException();
    return;
  }
  TkwPDFRef<TkwPDFEncryptionInfo> info(new TkwPDFEncryptionInfo(FEncryptDictionary.get(), FFirstID));
  info->CheckPassword(AAttemptsLimit, AOnGetPassword);
  FEncryptionInfo = info;
  // Objects parsed before the keys were known are read again, decrypted, on
  // next use; the encryption dictionary itself stays clear.
  for (auto& [number, entry] : FOriginal)
    if (number != FEncryptNumber) FReferences.Set(number, entry.get());
}

void TkwPDFDocumentRepository::CheckCatalog() {
  // Any root that does not resolve to a dictionary aborts, which Open answers on its first pass
  // with a scan.
  if (!U::IsIntegerValid(FRootNumber) || !kwAsDictionary(GetObject(FRootNumber))) throw EkwPDFAbortException();
}

bool TkwPDFDocumentRepository::TryGetObject(int32_t ANumber, TkwPDFBase*& ARawObject) {
  ARawObject = GetObject(ANumber);
  return ARawObject != nullptr;
}

TkwPDFBase* TkwPDFDocumentRepository::GetObject(int32_t ANumber) {
  std::lock_guard lock(FLock);
  TkwPDFBase* entry = FReferences.Get(ANumber);
  if (!entry) return nullptr;
  // Entries already parsed are returned as they are; only unparsed slots, indirect object bodies
  // and object-stream members are loaded.
  switch (entry->ObjectType()) {
    case TkwPDFBaseType::otIndirectReference:
    case TkwPDFBaseType::otIndirectObject:
    case TkwPDFBaseType::otStreamElement:
      break;
    default:
      return entry;
  }
  // A load that needs the object being loaded (a stream whose Length is
  // itself, object streams inside each other) finds nothing instead of looping.
  if (FLoading.count(ANumber) || FLoading.size() >= kMaxLoadDepth) return nullptr;
  FLoading.insert(ANumber);
  // The guard removes the number whether LoadObject returns or throws, so a failed load can be
  // retried later.
  TLoadingGuard guard{FLoading, ANumber};
  return LoadObject(ANumber, entry);
}

int64_t TkwPDFDocumentRepository::FileOffsetOf(int32_t ANumber, bool AFollowStream) const {
  // A corrected offset from a scan wins. FOriginal is checked before FReferences because a parsed
  // object no longer carries its slot.
  if (auto it = FXReferences.find(ANumber); it != FXReferences.end()) return it->second;
  TkwPDFBase* entry = nullptr;
  if (auto it = FOriginal.find(ANumber); it != FOriginal.end()) entry = it->second.get();
  if (!entry) entry = FReferences.Get(ANumber);
  if (!entry) return -1;
  // For an object-stream member, AFollowStream gives its container's offset: object 12 inside
  // stream 30 gets 30's offset, or -1 without following.
  if (entry->ObjectType() == TkwPDFBaseType::otStreamElement)
    return AFollowStream ? FileOffsetOf(entry->Number(), false) : -1;
  auto* ref = kwAsReference(entry);
  return ref && ref->IsSlot() && !ref->IsFree() ? ref->Offset() : -1;
}

// Visits objects in file order, so pages come back in the order they are stored, not in page-tree
// order. Members of one object stream share its offset and are ordered by index; objects without
// an offset go last.
std::vector<int32_t> TkwPDFDocumentRepository::FindPageObjects(size_t AMaxCount) {
  std::lock_guard lock(FLock);
  struct TPlace {
    int64_t Offset;
    int32_t Index, Number;
  };
  std::vector<TPlace> places;
  for (int32_t number : FReferences.Keys()) {
    TkwPDFBase* entry = FOriginal.count(number) ? FOriginal[number].get() : FReferences.Get(number);
    int32_t index = entry && entry->ObjectType() == TkwPDFBaseType::otStreamElement
                        ? static_cast<TkwPDFStreamElement*>(entry)->Index()
                        : 0;
    int64_t offset = FileOffsetOf(number, true);
    places.push_back({offset < 0 ? INT64_MAX : offset, index, number});
  }
  std::sort(places.begin(), places.end(), [](const TPlace& A, const TPlace& B) {
    return std::tie(A.Offset, A.Index, A.Number) < std::tie(B.Offset, B.Index, B.Number);
  });
  std::vector<int32_t> pages;
  for (const TPlace& place : places) {
    if (pages.size() >= AMaxCount) break;
    try {
      // Each candidate is parsed, so a call may load many objects.
      auto* dict = kwAsDictionary(GetObject(place.Number));
      if (dict && dict->GetName("Type") == "Page") pages.push_back(place.Number);
    } catch (const EkwPDFError&) {
      // An object that cannot be read is no page.
    }
  }
  return pages;
}

TkwPDFBase* TkwPDFDocumentRepository::LoadObject(int32_t ANumber, TkwPDFBase* AEntry) {
  // Kept alive because FReferences.Set below replaces the entry that held it.
  TkwPDFBaseRef keep(AEntry);
  if (AEntry->ObjectType() == TkwPDFBaseType::otStreamElement)
    return LoadStreamElement(static_cast<TkwPDFStreamElement*>(AEntry));

  TkwPDFRef<TkwPDFIndirectObject> body;
  int64_t offset = -1;
  // A slot is located by, in order: an offset already corrected by a scan, its own offset if the
  // parser accepts it, or a scan for its number and generation, whose result is remembered in
  // FXReferences.
  if (auto* ref = kwAsReference(AEntry)) {
    // Free entries and non-slot references give nothing and no warning.
    if (ref->IsFree() || !ref->IsSlot()) return nullptr;
    if (auto it = FXReferences.find(ANumber); it != FXReferences.end()) {
      offset = it->second;
    } else if (FParser->IsValidReference(*ref)) {
      offset = ref->Offset();
    } else {
      int64_t found;
      if (!FParser->TryFindObjectOffset(ref->Number(), ref->Generation(), found)) {
        FWarnings.Add("Object not found at its cross-reference offset nor anywhere else; read as null", ANumber,
                      ref->Offset());
        return nullptr;
      }
      try {
        // The place found must read as an object header before it is trusted.
        FParser->ReadObjectSlot(found);
      } catch (const EkwPDFAbortException&) {
        FWarnings.Add("Object header unreadable; read as null", ANumber, found);
        return nullptr;
      }
      FWarnings.Add("Cross-reference offset " + std::to_string(ref->Offset()) + " is wrong; object found by a scan",
                    ANumber, found);
      FXReferences[ANumber] = found;
      offset = found;
    }
    try {
      body = FParser->ReadIndirectObject(offset);
    } catch (const EkwPDFAbortException&) {
      FWarnings.Add("Object unreadable; read as null", ANumber, offset);
      return nullptr;
    }
  } else {
    // An entry that is already an indirect object body is parsed directly, with no file offset
    // (-1).
    body = static_cast<TkwPDFIndirectObject*>(AEntry);
  }
  TkwPDFBaseRef object;
  bool lengthRecovered = false;
  int repairs = 0;
  int64_t repairOffset = offset;
  try {
    object = ParseBody(body.get(), offset, lengthRecovered, repairs, repairOffset);
  } catch (EkwPDFAbortException& e) {
    e.AtPlace(ANumber, offset);
    FWarnings.Add("Object unreadable; read as null", e.ObjectNumber(), e.Offset());
    return nullptr;
  } catch (EkwPDFError& e) {
    e.AtPlace(ANumber, offset);
    throw;
  }
  if (lengthRecovered)
    FWarnings.Add("Stream Length wrong or missing; the data was taken up to endstream", ANumber, offset);
  if (repairs > 0)
    FWarnings.Add("Damaged syntax inside the object: " + std::to_string(repairs) + " unreadable token" +
                      (repairs == 1 ? "" : "s") + " skipped",
                  ANumber, repairOffset);
  // A parse that yields nothing leaves the unparsed entry in place, so a later GetObject parses
  // again.
  if (!object) return nullptr;
  object->SetNumber(ANumber);
  object->SetGeneration(body->Generation());
  // emplace keeps an existing original, so after SetupEncryption restores it a re-read still
  // records the file's own entry.
  FOriginal.emplace(ANumber, AEntry);
  FReferences.Set(ANumber, object.get());
  return object.get();
}

TkwPDFBaseRef TkwPDFDocumentRepository::ParseBody(TkwPDFIndirectObject* ABody, int64_t AOffset,
                                                  bool& ALengthRecovered, int& ARepairs,
                                                  int64_t& ARepairOffset) {
  auto parse = [&](TkwPDFStructureParser& AParser) {
    try {
      TkwPDFBaseRef object = AParser.ReadObject();
      ALengthRecovered = AParser.StreamLengthRecovered();
      ARepairs = AParser.SyntaxRepairs();
      if (ARepairs > 0 && AOffset >= 0) {
        // Body positions count from the byte after "obj", searched for within 64 bytes of the
        // object's offset: "obj" at 1000 and a first repair at body position 20 give 1023.
        int64_t header = FParser->Find("obj", AOffset, std::min<int64_t>(FParser->Size(), AOffset + 64));
        if (header >= 0) ARepairOffset = header + 3 + AParser.FirstRepairPosition();
      }
      return object;
    } catch (EkwPDFError& e) {
      // The body starts after the header's "obj"; the parser knows how far
      // into the body it got.
      if (AOffset >= 0 && !e.HasOffset()) {
        int64_t header = FParser->Find("obj", AOffset, std::min<int64_t>(FParser->Size(), AOffset + 64));
        if (header >= 0) e.AtPlace(ABody->Number(), header + 3 + AParser.Position());
      }
      throw;
    }
  };
  // Encrypted files are parsed by TkwPDFEncryptedStructureParser, given the object's number and
  // generation.
  if (FEncryptionInfo) {
    TkwPDFEncryptedStructureParser parser(this, ABody->Data(), ABody->Number(), ABody->Generation());
    return parse(parser);
  }
  TkwPDFStructureParser parser(this, ABody->Data());
  return parse(parser);
}

TkwPDFBase* TkwPDFDocumentRepository::LoadStreamElement(TkwPDFStreamElement* AElement) {
  int32_t streamNumber = AElement->Number();
  TkwPDFBase* container = FReferences.Get(streamNumber);
  if (!container) return nullptr;
  bool fresh = false;
  // The container is decoded once and replaces the stream in FReferences, so later members find an
  // otObjectStream directly.
  if (container->ObjectType() != TkwPDFBaseType::otObjectStream) {
    if (FLoading.count(streamNumber)) return nullptr;
    TkwPDFBase* loaded = GetObject(streamNumber);
    auto* stream = kwAsStream(loaded);
    if (!stream) return nullptr;
    TkwPDFBaseRef decoded = DecodeObjectStream(stream);
    FReferences.Set(streamNumber, decoded.get());
    container = decoded.get();
    fresh = true;
  }
  auto* objects = static_cast<TkwPDFReaderObjectStream*>(container);
  int32_t index = AElement->Index();
  if (index < 0) return nullptr;
  // A freshly decoded container counts from zero, so KeepDecoded accounts for all its data.
  size_t before = fresh ? 0 : objects->DataSize();
  TkwPDFBaseRef keep(objects);
  TkwPDFBase* element = objects->Element(static_cast<size_t>(index), this);
  KeepDecoded(objects, before);
  return element;
}

// FDecodedStreams lists object streams that hold decoded data, oldest first, and FDecodedBytes is
// their total. A stream whose size changed is taken out and, if it still has data, appended again
// at the back.
void TkwPDFDocumentRepository::KeepDecoded(TkwPDFReaderObjectStream* AStream, size_t ASizeBefore) {
  size_t now = AStream->DataSize();
  if (now == ASizeBefore) return;
  if (ASizeBefore > 0) {
    // Read to the end: its data went (or a stream's data came back).
    FDecodedBytes -= std::min(FDecodedBytes, ASizeBefore);
    std::erase_if(FDecodedStreams, [&](const auto& s) { return s.get() == AStream; });
  }
  if (now > 0) {
    FDecodedStreams.emplace_back(AStream);
    FDecodedBytes += now;
  }
  // The oldest streams are released until the total fits kMaxDecodedStreamBytes, but the newest is
  // always kept, even alone over the cap.
  while (FDecodedBytes > kMaxDecodedStreamBytes && FDecodedStreams.size() > 1) {
    TkwPDFRef<TkwPDFReaderObjectStream> oldest = std::move(FDecodedStreams.front());
    FDecodedStreams.pop_front();
    FDecodedBytes -= std::min(FDecodedBytes, oldest->DataSize());
    oldest->ReleaseData();
  }
}

TkwPDFBaseRef TkwPDFDocumentRepository::DecodeObjectStream(TkwPDFStream* AStream) {
  TkwBytes data = AStream->UncompressData(true);
  TkwPDFDictionary* dict = AStream->Dictionary();
  int32_t count = dict->GetInteger("N", kwInvalidValue);
  int32_t first = dict->GetInteger("First", kwInvalidValue);
  std::vector<TkwPDFReaderObjectStream::TEntry> entries;
  // A missing, zero or negative N, or a missing or negative First, gives a container with no data
  // and no entries.
  if (!U::IsIntegerValid(count) || count <= 0 || !U::IsIntegerValid(first) || first < 0)
    return TkwPDFBaseRef(new TkwPDFReaderObjectStream(AStream, {}, {}));
  // The header: pairs of object number and offset relative to "First".
  TkwPDFBaseParser header(data);
  // At most N pairs are read. A pair lacking an integer or with a negative offset is skipped but
  // still counts toward N, and two empty reads end the header. Offsets become absolute within the
  // data by adding First: First 40 and offset 15 give 55.
  for (int32_t i = 0; i < count && !header.IsEOF(); ++i) {
    header.SkipSpaces(true);
    TkwPDFBaseRef n = header.ReadObject();
    header.SkipSpaces(true);
    TkwPDFBaseRef o = header.ReadObject();
    auto* ni = kwAsInteger(n.get());
    auto* oi = kwAsInteger(o.get());
    if (!n && !o) break;
    if (ni && oi && oi->Value() >= 0) entries.push_back({ni->Value(), int64_t(first) + oi->Value()});
  }
  return TkwPDFBaseRef(new TkwPDFReaderObjectStream(AStream, std::move(data), std::move(entries)));
}

}  // namespace kw

// ---- the document model's side: the parent object, resolved model objects, shared resources ----

namespace kw {

TkwPDFObject* TkwPDFDocumentRepository::Parent() {
  std::lock_guard lock(FLock);
  // Made once on first request; ClearModel leaves it in place.
  if (!FParent) FParent = new TkwPDFDocumentRepositoryParent(this);
  return FParent.get();
}

TkwPDFObject* TkwPDFDocumentRepository::TryGetResolvedObject(int32_t ANumber) const {
  std::lock_guard lock(FLock);
  auto it = FResolved.find(ANumber);
  return it == FResolved.end() ? nullptr : it->second.get();
}

void TkwPDFDocumentRepository::SetResolvedObject(int32_t ANumber, TkwPDFObject* AObject) {
  std::lock_guard lock(FLock);
  // A null object removes the cache entry.
  if (AObject)
    FResolved[ANumber] = AObject;
  else
    FResolved.erase(ANumber);
}

void TkwPDFDocumentRepository::HoldObject(TkwPDFObject* AObject) {
  std::lock_guard lock(FLock);
  // Held objects live until ClearModel.
  FObjectHolder.emplace_back(AObject);
}

// The dictionary is resolved before FLock is taken. Resources reached through a reference are made
// once per object number and shared; a direct dictionary gets a new, unshared object on each call.
TkwPDFRef<TkwPDFResources> TkwPDFDocumentRepository::CreateResources(TkwPDFBase* AValue) {
  TkwPDFDictionary* dict = kwAsDictionary(ResolveReference(AValue));
  if (!dict) return nullptr;
  int32_t number = kwAsReference(AValue) ? kwAsReference(AValue)->Number() : kwInvalidValue;
  std::lock_guard lock(FLock);
  if (TkwPDFUtils::IsIntegerValid(number)) {
    auto it = FSharedResources.find(number);
    if (it != FSharedResources.end()) return it->second;
  }
  TkwPDFRef<TkwPDFResources> resources(new TkwPDFResources(Parent()));
  resources->Read(dict);
  if (TkwPDFUtils::IsIntegerValid(number)) FSharedResources[number] = resources;
  return resources;
}

bool TkwPDFDocumentRepository::IsSharedResources(const TkwPDFResources* AResources) const {
  std::lock_guard lock(FLock);
  // A linear search over the shared resources.
  for (auto& [n, r] : FSharedResources)
    if (r.get() == AResources) return true;
  return false;
}

void TkwPDFDocumentRepository::PerformBatchOperation(const std::function<void()>& AProc) {
  if (OnBeginUpdate) OnBeginUpdate();
  // OnEndUpdate runs even when AProc throws, since the guard fires on unwinding; neither callback
  // runs under FLock.
  TkwScopeGuard done([&] {
    if (OnEndUpdate) OnEndUpdate();
  });
  AProc();
}

TkwPDFDocumentService* TkwPDFDocumentRepository::GetService(
    const std::string& AKey, const std::function<std::unique_ptr<TkwPDFDocumentService>()>& ACreate) {
  std::lock_guard lock(FLock);
  auto& service = FServices[AKey];
  // The factory runs under FLock, only when the key has no service yet, so a factory that returns
  // null is called again on the next request.
  if (!service) service = ACreate();
  return service.get();
}

void TkwPDFDocumentRepository::ClearModel() {
  // Forms drop their command lists under the form lock, which a renderer
  // takes before this lock (it builds a form's commands, which resolves
  // resources): the links are released after this lock is let go.
  std::unordered_map<int32_t, TkwPDFRef<TkwPDFObject>> resolved;
  std::vector<TkwPDFRef<TkwPDFObject>> held;
  std::unordered_map<int32_t, TkwPDFRef<TkwPDFResources>> shared;
  std::unordered_map<std::string, std::unique_ptr<TkwPDFDocumentService>> services;
  {
    std::lock_guard lock(FLock);
    services.swap(FServices);
    resolved.swap(FResolved);
    held.swap(FObjectHolder);
    shared.swap(FSharedResources);
    FCatalog = nullptr;
  }
  // The swapped-out containers are destroyed when the function returns, also outside FLock.
  for (auto& [number, object] : resolved) object->ReleaseLinks();
}

}  // namespace kw
