#include "engine/model/kwPDFObjectFactory.h"

#include <mutex>
#include <unordered_map>

namespace kw {
namespace {

struct TRegistry {
  std::mutex Lock;
  std::unordered_map<std::string, TkwPDFObjectCreator> Creators;
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

void TkwPDFObjectFactory::RegisterClass(const std::string& ATypeName, TkwPDFObjectCreator ACreator) {
  std::lock_guard lock(Registry().Lock);
  Registry().Creators[ATypeName] = std::move(ACreator);
}

void TkwPDFObjectFactory::UnregisterClass(const std::string& ATypeName) {
  std::lock_guard lock(Registry().Lock);
  Registry().Creators.erase(ATypeName);
}

const TkwPDFObjectCreator* TkwPDFObjectFactory::GetObjectClass(const std::string& ATypeName) {
  std::lock_guard lock(Registry().Lock);
  auto it = Registry().Creators.find(ATypeName);
  // Entries are never removed while documents are open, so the pointer stays valid.
  return it == Registry().Creators.end() ? nullptr : &it->second;
}

}  // namespace kw
