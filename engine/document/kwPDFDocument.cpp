#include "engine/document/kwPDFDocument.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/document/kwPDFModelRegistration.h"
#include "engine/model/kwPDFObjectFactory.h"
#include "engine/security/kwPDFEncryptionInfo.h"
#include "engine/base/kwScopeGuard.h"

namespace kw {

TkwPDFDocument::TkwPDFDocument() {
  kwRegisterModelClasses();
  CreateEmpty();
}

TkwPDFDocument::~TkwPDFDocument() {
  OnSearchProgress = nullptr;
  FTextSearch.Reset();
  OnGetPassword = nullptr;
  OnLoaded = nullptr;
  OnUnloaded = nullptr;
  OnChanged = nullptr;
  if (FRepository) {
    FRepository->OnChanged = nullptr;
    FRepository->OnBeginUpdate = nullptr;
    FRepository->OnEndUpdate = nullptr;
  }
  FState.reset();
  FCatalog.reset();
  FInformation.reset();
  if (FRepository) FRepository->Clear();
}

void TkwPDFDocument::CreateState() {
  FState = OnCreateState ? OnCreateState(FCatalog.get()) : nullptr;
  if (!FState) FState = new TkwPDFDocumentState(FCatalog.get());
}

void TkwPDFDocument::CreateEmpty() {
  FTextSearch.Reset();
  if (FRepository) {
    FRepository->OnChanged = nullptr;
    FRepository->Clear();
  }
  FState.reset();
  FCatalog.reset();
  FInformation.reset();
  FRepository = new TkwPDFDocumentRepository(TkwBytes{});
  FRepository->OnChanged = [this](TkwPDFDocumentChanges AChanges) { Changed(AChanges); };
  FRepository->OnBeginUpdate = [this] { BeginUpdate(); };
  FRepository->OnEndUpdate = [this] { EndUpdate(); };
  FCatalog = new TkwPDFCatalog(FRepository->Parent());
  FRepository->SetCatalog(FCatalog.get());
  CreateState();
  FInformation = new TkwPDFDocumentInformation(FRepository->Parent());
  FSecurityOptions.Reset();
  FSignatureOptions.Reset();
}

void TkwPDFDocument::Clear() {
  FID.clear();
  FSecondID.clear();
  FLoadInfo = {};
  CreateEmpty();
  FChanges = {};
  FNeedClearedNotification = true;
  Notify();
}

void TkwPDFDocument::LoadFromFile(const std::string& AFileName) {
  // File-system failures end as the engine's file error, with the path and
  // the system's reason (a folder, a missing or unreadable file).
  namespace fs = std::filesystem;
  auto fail = [&](std::error_code ACode) -> void { throw EkwPDFFileException("Cannot open file: " + AFileName + ": " + ACode.message()); };
  std::error_code code;
  const fs::file_status status = fs::status(AFileName, code);
  if (code) fail(code);
  if (!fs::exists(status)) fail(std::make_error_code(std::errc::no_such_file_or_directory));
  if (fs::is_directory(status)) fail(std::make_error_code(std::errc::is_a_directory));
  if (MapFile) {
    TkwPDFFileBytes mapped = TkwPDFFileBytes::Map(AFileName);
    if (mapped.IsMapped()) {
      LoadBytes(std::move(mapped), AFileName);
      return;
    }
  }
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) fail(std::error_code(errno ? errno : EIO, std::generic_category()));
  // Read straight into a buffer of the file's size (one allocation, no
  // copying); a file that grows meanwhile is read on to its end.
  TkwBytes data;
  std::error_code sizeCode;
  const uintmax_t expected = fs::file_size(AFileName, sizeCode);
  if (!sizeCode && expected < uintmax_t(1) << 40) data.resize(size_t(expected));
  size_t filled = 0;
  for (;;) {
    if (filled == data.size()) {
      if (in.peek() == std::char_traits<char>::eof()) break;
      data.resize(std::max<size_t>(data.size() * 2, size_t(1) << 16));
    }
    in.read(reinterpret_cast<char*>(data.data() + filled), std::streamsize(data.size() - filled));
    filled += size_t(in.gcount());
    if (!in) break;
  }
  if (in.bad()) fail(std::make_error_code(std::errc::io_error));
  data.resize(filled);
  LoadBytes(TkwPDFFileBytes(std::move(data)), AFileName);
}

void TkwPDFDocument::LoadFromStream(TkwBytes AData) { LoadBytes(TkwPDFFileBytes(std::move(AData)), {}); }

void TkwPDFDocument::LoadBytes(TkwPDFFileBytes AData, const std::string& AFileName) {
  Clear();
  TkwScopeGuard undo(
      [&] {
        FLockCount = 0;
        Clear();
      },
      kwOnFailure);
  FState.reset();
  FCatalog.reset();
  FInformation.reset();
  FRepository->OnChanged = nullptr;
  FRepository = new TkwPDFDocumentRepository(std::move(AData));
  FRepository->OnChanged = [this](TkwPDFDocumentChanges AChanges) { Changed(AChanges); };
  FRepository->OnBeginUpdate = [this] { BeginUpdate(); };
  FRepository->OnEndUpdate = [this] { EndUpdate(); };
  FLoadInfo = {AFileName, &FRepository->FileData()};
  TkwPDFPasswordCallback ask;
  if (OnGetPassword) ask = [this](std::u16string& APassword) { return OnGetPassword(*this, APassword); };
  FRepository->Open(PasswordAttemptsLimit, ask);
  try {
    ReadModel();
  } catch (const EkwPDFEncryptionException&) {
    throw;
  } catch (const std::exception&) {
    // The structure read but the model did not: recover and read again.
    FRepository->Reopen(PasswordAttemptsLimit, ask);
    try {
      ReadModel();
    } catch (const EkwPDFException&) {
      throw;
    } catch (const std::exception&) {
      // Aborts, and memory or range failures on hostile input, end as a format error.
      throw EkwPDFException();
    }
  }
}

void TkwPDFDocument::ReadModel() {
  FRepository->ClearModel();
  FCatalog = new TkwPDFCatalog(FRepository->Parent());
  FRepository->SetCatalog(FCatalog.get());
  CreateState();
  FInformation = new TkwPDFDocumentInformation(FRepository->Parent());
  FInformation->Version = FRepository->Version();
  // Set inside the update whose end fires OnLoaded, so its handler sees them.
  FInformation->FileName = FLoadInfo.FileName;
  FInformation->FileSize = static_cast<int64_t>(FRepository->FileData().size());
  FID = FRepository->FirstDocumentID();
  FSecondID = FRepository->SecondDocumentID();
  BeginUpdate();
  {
    TkwScopeGuard undo(
        [&] {
          FLockCount = 0;
          FNeedLoadedNotification = false;
        },
        kwOnFailure);
    FCatalog->Read(FRepository->GetObject(FRepository->RootNumber()));
    if (FCatalog->Dictionary() == nullptr) throw EkwPDFAbortException();
    if (TkwPDFUtils::IsIntegerValid(FRepository->InfoNumber()))
      FInformation->Read(kwAsDictionary(FRepository->GetObject(FRepository->InfoNumber())));
    FSecurityOptions.Reset();
    if (TkwPDFEncryptionInfo* encryption = FRepository->Encryption()) {
      FSecurityOptions.Enabled = true;
      FSecurityOptions.Algorithm = encryption->AlgorithmType();
      FSecurityOptions.Permissions = encryption->PermissionSet();
    }
    FSignatureOptions.Reset();
    FChanges = {};
    FNeedLoadedNotification = true;
  }
  EndUpdate();
}

void TkwPDFDocument::EndUpdate() {
  if (FLockCount > 0) --FLockCount;
  if (FLockCount == 0) Notify();
}

void TkwPDFDocument::Changed(TkwPDFDocumentChanges AChanges) {
  FChanges |= AChanges;
  if (FLockCount == 0) Notify();
}

void TkwPDFDocument::Notify() {
  if (FLockCount > 0) return;
  FModified = FModified || FChanges.Contains(TkwPDFDocumentChange::dcModified);
  if (FNeedClearedNotification) {
    FModified = FChanges.Contains(TkwPDFDocumentChange::dcModified);
    FNeedClearedNotification = false;
    if (OnUnloaded) OnUnloaded(*this);
  }
  if (FNeedLoadedNotification && OnLoaded) {
    FNeedLoadedNotification = false;
    OnLoaded(*this, FLoadInfo);
  }
  if (FState) FState->Update(FChanges);
  if (!FChanges.Empty()) {
    TkwPDFDocumentChanges changes = FChanges;
    FChanges = {};
    for (IkwPDFDocumentListener* listener : std::vector<IkwPDFDocumentListener*>(FListenerList))
      listener->DocumentChanged(*this, changes);
    if (OnChanged && !IsEmpty()) OnChanged(*this);
  }
}

int TkwPDFDocument::PageCount() const { return FCatalog ? FCatalog->Pages().Count() : 0; }

int TkwPDFDocument::WalkedPageCount() const {
  if (!FCatalog) return 0;
  const TkwPDFPageList& pages = FCatalog->Pages();
  pages.IndexOf(nullptr);  // any look-up of a page walks the tree first
  return pages.Count();
}

TkwPDFPage* TkwPDFDocument::PageInfo(int AIndex) const { return FCatalog->Pages().GetPage(AIndex); }

TkwPDFPage* TkwPDFDocument::PageWalkingTo(int AIndex) const {
  return FCatalog ? FCatalog->Pages().PageWalkingTo(AIndex) : nullptr;
}

int TkwPDFDocument::WalkPagesFurther(int AMorePages) {
  return FCatalog ? FCatalog->Pages().WalkFurther(AMorePages) : 0;
}

bool TkwPDFDocument::IsPageTreeWalked() const { return !FCatalog || FCatalog->Pages().IsWalked(); }

bool TkwPDFDocument::IsEncrypted() const { return FRepository && FRepository->Encryption(); }

bool TkwPDFDocument::AllowPrinting() const {
  TkwPDFEncryptionInfo* e = FRepository ? FRepository->Encryption() : nullptr;
  return !e || e->AllowPrinting();
}

bool TkwPDFDocument::AllowContentExtraction() const {
  TkwPDFEncryptionInfo* e = FRepository ? FRepository->Encryption() : nullptr;
  return !e || e->AllowContentExtraction();
}

void TkwPDFDocument::Append(TkwPDFDocument& ASource) {
  std::vector<int> all;
  for (int i = 0; i < ASource.WalkedPageCount(); ++i) all.push_back(i);
  if (!all.empty()) CopyPages(ASource, all, PageCount(), true);
}

void TkwPDFDocument::AppendLoaded(const std::function<void(TkwPDFDocument&)>& ALoad) {
  if (IsEmpty()) {
    ALoad(*this);
    return;
  }
  TkwPDFDocument source;
  source.PasswordAttemptsLimit = PasswordAttemptsLimit;
  if (OnGetPassword)
    source.OnGetPassword = [this](TkwPDFDocument&, std::u16string& APassword) { return OnGetPassword(*this, APassword); };
  ALoad(source);
  Append(source);
}

void TkwPDFDocument::Append(const std::string& AFileName) {
  AppendLoaded([&](TkwPDFDocument& ADocument) { ADocument.LoadFromFile(AFileName); });
}

void TkwPDFDocument::Append(TkwBytes AData) {
  AppendLoaded([&](TkwPDFDocument& ADocument) { ADocument.LoadFromStream(std::move(AData)); });
}

// ---- pages -------------------------------------------------------------------------

int TkwPDFPages::Count() const { return FDocument.WalkedPageCount(); }

TkwPDFPage* TkwPDFPages::Items(int AIndex) const { return FDocument.PageInfo(AIndex); }

void TkwPDFPages::Delete(int AIndex) { FDocument.Catalog().Pages().Delete(AIndex); }

void TkwPDFPages::Delete(const std::vector<int>& AIndexes) {
  FDocument.BeginUpdate();
  TkwScopeGuard done([&] { FDocument.EndUpdate(); });
  for (int index : AIndexes) FDocument.Catalog().Pages().Delete(index);
}

void TkwPDFPages::Move(int ACurrentIndex, int ANewIndex) { FDocument.Catalog().Pages().Move(ACurrentIndex, ANewIndex); }

void TkwPDFPages::Move(const std::vector<int>& ACurrentIndexes, int ANewIndex) {
  FDocument.BeginUpdate();
  TkwScopeGuard done([&] { FDocument.EndUpdate(); });
  FDocument.Catalog().Pages().Move(ACurrentIndexes, ANewIndex);
}

void TkwPDFPages::Insert(int AIndex, TkwPDFDocument& ASource) {
  std::vector<int> all;
  for (int i = 0; i < ASource.WalkedPageCount(); ++i) all.push_back(i);
  Insert(AIndex, ASource, all);
}

void TkwPDFPages::Insert(int AIndex, TkwPDFDocument& ASource, int ASourceIndex) {
  Insert(AIndex, ASource, std::vector<int>{ASourceIndex});
}

void TkwPDFPages::Insert(int AIndex, TkwPDFDocument& ASource, const std::vector<int>& ASourceIndexes) {
  if (ASource.PageCount() == 0 || ASourceIndexes.empty()) return;
  FDocument.CopyPages(ASource, ASourceIndexes, AIndex);
}

}  // namespace kw
