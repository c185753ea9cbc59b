/*
 * Serves decoded bitmaps for each document. Of finds or creates the storage held in the
 * repository's reserved slot. Get works out the decoded size, returns a cached entry that is large
 * enough or decodes under a shared byte budget, warns on failure and stores the result. Each cache
 * item holds its iterator into the recency list, so Store and Remove keep the map and the list in
 * step under FLock. The budget has its own lock and condition variable, so a decoder that waits
 * for budget does not block cache readers.
 */
#include "engine/render/kwPDFImageDataStorage.h"

#include <algorithm>

#include "engine/base/kwScopeGuard.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"

namespace kw {

TkwPDFImageDataStorage::TkwPDFImageDataStorage(uint64_t ACapacity, uint64_t ADecodeBudget)
    : FCapacity(ACapacity), FDecodeBudget(ADecodeBudget) {}

TkwPDFImageDataStorage::~TkwPDFImageDataStorage() = default;

namespace {
// The slot of the storage in the repository's resolved-object table: object
// numbers are positive, so no object of the file can take it.
constexpr int32_t kStorageSlot = -1;
}  // namespace

TkwPDFRef<TkwPDFImageDataStorage> TkwPDFImageDataStorage::Of(TkwPDFDocumentRepository* ARepository) {
  if (!ARepository) {
    static TkwPDFRef<TkwPDFImageDataStorage> shared(new TkwPDFImageDataStorage());
    return shared;
  }
  // Serialises the lookup and the insert, so two threads asking at once cannot both create a
  // storage for the same repository.
  static std::mutex creation;
  std::lock_guard lock(creation);
  auto* storage = dynamic_cast<TkwPDFImageDataStorage*>(ARepository->TryGetResolvedObject(kStorageSlot));
  if (!storage) {
    storage = new TkwPDFImageDataStorage();
    ARepository->SetResolvedObject(kStorageSlot, storage);
  }
  return TkwPDFRef<TkwPDFImageDataStorage>(storage);
}

TkwPDFDecodedImageRef TkwPDFImageDataStorage::GetImage(TkwPDFDocumentImage& AImage,
                                                       const TkwPDFImageParameters& AParameters) {
  return Of(AImage.GetRepository())->Get(AImage, AParameters);
}

TkwPDFDecodedImageRef TkwPDFImageDataStorage::Get(TkwPDFDocumentImage& AImage,
                                                  const TkwPDFImageParameters& AParameters) {
  const TkwImageSize size = TkwPDFImageDecoder::DecodedSize(AImage, AParameters);
  // Only document objects have a stable identity to key the cache on; other images skip both the
  // per-image lock and the store.
  const bool cached = AImage.IsDocumentObject();
  std::unique_lock<std::mutex> imageLock;
  if (cached) {
    // One decode per image at a time: a second thread waits and finds the result.
    imageLock = std::unique_lock(AImage.DecodeLock());
    std::lock_guard lock(FLock);
    auto it = FItems.find(&AImage);
    // A hit is either a remembered failure (null data, returned without a retry) or a bitmap at
    // least as large as now needed in both dimensions; a smaller bitmap falls through to a larger
    // decode.
    if (it != FItems.end() && (!it->second.Data || (it->second.Size.Width >= size.Width &&
                                                    it->second.Size.Height >= size.Height))) {
      FRecent.splice(FRecent.end(), FRecent, it->second.Recent);
      return it->second.Data;
    }
  }

  const uint64_t estimate = TkwPDFImageDecoder::EstimateMemory(AImage, size);
  TkwPDFDecodedImageRef data;
  std::string error;
  if (estimate == 0) {
    error = "image of " + std::to_string(AImage.Width()) + " x " + std::to_string(AImage.Height()) +
            " pixels is above the ceiling";
  } else if (!ReserveBudget(estimate)) {
    error = "decoding the image needs " + std::to_string(estimate >> 20) + " MB, above the document's budget";
  } else {
    // The guard returns the reservation when the decode finishes or throws, which wakes any
    // threads waiting for budget.
    TkwScopeGuard release([&] { ReleaseBudget(estimate); });
    data = TkwPDFImageDecoder::Decode(AImage, size, error);
  }
  if (!data) AddWarning(AImage, error);
  // Failures are stored as null data, so a broken document image is decoded and warned about once,
  // not on every draw.
  if (cached) Store(AImage, data, size);
  return data;
}

bool TkwPDFImageDataStorage::ReserveBudget(uint64_t ABytes) {
  std::unique_lock lock(FBudgetLock);
  // A request above the whole budget could never fit and would wait forever, so it fails at once.
  if (ABytes > FDecodeBudget) return false;
  // Waits until in-flight decodes release enough; e.g. with a 1 GiB budget and 800 MB held, a 300
  // MB request waits for a release.
  FBudgetFree.wait(lock, [&] { return FInFlight + ABytes <= FDecodeBudget; });
  FInFlight += ABytes;
  FPeak = std::max(FPeak, FInFlight);
  return true;
}

void TkwPDFImageDataStorage::ReleaseBudget(uint64_t ABytes) {
  {
    std::lock_guard lock(FBudgetLock);
    FInFlight -= ABytes;
  }
  FBudgetFree.notify_all();
}

void TkwPDFImageDataStorage::AddWarning(const TkwPDFDocumentImage& AImage, const std::string& AMessage) {
  std::string where = TkwPDFUtils::IsIntegerValid(AImage.Number()) ? "image object " + std::to_string(AImage.Number())
                                                                   : std::string("inline image");
  // The document's list too (it takes no other lock and bounds itself).
  if (TkwPDFDocumentRepository* repository = AImage.GetRepository())
    repository->Warnings().Add("Image: " + AMessage,
                               TkwPDFUtils::IsIntegerValid(AImage.Number()) ? AImage.Number() : kwNoObjectNumber);
  std::lock_guard lock(FLock);
  // Bounded: a page full of broken inline images adds a few lines, not thousands.
  if (FWarnings.size() < 1000) FWarnings.push_back(where + ": " + AMessage);
}

void TkwPDFImageDataStorage::Store(TkwPDFDocumentImage& AImage, TkwPDFDecodedImageRef AData, TkwImageSize ASize) {
  const uint64_t bytes = AData ? AData->ByteSize() : 0;
  std::lock_guard lock(FLock);
  // Drops any older entry for the image first, so its bytes leave FSize before the new ones are
  // counted.
  Remove(&AImage);
  // With capacity zero nothing is refused here; the eviction loop below then leaves only this
  // entry.
  if (FCapacity != 0 && bytes > FCapacity) return;  // drawn once, never kept
  auto recent = FRecent.insert(FRecent.end(), &AImage);
  FItems.emplace(&AImage, TItem{TkwPDFDocumentImageRef(&AImage), std::move(AData), ASize, recent});
  // The loop that follows evicts from the least recently used end but stops at the new entry, so
  // that entry survives even when it alone exceeds the capacity.
  FSize += bytes;
  while (FSize > FCapacity && !FRecent.empty() && FRecent.front() != &AImage) Remove(FRecent.front());
}

void TkwPDFImageDataStorage::Remove(const TkwPDFDocumentImage* AImage) {
  auto it = FItems.find(AImage);
  if (it == FItems.end()) return;
  if (it->second.Data) FSize -= it->second.Data->ByteSize();
  FRecent.erase(it->second.Recent);
  FItems.erase(it);
}

void TkwPDFImageDataStorage::Clear() {
  std::lock_guard lock(FLock);
  FItems.clear();
  FRecent.clear();
  FSize = 0;
}

uint64_t TkwPDFImageDataStorage::Capacity() const {
  std::lock_guard lock(FLock);
  return FCapacity;
}

void TkwPDFImageDataStorage::SetCapacity(uint64_t ABytes) {
  std::lock_guard lock(FLock);
  // Unlike Store, this eviction may remove every entry.
  FCapacity = ABytes;
  while (FSize > FCapacity && !FRecent.empty()) Remove(FRecent.front());
}

uint64_t TkwPDFImageDataStorage::Size() const {
  std::lock_guard lock(FLock);
  return FSize;
}

size_t TkwPDFImageDataStorage::Count() const {
  std::lock_guard lock(FLock);
  return FItems.size();
}

uint64_t TkwPDFImageDataStorage::PeakDecodeBytes() const {
  std::lock_guard lock(FBudgetLock);
  return FPeak;
}

std::vector<std::string> TkwPDFImageDataStorage::Warnings() const {
  std::lock_guard lock(FLock);
  return FWarnings;
}

}  // namespace kw
