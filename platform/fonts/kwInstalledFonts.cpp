/*
 * Queries fontconfig for installed scalable families and for the best face for a family, weight
 * and slant, and reads a face's bytes from disk. When the file is a collection, it cuts that
 * single face out of it. Every fontconfig call runs under one mutex after a one-time
 * initialisation. ReadFaceData takes a Match result and hands its file and index to
 * ExtractCollectionFace.
 */
#include "platform/fonts/kwInstalledFonts.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>

#include <fontconfig/fontconfig.h>

namespace kw::platform {

namespace {

// Serialises every fontconfig call made here, including the lazy FcInit.
std::mutex GFontconfigMutex;

bool InitFontconfig() {
  // Initialised once, so a failed FcInit stays failed for the process, and each public call then
  // returns empty.
  static bool ok = FcInit() == FcTrue;
  return ok;
}

// ASCII case-insensitive equality; strings of different length never match.
bool SameName(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}

// Big-endian reads and writes with no bounds check; callers must first check that the bytes exist.
uint32_t ReadU32(const std::vector<uint8_t>& D, size_t AOffset) {
  return uint32_t(D[AOffset]) << 24 | uint32_t(D[AOffset + 1]) << 16 | uint32_t(D[AOffset + 2]) << 8 | D[AOffset + 3];
}
uint16_t ReadU16(const std::vector<uint8_t>& D, size_t AOffset) { return uint16_t(D[AOffset] << 8 | D[AOffset + 1]); }
void WriteU32(std::vector<uint8_t>& D, size_t AOffset, uint32_t V) {
  D[AOffset] = uint8_t(V >> 24);
  D[AOffset + 1] = uint8_t(V >> 16);
  D[AOffset + 2] = uint8_t(V >> 8);
  D[AOffset + 3] = uint8_t(V);
}

}  // namespace

std::vector<std::string> InstalledFonts::Families() {
  std::lock_guard lock(GFontconfigMutex);
  std::set<std::string> names;
  if (!InitFontconfig()) return {};
  FcPattern* pattern = FcPatternBuild(nullptr, FC_SCALABLE, FcTypeBool, FcTrue, nullptr);
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcChar8* family = nullptr;
      // A font may carry several family names, localized ones among them; index n walks them until
      // fontconfig stops matching.
      for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &family) == FcResultMatch; ++n)
        names.insert(reinterpret_cast<const char*>(family));
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return std::vector<std::string>(names.begin(), names.end());
}

bool InstalledFonts::HasFamily(std::string_view AFamily) {
  auto families = Families();
  return std::any_of(families.begin(), families.end(), [&](const std::string& f) { return SameName(f, AFamily); });
}

std::optional<InstalledFace> InstalledFonts::Match(std::string_view AFamily, int AWeight, bool AItalic) {
  std::lock_guard lock(GFontconfigMutex);
  if (!InitFontconfig()) return std::nullopt;
  std::string family(AFamily);
  FcPattern* pattern = FcPatternCreate();
  // An empty family is left out, so fontconfig picks its default family.
  if (!family.empty()) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Out-of-range weights are clamped to 1..1000 before conversion to fontconfig's weight scale.
  FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(AWeight, 1, 1000)));
  FcPatternAddInteger(pattern, FC_SLANT, AItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Config and default substitution must run before FcFontMatch, or aliases and defaults are not
  // applied to the request.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return std::nullopt;
  InstalledFace face;
  FcChar8* text = nullptr;
  if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch) face.FilePath = reinterpret_cast<const char*>(text);
  if (FcPatternGetString(match, FC_STYLE, 0, &text) == FcResultMatch) face.Style = reinterpret_cast<const char*>(text);
  for (int n = 0; FcPatternGetString(match, FC_FAMILY, n, &text) == FcResultMatch; ++n) {
    if (n == 0) face.Family = reinterpret_cast<const char*>(text);
    // FamilyMatched is set when any of the match's family names equals the request, ignoring ASCII
    // case.
    if (SameName(reinterpret_cast<const char*>(text), family)) face.FamilyMatched = true;
  }
  int value = 0;
  // Only the low 16 bits are kept as the face index within the file.
  if (FcPatternGetInteger(match, FC_INDEX, 0, &value) == FcResultMatch) face.Index = value & 0xFFFF;
  if (FcPatternGetInteger(match, FC_WEIGHT, 0, &value) == FcResultMatch) face.Weight = FcWeightToOpenType(value);
  if (FcPatternGetInteger(match, FC_SLANT, 0, &value) == FcResultMatch) face.Italic = value != FC_SLANT_ROMAN;
  FcPatternDestroy(match);
  // A match without a file path counts as no match, since ReadFaceData needs one.
  if (face.FilePath.empty()) return std::nullopt;
  return face;
}

std::vector<uint8_t> InstalledFonts::ReadFaceData(const InstalledFace& AFace) {
  std::ifstream in(AFace.FilePath, std::ios::binary);
  if (!in) return {};
  std::vector<uint8_t> data(std::istreambuf_iterator<char>(in), {});
  return ExtractCollectionFace(data, AFace.Index);
}

std::vector<uint8_t> ExtractCollectionFace(const std::vector<uint8_t>& AData, int AIndex) {
  // Data shorter than a collection header or without the collection tag are returned as they are.
  if (AData.size() < 12 || ReadU32(AData, 0) != 0x74746366u /* 'ttcf' */) return AData;
  uint32_t count = ReadU32(AData, 8);
  // Collection header: face count at offset 8, then one 32-bit offset table position per face from
  // offset 12.
  if (AIndex < 0 || uint32_t(AIndex) >= count || 12 + 4 * size_t(count) > AData.size()) return {};
  size_t table = ReadU32(AData, 12 + 4 * size_t(AIndex));
  if (table + 12 > AData.size()) return {};
  uint16_t numTables = ReadU16(AData, table + 4);
  if (table + 12 + 16 * size_t(numTables) > AData.size()) return {};
  // Copies the face's 12-byte offset table and its 16-byte table records; for example, 10 tables
  // give a 172-byte directory.
  std::vector<uint8_t> out(AData.begin() + long(table), AData.begin() + long(table + 12 + 16 * size_t(numTables)));
  for (uint16_t i = 0; i < numTables; ++i) {
    size_t record = 12 + 16 * size_t(i);
    uint32_t offset = ReadU32(out, record + 8);
    uint32_t length = ReadU32(out, record + 12);
    if (size_t(offset) + length > AData.size()) return {};
    while (out.size() % 4) out.push_back(0);
    // Each table is appended at a 4-byte boundary, and its record's offset is rewritten to that
    // position in the new buffer; lengths and checksums are kept.
    WriteU32(out, record + 8, uint32_t(out.size()));
    out.insert(out.end(), AData.begin() + offset, AData.begin() + offset + length);
  }
  while (out.size() % 4) out.push_back(0);
  return out;
}

}  // namespace kw::platform
