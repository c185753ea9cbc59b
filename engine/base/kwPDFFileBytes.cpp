#include "engine/base/kwPDFFileBytes.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>

namespace kw {
namespace {

// The mapped files, for the bus-error handler: a fixed table it can read
// without locks. A file that finds no free slot is read instead of mapped.
struct TSlot {
  std::atomic<uintptr_t> Start{0};
  std::atomic<size_t> Length{0};
};
std::array<TSlot, 64> gSlots;
std::mutex gSlotsLock;  // serialises claiming and freeing slots (not taken by the handler)
struct sigaction gPrevious {};
uintptr_t gPageSize = 4096;

// A read of a mapped page past the file's current end (the file shrank
// after it was mapped) raises SIGBUS. Such a page is replaced by a page of
// zeros and the read goes on; any other bus error goes to the handler that
// was there before, or ends the process as it would have.
void OnBusError(int ASignal, siginfo_t* AInfo, void* AContext) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(AInfo->si_addr);
  for (TSlot& slot : gSlots) {
    const uintptr_t start = slot.Start.load(std::memory_order_acquire);
    if (start == 0 || address < start || address - start >= slot.Length.load(std::memory_order_acquire)) continue;
    void* page = reinterpret_cast<void*>(address & ~(gPageSize - 1));
    if (mmap(page, gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) return;
    break;
  }
  if ((gPrevious.sa_flags & SA_SIGINFO) && gPrevious.sa_sigaction) {
    gPrevious.sa_sigaction(ASignal, AInfo, AContext);
  } else if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN && gPrevious.sa_handler) {
    gPrevious.sa_handler(ASignal);
  } else {
    // The faulting read runs again and ends the process with the default action.
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(ASignal, &fallback, nullptr);
  }
}

bool InstallHandler() {
  static const bool installed = [] {
    long page = sysconf(_SC_PAGESIZE);
    if (page > 0) gPageSize = uintptr_t(page);
    struct sigaction action {};
    action.sa_sigaction = OnBusError;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    return sigaction(SIGBUS, &action, &gPrevious) == 0;
  }();
  return installed;
}

bool Claim(const void* AData, size_t ALength) {
  std::lock_guard lock(gSlotsLock);
  for (TSlot& slot : gSlots) {
    if (slot.Start.load(std::memory_order_relaxed) != 0) continue;
    slot.Length.store(ALength, std::memory_order_release);
    slot.Start.store(reinterpret_cast<uintptr_t>(AData), std::memory_order_release);
    return true;
  }
  return false;
}

void Free(const void* AData) {
  std::lock_guard lock(gSlotsLock);
  for (TSlot& slot : gSlots)
    if (slot.Start.load(std::memory_order_relaxed) == reinterpret_cast<uintptr_t>(AData)) {
      slot.Start.store(0, std::memory_order_release);
      slot.Length.store(0, std::memory_order_release);
      return;
    }
}

}  // namespace

TkwPDFFileBytes::TkwPDFFileBytes(TkwBytes AOwned) : FOwned(std::move(AOwned)) {
  FData = FOwned.data();
  FSize = FOwned.size();
}

TkwPDFFileBytes::TkwPDFFileBytes(TkwPDFFileBytes&& AOther) noexcept { *this = std::move(AOther); }

TkwPDFFileBytes& TkwPDFFileBytes::operator=(TkwPDFFileBytes&& AOther) noexcept {
  if (this == &AOther) return *this;
  Release();
  FMapped = AOther.FMapped;
  FSize = AOther.FSize;
  if (FMapped) {
    FData = AOther.FData;
  } else {
    FOwned = std::move(AOther.FOwned);
    FData = FOwned.data();
  }
  AOther.FOwned.clear();
  AOther.FData = nullptr;
  AOther.FSize = 0;
  AOther.FMapped = false;
  return *this;
}

TkwPDFFileBytes::~TkwPDFFileBytes() { Release(); }

void TkwPDFFileBytes::Release() {
  if (FMapped) {
    Free(FData);
    munmap(const_cast<uint8_t*>(FData), FSize);
  }
  FOwned.clear();
  FData = nullptr;
  FSize = 0;
  FMapped = false;
}

void TkwPDFFileBytes::DropReadPages() const {
  // A private read-only mapping that we never write: dropped pages come back
  // from the file, pages of zeros put over a lost end come back as zeros.
  if (FMapped && FSize > 0) madvise(const_cast<uint8_t*>(FData), FSize, MADV_DONTNEED);
}

TkwPDFFileBytes TkwPDFFileBytes::Map(const std::string& APath) {
  TkwPDFFileBytes bytes;
  if (!InstallHandler()) return bytes;
  int fd = open(APath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0 ||
      uint64_t(status.st_size) > uint64_t(SIZE_MAX / 2)) {
    close(fd);
    return bytes;
  }
  const size_t size = size_t(status.st_size);
  void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);  // the mapping keeps the file
  if (data == MAP_FAILED) return bytes;
  if (!Claim(data, size)) {
    munmap(data, size);
    return bytes;
  }
  bytes.FData = static_cast<const uint8_t*>(data);
  bytes.FSize = size;
  bytes.FMapped = true;
  return bytes;
}

}  // namespace kw
