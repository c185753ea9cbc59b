#pragma once
// The store of a document's objects by number: each object is loaded on
// first use from its offset, from an object stream or by searching the file.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/kwPDFDocumentParser.h"
#include "engine/base/kwPDFReaderDictionary.h"
#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFDocumentChanges.h"

namespace kw {

class TkwPDFEncryptionInfo;
class TkwPDFObject;
class TkwPDFCatalog;
class TkwPDFResources;
using TkwPDFPasswordCallback = std::function<bool(std::u16string& APassword)>;

// Something a higher area keeps per document (the registrations of its
// fonts): made on first request, dropped with the model.
class TkwPDFDocumentService {
public:
  virtual ~TkwPDFDocumentService() = default;
};

class TkwPDFDocumentRepository : public TkwPDFCustomRepository {
public:
  explicit TkwPDFDocumentRepository(TkwBytes AFileData);
  explicit TkwPDFDocumentRepository(TkwPDFFileBytes AFileData);
  ~TkwPDFDocumentRepository() override;
  // The pages of a mapped file read so far stop counting in memory (see
  // TkwPDFFileBytes::DropReadPages); for after a pass over much of the file.
  void DropReadFilePages() const { FFile.DropReadPages(); }

  // Reads the file's structure and the password: the header, the trailer
  // chain (or the recovery scan when that fails), the encryption and the
  // catalog's presence. Throws EkwPDFEncryptionException for a wrong password
  // and EkwPDFException when the file cannot be read at all.
  void Open(int AAttemptsLimit = 3, const TkwPDFPasswordCallback& AOnGetPassword = {});

  // Runs the recovery scan after the model could not be read from the
  // structure that Open found; keeps the password already accepted.
  void Reopen(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword);

  // Makes the objects of a file readable one by one even when no document can
  // be built from them: no catalog is asked for, a file without a header or
  // with unreadable cross-reference data is scanned for objects. Throws
  // EkwPDFEncryptionException for a wrong password, EkwPDFException when no
  // object is found.
  void OpenObjects(int AAttemptsLimit = 3, const TkwPDFPasswordCallback& AOnGetPassword = {});

  TkwPDFBase* GetObject(int32_t ANumber) override;
  bool TryGetObject(int32_t ANumber, TkwPDFBase*& ARawObject);
  TkwPDFDictionary* CreateDictionary() override;
  IkwPDFEncryptionInfo* EncryptionInfo() const override;
  TkwPDFEncryptionInfo* Encryption() const { return FEncryptionInfo.get(); }
  void Clear() override;

  // Stores a new object under MaxObjectNumber + 1 and returns the number.
  int32_t AddSlot(TkwPDFBase* AObject);
  void AddStreamElement(int32_t ANumber, TkwPDFBase* AObject) { Add(ANumber, AObject, false); }
  void RemoveCorruptedObjects() override;
  // The objects that are page dictionaries ("Type" "Page"), in the order they
  // stand in the file (an object kept in an object stream at that stream's
  // place), at most AMaxCount of them. For a page tree that yields nothing:
  // every object is loaded, so the work is bounded by the file's size.
  std::vector<int32_t> FindPageObjects(size_t AMaxCount);
  // Registers an offset found by searching the file.
  void AddFoundOffset(int32_t ANumber, int64_t AOffset) { FXReferences[ANumber] = AOffset; }

  TkwPDFDictionary* Trailer() const { return FTrailer.get(); }
  int32_t RootNumber() const { return FRootNumber; }
  int32_t InfoNumber() const { return FInfoNumber; }
  const std::string& FirstDocumentID() const { return FFirstID; }
  const std::string& SecondDocumentID() const { return FSecondID; }
  TkwPDFVersion Version() const { return FVersion; }
  bool IsEncrypted() const { return FEncryptNumber != kwInvalidValue || FEncryptDictionary; }
  bool IsRecovered() const { return FRecovered; }
  size_t ObjectCount() const { return FReferences.Count(); }
  const TkwPDFFileBytes& FileData() const { return FFile; }
  TkwPDFDocumentParser& Parser() { return *FParser; }
  // Held while objects are loaded and while model objects are made, so that a
  // numbered object becomes one model object however many threads ask for it.
  std::recursive_mutex& Lock() { return FLock; }

  // ---- the document model over the store ----
  // The parent of top-level model objects; leads back to this repository.
  TkwPDFObject* Parent();
  TkwPDFCatalog* Catalog() const { return FCatalog; }
  void SetCatalog(TkwPDFCatalog* ACatalog) { FCatalog = ACatalog; }
  // The model object made from an object number, when one has been made.
  TkwPDFObject* TryGetResolvedObject(int32_t ANumber) const;
  void SetResolvedObject(int32_t ANumber, TkwPDFObject* AObject);
  // Keeps a model object made outside the store alive with the repository.
  void HoldObject(TkwPDFObject* AObject);
  // The resources read from a "Resources" value: one object per object
  // number, shared by every page and node that refers to it.
  TkwPDFRef<TkwPDFResources> CreateResources(TkwPDFBase* AValue);
  bool IsSharedResources(const TkwPDFResources* AResources) const;
  // Change reports from model objects go to the document through these.
  std::function<void(TkwPDFDocumentChanges)> OnChanged;
  std::function<void()> OnBeginUpdate, OnEndUpdate;
  void NotifyChanged(TkwPDFDocumentChanges AChanges) {
    if (OnChanged) OnChanged(AChanges);
  }
  // Runs AProc between the document's BeginUpdate and EndUpdate.
  void PerformBatchOperation(const std::function<void()>& AProc);
  // Drops every model object made over the store (and the services first).
  void ClearModel();
  // The service kept under AKey, made by ACreate on first request.
  TkwPDFDocumentService* GetService(const std::string& AKey,
                                    const std::function<std::unique_ptr<TkwPDFDocumentService>()>& ACreate);

  // Loaded indirect objects are parsed up to this many nested lookups deep.
  static constexpr int kMaxLoadDepth = 64;

private:
  // Runs an opening step; whatever escapes clears the store and leaves as
  // the engine's exceptions.
  void Guarded(const std::function<void()>& AStep);
  void ReadStructure();
  void Recover();
  void ApplyTrailer(TkwPDFDictionary* ATrailer);
  void SetupEncryption(int AAttemptsLimit, const TkwPDFPasswordCallback& AOnGetPassword);
  void CheckCatalog();
  TkwPDFBase* LoadObject(int32_t ANumber, TkwPDFBase* AEntry);
  // The file offset of an object's header (for an object stream's element,
  // its stream's), or -1 when unknown.
  int64_t FileOffsetOf(int32_t ANumber, bool AFollowStream) const;
  // Parses an object's body; AOffset is where its header starts in the file
  // (-1 when unknown), so that an error carries the file offset of the fault.
  // ALengthRecovered: a stream's Length was wrong; ARepairs: damaged tokens
  // skipped, the first at ARepairOffset in the file.
  TkwPDFBaseRef ParseBody(TkwPDFIndirectObject* ABody, int64_t AOffset, bool& ALengthRecovered, int& ARepairs,
                          int64_t& ARepairOffset);
  TkwPDFBase* LoadStreamElement(TkwPDFStreamElement* AElement);
  TkwPDFBaseRef DecodeObjectStream(TkwPDFStream* AStream);

  TkwPDFFileBytes FFile;
  TkwPDFRef<TkwPDFDocumentParser> FParser;
  TkwPDFRef<TkwPDFEncryptionInfo> FEncryptionInfo;
  // The repository lock: loading objects and making model objects over them.
  mutable std::recursive_mutex FLock;
  std::unordered_set<int32_t> FLoading;
  // Object streams holding decoded data, oldest first: only the newest few
  // keep it, so that walking the pages of a large file does not hold every
  // object stream it passed through.
  std::deque<TkwPDFRef<TkwPDFReaderObjectStream>> FDecodedStreams;
  size_t FDecodedBytes = 0;
  static constexpr size_t kMaxDecodedStreamBytes = size_t(1) << 20;
  void KeepDecoded(TkwPDFReaderObjectStream* AStream, size_t ASizeBefore);
  std::unordered_map<int32_t, int64_t> FXReferences;
  // The cross-reference entry of every object that has been loaded.
  std::unordered_map<int32_t, TkwPDFBaseRef> FOriginal;

  TkwPDFDictionaryRef FTrailer;
  TkwPDFDictionaryRef FEncryptDictionary;
  int32_t FEncryptNumber = kwInvalidValue;
  int32_t FRootNumber = kwInvalidValue;
  int32_t FInfoNumber = kwInvalidValue;
  std::string FFirstID, FSecondID;
  TkwPDFVersion FVersion = TkwPDFVersion::v1_7;
  bool FRecovered = false;

  TkwPDFRef<TkwPDFObject> FParent;
  TkwPDFCatalog* FCatalog = nullptr;  // owned by the document
  std::unordered_map<int32_t, TkwPDFRef<TkwPDFObject>> FResolved;
  std::vector<TkwPDFRef<TkwPDFObject>> FObjectHolder;
  std::unordered_map<int32_t, TkwPDFRef<TkwPDFResources>> FSharedResources;
  std::unordered_map<std::string, std::unique_ptr<TkwPDFDocumentService>> FServices;
};

}  // namespace kw
