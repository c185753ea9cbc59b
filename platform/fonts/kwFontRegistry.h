#pragma once
// The process-wide private font registry: font programs handed over in memory
// (TrueType, OpenType with TrueType or CFF outlines, bare CFF, Type 1) under
// a face name of the caller's choosing, usable by that name in this process
// only. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw::platform {

// A registration; 0 is never a valid handle.
using FontHandle = uint64_t;

struct RegisteredFontInfo {
  FontHandle Handle = 0;
  std::string FaceName;    // the name it was registered under
  std::string FamilyName;  // the family name inside the program (may be empty)
  std::string FormatName;  // FreeType's name of the format: "TrueType", "CFF", "Type 1", ...
  int GlyphCount = 0;
};

class FontRegistry {
public:
  // Registers a font program from memory under AFaceName (compared without
  // regard to ASCII case). Returns 0, registering nothing, when the data are
  // empty or FreeType refuses them; the caller then substitutes. A later
  // registration under the same name hides an earlier one until it is removed.
  static FontHandle RegisterFromMemory(std::string_view AFaceName, std::vector<uint8_t> AData);
  static FontHandle RegisterFromMemory(std::string_view AFaceName, const uint8_t* AData, size_t ASize);
  // Registers a Type 1 font from a PFB file (the outlines) and its PFM file
  // (the metrics, which name the face). AFaceName overrides the PFM's face
  // name when not empty. Returns 0 when a file cannot be read or is refused.
  static FontHandle RegisterType1Files(const std::string& APfmPath, const std::string& APfbPath,
                                       std::string_view AFaceName = {});
  // Ends a registration; false when the handle is unknown.
  static bool Unregister(FontHandle AHandle);

  static std::optional<RegisteredFontInfo> Lookup(std::string_view AFaceName);
  static bool IsRegistered(std::string_view AFaceName) { return Lookup(AFaceName).has_value(); }
  static size_t Count();
};

// Reads the face name that a PFM file declares; empty when it has none.
std::string ReadPfmFaceName(const std::vector<uint8_t>& APfmData);

}  // namespace kw::platform
