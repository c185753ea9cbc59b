/*
 * Writes a file through a hidden temporary file that mkstemp creates beside the target, buffering
 * up to 256 KiB between write calls. Commit flushes the buffer, gives the temporary file the
 * target's permission bits, syncs it, closes it and renames it over the target. The destructor
 * closes any handle still open and unlinks the temporary file unless Commit reached the end, so an
 * exception thrown anywhere before the rename leaves the target as it was.
 */
#include "platform/files/kwReplacingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kw::platform {
namespace {

constexpr size_t kBufferSize = 256 * 1024;

[[noreturn]] void Fail(const std::string& AWhat, const std::string& AFileName) {
  // The message takes errno as it is at this point, so Fail must be called straight after the
  // failing system call.
  throw TkwFileError(AWhat + " \"" + AFileName + "\": " + std::strerror(errno));
}

}  // namespace

TkwReplacingFile::TkwReplacingFile(const std::string& AFileName) : FFileName(AFileName) {
  // The temporary name keeps the target's folder so that the final rename stays on one file
  // system: "dir/out.pdf" gives "dir/.out.pdf.XXXXXX", and a bare "out.pdf" gives
  // ".out.pdf.XXXXXX".
  const size_t slash = AFileName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : AFileName.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? AFileName : AFileName.substr(slash + 1);
  std::string pattern = folder + "." + name + ".XXXXXX";
  // mkstemp replaces the X's in the writable buffer, so the name is read back from the pattern
  // afterwards.
  FHandle = mkstemp(pattern.data());
  if (FHandle < 0) Fail("Cannot create a temporary file beside", AFileName);
  FTemporaryName = pattern;
  FBuffer.reserve(kBufferSize);
}

TkwReplacingFile::~TkwReplacingFile() {
  if (FHandle >= 0) close(FHandle);
  if (!FCommitted && !FTemporaryName.empty()) unlink(FTemporaryName.c_str());
}

void TkwReplacingFile::Write(const uint8_t* AData, size_t ASize) {
  // When the new bytes would overflow the buffer, what it holds goes out first; for example, 200
  // KiB buffered plus 100 KiB new flushes the 200 KiB and then keeps the 100 KiB.
  if (FBuffer.size() + ASize > kBufferSize) FlushBuffer();
  // A piece of at least the buffer size is written at once instead of being kept.
  if (ASize >= kBufferSize) {
    FBuffer.assign(AData, AData + ASize);
    FlushBuffer();
    return;
  }
  FBuffer.insert(FBuffer.end(), AData, AData + ASize);
}

void TkwReplacingFile::FlushBuffer() {
  size_t done = 0;
  while (done < FBuffer.size()) {
    // write may take fewer bytes than asked, so the loop goes on from the offset it reached, and a
    // call interrupted by a signal is retried.
    const ssize_t n = write(FHandle, FBuffer.data() + done, FBuffer.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      Fail("Cannot write", FTemporaryName);
    }
    done += size_t(n);
  }
  FBuffer.clear();
}

void TkwReplacingFile::Commit() {
  FlushBuffer();
  struct stat old {};
  mode_t mode;
  if (stat(FFileName.c_str(), &old) == 0) {
    // The old file's permission bits are kept, including the setuid, setgid and sticky bits.
    mode = old.st_mode & 07777;
  } else {
    // umask can only be read by setting it, so it is set to 0 and then restored at once.
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  if (fchmod(FHandle, mode) != 0) Fail("Cannot set the permissions of", FTemporaryName);
  if (fsync(FHandle) != 0) Fail("Cannot write", FTemporaryName);
  const int handle = FHandle;
  // The handle is cleared before close, so the destructor never closes it a second time, even when
  // close fails.
  FHandle = -1;
  if (close(handle) != 0) Fail("Cannot write", FTemporaryName);
  // When the rename fails, FCommitted stays false and the destructor removes the temporary file.
  if (rename(FTemporaryName.c_str(), FFileName.c_str()) != 0) Fail("Cannot replace", FFileName);
  FCommitted = true;
}

}  // namespace kw::platform
