#pragma once
// Reference counting, the owning pointer and the big-endian byte streams that
// every engine object builds on.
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

// Big-endian reads and writes over an in-memory buffer. Reads never throw at
// the end: ReadByte yields -1 and multi-byte reads yield what the missing
// bytes as -1 make of them (callers check Size before reading).
class TkwPDFMemoryStream : public TkwPDFReferencedObject {
public:
  TkwPDFMemoryStream() = default;
  explicit TkwPDFMemoryStream(TkwBytes AData) : FData(std::move(AData)) {}

  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t APosition) { FPosition = APosition < 0 ? 0 : APosition; }
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }
  const TkwBytes& Bytes() const { return FData; }
  TkwBytes Data() const { return FData; }
  bool IsEOF() const { return FPosition >= Size(); }

  int ReadByte() { return FPosition < Size() ? FData[static_cast<size_t>(FPosition++)] : -1; }
  int16_t ReadShort() { return static_cast<int16_t>(ReadUShort()); }
  uint16_t ReadUShort() { return static_cast<uint16_t>(ReadUnsigned(2)); }
  int32_t ReadInt() { return static_cast<int32_t>(ReadUnsigned(4)); }
  int64_t ReadLong() { return static_cast<int64_t>(ReadUnsigned(8)); }
  // Unsigned value of 2, 3 or 4 bytes; any other length reads one byte.
  uint32_t ReadOffset(int ALength) {
    return static_cast<uint32_t>(ReadUnsigned(ALength >= 2 && ALength <= 4 ? ALength : 1));
  }
  double ReadFixed() { return ReadInt() / 65536.0; }
  TkwBytes ReadArray(int64_t ALength);
  std::vector<int16_t> ReadShortArray(int64_t ALength);
  std::string ReadString(int64_t ALength);
  // The whole stream in a buffer whose length is a multiple of 4.
  TkwBytes ToAlignedArray() const;

  void WriteByte(uint8_t AValue);
  void WriteShort(int32_t AValue) { WriteUnsigned(static_cast<uint16_t>(AValue), 2); }
  void WriteInt(int64_t AValue) { WriteUnsigned(static_cast<uint32_t>(AValue), 4); }
  void WriteLong(int64_t AValue) { WriteUnsigned(static_cast<uint64_t>(AValue), 8); }
  void WriteFixed(double AValue) { WriteInt(static_cast<int32_t>(AValue * 65536.0)); }
  void WriteDouble(double AValue);
  void WriteArray(const uint8_t* AData, size_t ACount);
  void WriteArray(const TkwBytes& AData) { WriteArray(AData.data(), AData.size()); }
  void WriteEmptyArray(size_t ALength);
  void WriteShortArray(const std::vector<int16_t>& AValues);
  void WriteSpace() { WriteByte(' '); }
  void WriteString(std::string_view AValue) {
    WriteArray(reinterpret_cast<const uint8_t*>(AValue.data()), AValue.size());
  }

private:
  uint64_t ReadUnsigned(int ACount);
  void WriteUnsigned(uint64_t AValue, int ACount);
  TkwBytes FData;
  int64_t FPosition = 0;
};

}  // namespace kw
