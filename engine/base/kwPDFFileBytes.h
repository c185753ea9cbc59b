#pragma once
// The bytes of an opened file, read-only: either a buffer of our own or the
// file mapped into memory. A mapped file costs memory only for the pages
// that are read, so a large document is not copied to open it.
//
// A mapped file that shrinks on disk while it is open would make reading
// its lost pages fault; those pages read as zeros instead (the damage then
// shows as a damaged file: warnings, not a crash). Content changed in place
// is seen as it is read, like any other damage.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

class TkwPDFFileBytes {
public:
  TkwPDFFileBytes() = default;
  explicit TkwPDFFileBytes(TkwBytes AOwned);
  TkwPDFFileBytes(TkwPDFFileBytes&& AOther) noexcept;
  TkwPDFFileBytes& operator=(TkwPDFFileBytes&& AOther) noexcept;
  TkwPDFFileBytes(const TkwPDFFileBytes&) = delete;
  TkwPDFFileBytes& operator=(const TkwPDFFileBytes&) = delete;
  ~TkwPDFFileBytes();

  // The file mapped read-only; an empty object (IsMapped() false) when it
  // cannot be mapped (empty, not a regular file, no address space), and the
  // caller reads it instead.
  static TkwPDFFileBytes Map(const std::string& APath);

  const uint8_t* data() const { return FData; }
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const uint8_t* begin() const { return FData; }
  const uint8_t* end() const { return FData + FSize; }
  uint8_t operator[](size_t AIndex) const { return FData[AIndex]; }
  bool IsMapped() const { return FMapped; }
  // A mapped file only: lets go of the pages read so far, so that they no
  // longer count in the process's memory; the bytes stay readable (read
  // again from the system's file cache when next used).
  void DropReadPages() const;

private:
  void Release();

  TkwBytes FOwned;
  const uint8_t* FData = nullptr;
  size_t FSize = 0;
  bool FMapped = false;
};

}  // namespace kw
