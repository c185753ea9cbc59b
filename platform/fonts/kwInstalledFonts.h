#pragma once
// The fonts installed on the system, through fontconfig: family enumeration,
// matching a family with a weight and slant, and the program data of a face.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw::platform {

struct InstalledFace {
  std::string Family;     // the face's first family name
  std::string Style;      // e.g. "Bold Italic"
  std::string FilePath;
  int Index = 0;          // the face's index inside a collection file
  int Weight = 400;       // 100..900, as in CSS and OpenType
  bool Italic = false;    // italic or oblique
  bool FamilyMatched = false;  // the requested family is one of the face's family names
};

class InstalledFonts {
public:
  // Every installed family name (scalable fonts; localized names included), sorted, unique.
  static std::vector<std::string> Families();
  static bool HasFamily(std::string_view AFamily);
  // fontconfig's best scalable face for a family, weight (100..900) and slant;
  // a fallback family when the family is not installed (FamilyMatched false).
  static std::optional<InstalledFace> Match(std::string_view AFamily, int AWeight = 400, bool AItalic = false);
  // The program of a face: the whole file, or for a face inside a collection
  // (.ttc/.otc) a standalone font made of that face's tables. Empty on failure.
  static std::vector<uint8_t> ReadFaceData(const InstalledFace& AFace);
};

// The face AIndex of a TrueType/OpenType collection as a standalone font;
// data that are not a collection are returned unchanged; empty when malformed.
std::vector<uint8_t> ExtractCollectionFace(const std::vector<uint8_t>& AData, int AIndex);

}  // namespace kw::platform
