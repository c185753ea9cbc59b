#pragma once
// What the engine repaired or skipped while reading a document: a lying
// cross-reference offset, a recovered stream length, a recovery scan, an
// object that could not be loaded, an operator that failed. The list is kept
// per document, bounded, and may be added to from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/kwPDFExceptions.h"

namespace kw {

struct TkwPDFWarning {
  std::string Message;                       // fixed English text, no secrets
  int32_t ObjectNumber = kwNoObjectNumber;   // kwNoObjectNumber when unknown
  int64_t Offset = -1;                       // byte offset in the file, -1 when unknown

  bool operator==(const TkwPDFWarning&) const = default;
  // "Message (object 12, offset 3456)"
  std::string ToString() const;
};

class TkwPDFWarnings {
public:
  // A damaged file can repeat one fault thousands of times; beyond this many
  // distinct warnings only the count grows.
  static constexpr size_t kMaxCount = 500;

  // Records a warning unless the same one (message, object, offset) is already
  // listed. Thread-safe.
  void Add(std::string AMessage, int32_t AObjectNumber = kwNoObjectNumber, int64_t AOffset = -1);
  // Records an error that was caught and recovered from, with its place.
  void Add(const std::string& AContext, const EkwPDFError& AError);

  // How many were recorded, those beyond kMaxCount included (past the bound,
  // repeats are no longer told apart).
  size_t Count() const;
  // The first kMaxCount of them, in the order they were recorded.
  std::vector<TkwPDFWarning> Items() const;
  void Clear();

private:
  mutable std::mutex FLock;
  std::vector<TkwPDFWarning> FItems;
  size_t FDropped = 0;
};

}  // namespace kw
