#pragma once
// Reference counting and the owning pointer that every engine object builds
// on, and the byte buffer type.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kw {

using TkwBytes = std::vector<uint8_t>;

// Root of every shareable engine object. Starts at count 0; the last Release
// (or a Release of a never-referenced object) frees it.
class TkwPDFReferencedObject {
public:
  TkwPDFReferencedObject() = default;
  TkwPDFReferencedObject(const TkwPDFReferencedObject&) = delete;
  TkwPDFReferencedObject& operator=(const TkwPDFReferencedObject&) = delete;
  virtual ~TkwPDFReferencedObject() = default;

  void Reference() const { FReferenceCount.fetch_add(1, std::memory_order_relaxed); }
  void Release() const {
    if (FReferenceCount.fetch_sub(1, std::memory_order_acq_rel) <= 1) delete this;
  }
  int32_t ReferenceCount() const { return FReferenceCount.load(std::memory_order_relaxed); }

private:
  mutable std::atomic<int32_t> FReferenceCount{0};
};

// Owning pointer over the intrusive count: holding references, dropping releases.
template <class T>
class TkwPDFRef {
public:
  TkwPDFRef() = default;
  TkwPDFRef(std::nullptr_t) {}
  TkwPDFRef(T* AObject) : FObject(AObject) {
    if (FObject) FObject->Reference();
  }
  TkwPDFRef(const TkwPDFRef& AOther) : TkwPDFRef(AOther.FObject) {}
  TkwPDFRef(TkwPDFRef&& AOther) noexcept : FObject(std::exchange(AOther.FObject, nullptr)) {}
  template <class U>
  TkwPDFRef(const TkwPDFRef<U>& AOther) : TkwPDFRef(AOther.get()) {}
  ~TkwPDFRef() {
    if (FObject) FObject->Release();
  }
  TkwPDFRef& operator=(const TkwPDFRef& AOther) {
    Assign(AOther.FObject);
    return *this;
  }
  TkwPDFRef& operator=(TkwPDFRef&& AOther) noexcept {
    if (this != &AOther) {
      T* old = std::exchange(FObject, std::exchange(AOther.FObject, nullptr));
      if (old) old->Release();
    }
    return *this;
  }
  TkwPDFRef& operator=(T* AObject) {
    Assign(AObject);
    return *this;
  }
  // Same object: nothing happens; otherwise the new one is referenced first,
  // then the old one released.
  void Assign(T* AObject) {
    if (AObject == FObject) return;
    if (AObject) AObject->Reference();
    T* old = std::exchange(FObject, AObject);
    if (old) old->Release();
  }
  T* get() const { return FObject; }
  T* operator->() const { return FObject; }
  T& operator*() const { return *FObject; }
  explicit operator bool() const { return FObject != nullptr; }
  bool operator==(const TkwPDFRef& AOther) const { return FObject == AOther.FObject; }
  bool operator==(std::nullptr_t) const { return FObject == nullptr; }
  void reset() { Assign(nullptr); }

private:
  T* FObject = nullptr;
};

template <class T, class... Args>
TkwPDFRef<T> kwMake(Args&&... AArgs) {
  return TkwPDFRef<T>(new T(std::forward<Args>(AArgs)...));
}

}  // namespace kw
