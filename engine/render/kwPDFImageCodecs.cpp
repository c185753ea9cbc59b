/*
 * Keeps one process-wide map from filter name to codec behind a single mutex. Register adds,
 * replaces or, given null, erases an entry, and Find returns the codec or null. Lookups from
 * rendering threads may therefore run while codecs are being registered.
 */
#include "engine/render/kwPDFImageCodecs.h"

#include <map>
#include <mutex>

namespace kw {
namespace {

struct TRegistry {
  std::mutex Lock;
  std::map<std::string, std::shared_ptr<IkwPDFImageCodec>> Codecs;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void TkwPDFImageCodecRegistry::Register(const std::string& AFilterName, std::shared_ptr<IkwPDFImageCodec> ACodec) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  if (ACodec)
    r.Codecs[AFilterName] = std::move(ACodec);
  else
    r.Codecs.erase(AFilterName);
}

std::shared_ptr<IkwPDFImageCodec> TkwPDFImageCodecRegistry::Find(const std::string& AFilterName) {
  TRegistry& r = Registry();
  std::lock_guard lock(r.Lock);
  auto it = r.Codecs.find(AFilterName);
  return it == r.Codecs.end() ? nullptr : it->second;
}

}  // namespace kw
