#include "engine/base/kwPDFWarnings.h"

#include <algorithm>

namespace kw {

std::string TkwPDFWarning::ToString() const {
  std::string place;
  if (ObjectNumber != kwNoObjectNumber) place = "object " + std::to_string(ObjectNumber);
  if (Offset >= 0) place += (place.empty() ? "" : ", ") + std::string("offset ") + std::to_string(Offset);
  return place.empty() ? Message : Message + " (" + place + ")";
}

void TkwPDFWarnings::Add(std::string AMessage, int32_t AObjectNumber, int64_t AOffset) {
  TkwPDFWarning warning{std::move(AMessage), AObjectNumber, AOffset};
  std::lock_guard lock(FLock);
  if (std::find(FItems.begin(), FItems.end(), warning) != FItems.end()) return;
  if (FItems.size() >= kMaxCount) {
    ++FDropped;
    return;
  }
  FItems.push_back(std::move(warning));
}

void TkwPDFWarnings::Add(const std::string& AContext, const EkwPDFError& AError) {
  Add(AContext + ": " + AError.what(), AError.ObjectNumber(), AError.Offset());
}

size_t TkwPDFWarnings::Count() const {
  std::lock_guard lock(FLock);
  return FItems.size() + FDropped;
}

std::vector<TkwPDFWarning> TkwPDFWarnings::Items() const {
  std::lock_guard lock(FLock);
  return FItems;
}

void TkwPDFWarnings::Clear() {
  std::lock_guard lock(FLock);
  FItems.clear();
  FDropped = 0;
}

}  // namespace kw
