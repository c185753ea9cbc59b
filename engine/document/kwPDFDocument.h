#pragma once
// The document: loads a file or stream (asking for a password when needed),
// exposes pages, information and permissions, merges pages from other
// documents, and tells its listeners what changed.
#include <functional>
#include <string>
#include <vector>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFCatalog.h"
#include "engine/model/kwPDFDocumentInformation.h"
#include "engine/render/kwPDFDocumentState.h"
#include "engine/security/kwPDFEncryptionAlgorithm.h"
#include "engine/text/kwPDFTextSearch.h"

namespace kw {

class TkwPDFDocument;

struct TkwPDFDocumentLoadInfo {
  std::string FileName;
  const TkwPDFFileBytes* FileStream = nullptr;  // the loaded bytes, owned by the repository
};

// Receives every change set of a document.
class IkwPDFDocumentListener {
public:
  virtual ~IkwPDFDocumentListener() = default;
  virtual void DocumentChanged(TkwPDFDocument& ADocument, TkwPDFDocumentChanges AChanges) = 0;
};

// Encryption settings used when saving.
class TkwPDFSecurityOptions {
public:
  bool Enabled = false;
  TkwPDFEncryptionAlgorithmType Algorithm = TkwPDFEncryptionAlgorithmType::eatRC128Bit;
  TkwPDFDocumentPermissions Permissions = kwAllPermissions;
  std::u16string OwnerPassword, UserPassword;
  void Assign(const TkwPDFSecurityOptions& ASource) { *this = ASource; }
  void Reset() { *this = TkwPDFSecurityOptions(); }
};

// Signature settings used when saving; filled in by the signature support.
class TkwPDFSignatureOptions {
public:
  bool Enabled = false;
  int EmbeddedSignatureCount() const { return 0; }
  bool IsDocumentSigned() const { return EmbeddedSignatureCount() > 0; }
  void Reset() { Enabled = false; }
};

// Page operations by index.
class TkwPDFPages {
public:
  explicit TkwPDFPages(TkwPDFDocument& ADocument) : FDocument(ADocument) {}
  int Count() const;
  TkwPDFPage* Items(int AIndex) const;
  void Delete(int AIndex);
  // Deletes in the order given; each index refers to the order at that time.
  void Delete(const std::vector<int>& AIndexes);
  void Move(int ACurrentIndex, int ANewIndex);
  void Move(const std::vector<int>& ACurrentIndexes, int ANewIndex);
  // Copies pages of another document into this one at AIndex.
  void Insert(int AIndex, TkwPDFDocument& ASource);
  void Insert(int AIndex, TkwPDFDocument& ASource, int ASourceIndex);
  void Insert(int AIndex, TkwPDFDocument& ASource, const std::vector<int>& ASourceIndexes);
  void Add(TkwPDFDocument& ASource, int ASourceIndex) { Insert(Count(), ASource, ASourceIndex); }
  void Add(TkwPDFDocument& ASource, const std::vector<int>& ASourceIndexes) { Insert(Count(), ASource, ASourceIndexes); }

private:
  TkwPDFDocument& FDocument;
};

class TkwPDFDocument {
public:
  TkwPDFDocument();
  ~TkwPDFDocument();
  TkwPDFDocument(const TkwPDFDocument&) = delete;
  TkwPDFDocument& operator=(const TkwPDFDocument&) = delete;

  void LoadFromFile(const std::string& AFileName);
  void LoadFromStream(TkwBytes AData);
  void Clear();
  // Writes the whole document (nothing for a document without pages).
  // SaveToFile writes a temporary file beside the target and renames it
  // over the target only when the save succeeded, so a failed or cancelled
  // save leaves the old file as it was; saving over the loaded file works.
  // A handler of OnSaveProgress may cancel by throwing EkwPDFAbortException.
  void SaveToFile(const std::string& AFileName, bool AAllowSignatureRemoval = false, bool AResetModified = true);
  void SaveToStream(TkwBytes& AStream, bool AAllowSignatureRemoval = false, bool AResetModified = true);
  // The output in pieces, in order.
  void SaveToSink(const std::function<void(const uint8_t*, size_t)>& ASink, bool AAllowSignatureRemoval = false,
                  bool AResetModified = true);
  std::function<void(TkwPDFDocument& ASender, int APercent)> OnSaveProgress;
  // Appends every page of another document with its named destinations and
  // attachments.
  void Append(TkwPDFDocument& ASource);
  // Appends the document in a file or in memory; when this one has no pages
  // it simply loads it. The password is asked through this document's
  // OnGetPassword, PasswordAttemptsLimit times at most.
  void Append(const std::string& AFileName);
  void Append(TkwBytes AData);

  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();

  // The page count: the page tree root's "Count" when it is plausible, until
  // a page is first asked for; from then on the number of pages found.
  int PageCount() const;
  // The number of pages found by walking the page tree (walked now when it
  // has not been): differs from the first PageCount() only when the root's
  // Count lies. For whoever lists every page.
  int WalkedPageCount() const;
  TkwPDFPage* PageInfo(int AIndex) const;
  // For a viewer that shows pages while the page tree is still being read:
  // the page at AIndex, walking the tree only that far (PageCount() stays the
  // root's until the walk ends); nullptr when there is no such page.
  TkwPDFPage* PageWalkingTo(int AIndex) const;
  // Walks the page tree on by up to AMorePages pages; the pages found so far.
  int WalkPagesFurther(int AMorePages);
  bool IsPageTreeWalked() const;
  TkwPDFPages& Pages() { return FPages; }
  TkwPDFCatalog& Catalog() const { return *FCatalog; }
  TkwPDFDocumentInformation& Information() const { return *FInformation; }
  TkwPDFDocumentRepository& Repository() const { return *FRepository; }
  // What was repaired or skipped while reading and rendering this document.
  TkwPDFWarnings& Warnings() const { return FRepository->Warnings(); }
  // The interaction state (view rotation, page and annotation states),
  // made anew with every catalog; it receives every change set.
  TkwPDFDocumentState& State() const { return *FState; }
  // Makes the state for a new catalog (a viewer installs its own class); the
  // base state when unset.
  std::function<TkwPDFDocumentStateRef(TkwPDFCatalog* ACatalog)> OnCreateState;
  TkwPDFSecurityOptions& SecurityOptions() { return FSecurityOptions; }
  TkwPDFSignatureOptions& SignatureOptions() { return FSignatureOptions; }
  bool AllowPrinting() const;
  bool AllowContentExtraction() const;
  bool IsEncrypted() const;
  bool Modified() const { return FModified; }
  bool IsEmpty() const { return PageCount() == 0; }
  const std::string& FirstDocumentID() const { return FID; }
  const std::string& SecondDocumentID() const { return FSecondID; }
  const TkwPDFDocumentLoadInfo& LoadInfo() const { return FLoadInfo; }

  // 0 means unlimited.
  int PasswordAttemptsLimit = 3;
  // LoadFromFile maps the file instead of reading it into memory (when the
  // system can): pages not yet read cost no memory. The file must then stay
  // as it is while the document is open; a program that may write over the
  // file it shows (or lets its user do so) leaves this off.
  bool MapFile = false;
  // Asked for a password: fill it in and return true to try it.
  std::function<bool(TkwPDFDocument& ASender, std::u16string& APassword)> OnGetPassword;
  std::function<void(TkwPDFDocument& ASender)> OnChanged;
  std::function<void(TkwPDFDocument& ASender, const TkwPDFDocumentLoadInfo& AInfo)> OnLoaded;
  std::function<void(TkwPDFDocument& ASender)> OnUnloaded;

  // ---- searching (kwPDFDocumentSearch.cpp) ----
  // Continues the document's incremental search from its current place,
  // starting at APageIndex when the text or the options changed.
  TkwPDFDocumentTextSearchResult FindText(const std::u16string& AText,
                                          const TkwPDFDocumentTextSearchOptions& AOptions =
                                              TkwPDFDocumentTextSearchOptions::Default(),
                                          int APageIndex = 0);
  // Every match of the document from page 0, with progress through
  // OnSearchProgress (which may cancel by throwing EkwPDFAbortException:
  // the matches found until then are returned).
  void FindText(const std::u16string& AText, const TkwPDFDocumentTextSearchOptions& AOptions,
                TkwPDFPageTextRanges& AFoundRanges);
  TkwPDFDocumentSequentialTextSearch& TextSearch() { return FTextSearch; }
  std::function<void(TkwPDFDocument& ASender, int APageIndex, int APercent)> OnSearchProgress;

  void AddListener(IkwPDFDocumentListener* AListener) { FListenerList.push_back(AListener); }
  void RemoveListener(IkwPDFDocumentListener* AListener) { std::erase(FListenerList, AListener); }

  // Collects a change report; notifies unless an update is running.
  void Changed(TkwPDFDocumentChanges AChanges);

private:
  friend class TkwPDFPages;
  void LoadBytes(TkwPDFFileBytes AData, const std::string& AFileName);
  void CreateEmpty();
  void ReadModel();
  void Notify();
  // AMergeDocument: the whole source is appended (its attachments come along).
  void CopyPages(TkwPDFDocument& ASource, const std::vector<int>& ASourceIndexes, int ATargetIndex,
                 bool AMergeDocument = false);
  void CreateState();
  // Loads ALoad into a temporary document and appends it, or loads it here
  // when this document has no pages.
  void AppendLoaded(const std::function<void(TkwPDFDocument&)>& ALoad);

  TkwPDFRef<TkwPDFDocumentRepository> FRepository;
  TkwPDFRef<TkwPDFCatalog> FCatalog;
  TkwPDFRef<TkwPDFDocumentInformation> FInformation;
  TkwPDFDocumentStateRef FState;
  TkwPDFPages FPages{*this};
  TkwPDFSecurityOptions FSecurityOptions;
  TkwPDFSignatureOptions FSignatureOptions;
  TkwPDFDocumentSequentialTextSearch FTextSearch;
  std::vector<IkwPDFDocumentListener*> FListenerList;
  TkwPDFDocumentLoadInfo FLoadInfo;
  std::string FID, FSecondID;
  TkwPDFDocumentChanges FChanges;
  int FLockCount = 0;
  bool FModified = false;
  bool FNeedClearedNotification = false;
  bool FNeedLoadedNotification = false;
};

}  // namespace kw
