/*
 * Finds predefined CMap and CID-to-Unicode files in a list of folders, parses them, and keeps the
 * results in process-wide caches behind one mutex. Load takes the lock once, and LoadLocked then
 * recurses through usecmap bases, merging each base into the map that names it. CIDToUnicode
 * parses a table with one hex line per CID. Both cache failures too, so a missing resource is
 * looked for only once.
 */
#include "engine/fonts/kwPDFPredefinedCMaps.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace kw {

namespace {

std::mutex& CacheLock() {
  static std::mutex lock;
  return lock;
}

struct TCachedCMap {
  TkwPDFCharacterMappingRef Mapping;
  std::string Collection;
};

std::map<std::string, TCachedCMap>& CMapCache() {
  static std::map<std::string, TCachedCMap> cache;
  return cache;
}

bool ReadFile(const std::filesystem::path& APath, TkwBytes& AData) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(APath, ec)) return false;
  auto size = std::filesystem::file_size(APath, ec);
  // Files over kMaxFileSize are rejected before any read. A short read shrinks AData to the bytes
  // actually read, through gcount.
  if (ec || size > static_cast<uintmax_t>(TkwPDFPredefinedCMaps::kMaxFileSize)) return false;
  std::ifstream in(APath, std::ios::binary);
  if (!in) return false;
  AData.resize(static_cast<size_t>(size));
  in.read(reinterpret_cast<char*>(AData.data()), static_cast<std::streamsize>(size));
  AData.resize(static_cast<size_t>(in.gcount()));
  return true;
}

std::vector<std::string> Directories(const char* AEnvironment, const char* ASystem) {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv(AEnvironment); env && *env) dirs.emplace_back(env);
  dirs.emplace_back(ASystem);
  return dirs;
}

}  // namespace

bool TkwPDFPredefinedCMaps::IsSafeName(const std::string& AName) {
  // Only letters, digits, '-', '_' and '.' pass, with no leading dot and no "..". A name therefore
  // has no separators and names one entry inside a searched folder.
  if (AName.empty() || AName.size() > 127 || AName.find("..") != std::string::npos || AName[0] == '.') return false;
  for (char c : AName)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.')) return false;
  return true;
}

std::vector<std::string> TkwPDFPredefinedCMaps::CMapDirectories() {
  return Directories("PAGELARK_CMAP_DIR", "/usr/share/poppler/cMap");
}

std::vector<std::string> TkwPDFPredefinedCMaps::CIDToUnicodeDirectories() {
  return Directories("PAGELARK_CID_TO_UNICODE_DIR", "/usr/share/poppler/cidToUnicode");
}

TkwPDFCharacterMappingRef TkwPDFPredefinedCMaps::Load(const std::string& AName, std::string* ACollection) {
  std::lock_guard lock(CacheLock());
  return LoadLocked(AName, ACollection, 0);
}

TkwPDFCharacterMappingRef TkwPDFPredefinedCMaps::LoadLocked(const std::string& AName, std::string* ACollection,
                                                            int ADepth) {
  if (!IsSafeName(AName) || ADepth > kMaxUseCMapDepth) return nullptr;
  auto& cache = CMapCache();
  // Entries are never removed. A failed load stays cached with a null Mapping, and later calls
  // return nullptr without searching again.
  if (auto it = cache.find(AName); it != cache.end()) {
    if (ACollection) *ACollection = it->second.Collection;
    return it->second.Mapping;
  }
  // Mark the name as in progress so that a usecmap cycle ends here.
  cache[AName] = {};
  TCachedCMap entry;
  for (const std::string& dir : CMapDirectories()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    // Each folder is tried directly, then one level of subfolders in
    // std::filesystem::directory_iterator order, which is unspecified. The first file that parses
    // wins.
    std::vector<std::filesystem::path> candidates{std::filesystem::path(dir) / AName};
    for (const auto& sub : std::filesystem::directory_iterator(dir, ec))
      if (sub.is_directory(ec)) candidates.push_back(sub.path() / AName);
    for (const auto& path : candidates) {
      TkwBytes data;
      if (!ReadFile(path, data)) continue;
      entry.Mapping = TkwPDFCharacterMapping::Create(data);
      if (!entry.Mapping) continue;
      entry.Mapping->SetData({});  // the bytes are not needed again
      // Example: dir/Adobe-Japan1/UniJIS-UCS2-H gives collection "Adobe-Japan1", and a file lying
      // directly in dir gives an empty one.
      entry.Collection = path.parent_path() == std::filesystem::path(dir) ? "" : path.parent_path().filename().string();
      break;
    }
    if (entry.Mapping) break;
  }
  if (entry.Mapping && !entry.Mapping->UseCMap().empty()) {
    std::string baseCollection;
    if (TkwPDFCharacterMappingRef base = LoadLocked(entry.Mapping->UseCMap(), &baseCollection, ADepth + 1)) {
      entry.Mapping->Merge(*base);
      // A base found in a collection folder lends its collection to a map that was found directly
      // in a search folder.
      if (entry.Collection.empty()) entry.Collection = baseCollection;
    }
  }
  cache[AName] = entry;
  if (ACollection) *ACollection = entry.Collection;
  return entry.Mapping;
}

const std::vector<char16_t>& TkwPDFPredefinedCMaps::CIDToUnicode(const std::string& ACollection) {
  static std::map<std::string, std::vector<char16_t>> cache;
  static const std::vector<char16_t> empty;
  std::lock_guard lock(CacheLock());
  if (!IsSafeName(ACollection)) return empty;
  if (auto it = cache.find(ACollection); it != cache.end()) return it->second;
  // The entry is created before reading, so an absent or empty table is cached as empty. The
  // returned reference stays valid because std::map nodes never move and nothing is erased.
  std::vector<char16_t>& table = cache[ACollection];
  for (const std::string& dir : CIDToUnicodeDirectories()) {
    TkwBytes data;
    if (!ReadFile(std::filesystem::path(dir) / ACollection, data)) continue;
    uint32_t value = 0;
    int digits = 0;
    // Each line adds one entry, indexed by line number, made from its hex digits; other characters
    // are ignored. A line without digits, or with a value above 0xFFFF, gives 0. The pass at i ==
    // size acts as a final newline, so a file ending in one gets an extra 0. At most 0x10000
    // entries are kept.
    for (size_t i = 0; i <= data.size() && table.size() < 0x10000; ++i) {
      int c = i < data.size() ? data[i] : '\n';
      int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (d >= 0) {
        value = (value << 4 | static_cast<uint32_t>(d)) & 0xFFFFFF;
        ++digits;
      } else if (c == '\n') {
        table.push_back(digits && value <= 0xFFFF ? static_cast<char16_t>(value) : u'\0');
        value = 0;
        digits = 0;
      }
    }
    // The next folder is tried only when this one gave no entries.
    if (!table.empty()) break;
  }
  return table;
}

}  // namespace kw
