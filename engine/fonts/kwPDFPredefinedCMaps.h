#pragma once
// The predefined CJK CMaps (GBK-EUC-H, UniJIS-UCS2-H, ...) and the CID to
// Unicode tables of their character collections, read at run time from the
// system's CMap resources when they are installed. Parsed maps are kept
// for the life of the process.
#include <mutex>
#include <string>
#include <vector>

#include "engine/fonts/kwPDFCharacterMapping.h"

namespace kw {

class TkwPDFPredefinedCMaps {
public:
  // Nesting of "usecmap" deeper than this is not followed.
  static constexpr int kMaxUseCMapDepth = 8;
  // Resource files larger than this are not read.
  static constexpr int64_t kMaxFileSize = 16 << 20;

  // The folders searched: PAGELARK_CMAP_DIR when set, then the system's.
  static std::vector<std::string> CMapDirectories();
  static std::vector<std::string> CIDToUnicodeDirectories();

  // The CMap of that name with its usecmap bases merged in; nullptr when
  // the name is unsafe or no file holds it. ACollection receives the
  // character collection (e.g. "Adobe-Japan1") whose folder held it.
  static TkwPDFCharacterMappingRef Load(const std::string& AName, std::string* ACollection = nullptr);
  // Unicode of every CID of a collection (0 where none); empty when absent.
  static const std::vector<char16_t>& CIDToUnicode(const std::string& ACollection);

  // Names of resources are plain file names: letters, digits, '-', '_', '.'
  // and no "..".
  static bool IsSafeName(const std::string& AName);

private:
  static TkwPDFCharacterMappingRef LoadLocked(const std::string& AName, std::string* ACollection, int ADepth);
};

}  // namespace kw
