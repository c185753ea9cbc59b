#pragma once
// Writing a file so that its old content survives a failed write: the bytes
// go to a temporary file in the target's folder, which replaces the target
// only when Commit is called. Destroying the object without Commit removes
// the temporary file and leaves the target as it was.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kw::platform {

// A failure of the file system (the message names the file and the cause).
class TkwFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class TkwReplacingFile {
public:
  explicit TkwReplacingFile(const std::string& AFileName);
  ~TkwReplacingFile();
  TkwReplacingFile(const TkwReplacingFile&) = delete;
  TkwReplacingFile& operator=(const TkwReplacingFile&) = delete;

  // Appends bytes, buffered.
  void Write(const uint8_t* AData, size_t ASize);
  // Flushes, syncs and renames the temporary file over the target. The new
  // file takes the old one's permission bits (or the default ones for a new
  // file).
  void Commit();
  const std::string& TemporaryName() const { return FTemporaryName; }

private:
  void FlushBuffer();
  std::string FFileName, FTemporaryName;
  std::vector<uint8_t> FBuffer;
  int FHandle = -1;
  bool FCommitted = false;
};

}  // namespace kw::platform
