/*
 * Keeps the process-wide registry of private font programs and does FreeType inspection on a
 * single FreeType library guarded by one mutex. Registration inspects the data, gives it a fresh
 * face id that also serves as its handle, and files it both by handle and by ASCII-lowercased
 * name, with the newest handle last, which is the one a lookup by name returns. Unregistering
 * removes both entries and bumps GFontGeneration. Each glyph or advance lookup opens a temporary
 * FreeType face over the stored bytes and closes it before returning.
 */
#include "platform/fonts/kwFontRegistry.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_FONT_FORMATS_H
#include FT_ADVANCES_H

#include "platform/fonts/kwFontPrivate.h"

namespace kw::platform {

// Starts at 1, so it differs from the generation 0 that a new per-thread raw font cache holds, and
// the cache starts out empty.
std::atomic<uint64_t> GFontGeneration{1};

namespace {

// Guards every use of the inspection library and of the faces opened on it.
std::mutex GFreeTypeMutex;

std::string FoldCase(std::string_view AName) {
  std::string key(AName);
  // Only ASCII letters are folded, through unsigned char so that bytes above 127 are passed to
  // tolower safely.
  std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return key;
}

struct Registry {
  std::mutex Mutex;
  // Registrations by handle; by folded name the handles, latest last.
  std::map<FontHandle, std::shared_ptr<const FaceData>> ByHandle;
  // One name can have several handles; the last one added hides the others until it is removed.
  std::map<std::string, std::vector<FontHandle>> ByName;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: fonts may outlive static destruction
  return *registry;
}

std::vector<uint8_t> ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  // A file that cannot be opened gives empty data, which the registration then refuses.
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

uint64_t NewFaceId() {
  // Ids start at 1 and only go up, so no face has id 0 and 0 is never a valid handle.
  static std::atomic<uint64_t> next{1};
  return next++;
}

namespace {

// The registry's own FreeType library; used under GFreeTypeMutex only.
FT_Library InspectionLibrary() {
  static FT_Library library = [] {
    FT_Library lib = nullptr;
    // A failed initialisation leaves a null library, and every caller then returns its empty or
    // false result.
    if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
    return lib;
  }();
  return library;
}

}  // namespace

std::vector<uint16_t> LookUpGlyphs(const FaceData& AFace, const std::vector<std::string>& ANames,
                                   const std::vector<char32_t>& AChars) {
  std::lock_guard lock(GFreeTypeMutex);
  FT_Library library = InspectionLibrary();
  FT_Face face = nullptr;
  if (!library || AFace.Data.isEmpty() ||
      FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(AFace.Data.constData()),
                         FT_Long(AFace.Data.size()), 0, &face) != 0)
    return {};
  bool names = FT_HAS_GLYPH_NAMES(face);
  bool unicode = FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
  // One entry for each index of the longer input; an index beyond the end of either input just
  // skips that source.
  std::vector<uint16_t> out(std::max(ANames.size(), AChars.size()), 0);
  for (size_t i = 0; i < out.size(); ++i) {
    FT_UInt glyph = 0;
    // Empty names and ".notdef" never match by name, so those indices fall back to the character.
    if (names && i < ANames.size() && !ANames[i].empty() && ANames[i] != ".notdef")
      glyph = FT_Get_Name_Index(face, ANames[i].c_str());
    if (glyph == 0 && unicode && i < AChars.size() && AChars[i] != 0) glyph = FT_Get_Char_Index(face, AChars[i]);
    // Glyph indices that do not fit in 16 bits become 0.
    out[i] = glyph <= 0xFFFF ? uint16_t(glyph) : 0;
  }
  FT_Done_Face(face);
  return out;
}

std::vector<double> LookUpAdvances(const FaceData& AFace, const std::vector<uint16_t>& AGlyphs) {
  std::lock_guard lock(GFreeTypeMutex);
  FT_Library library = InspectionLibrary();
  FT_Face face = nullptr;
  if (!library || AFace.Data.isEmpty() ||
      FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(AFace.Data.constData()),
                         FT_Long(AFace.Data.size()), 0, &face) != 0)
    return {};
  std::vector<double> out(AGlyphs.size(), 0);
  // FT_LOAD_NO_SCALE gives advances in font units, so they are divided by units per em: 1024 units
  // at 2048 per em give 0.5 em. Without a value, 1000 is used.
  double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : 1000;
  for (size_t i = 0; i < AGlyphs.size(); ++i) {
    FT_Fixed advance = 0;
    // Glyph 0 and indices beyond the face's glyph count keep an advance of 0.
    if (AGlyphs[i] != 0 && FT_Long(AGlyphs[i]) < face->num_glyphs &&
        FT_Get_Advance(face, AGlyphs[i], FT_LOAD_NO_SCALE, &advance) == 0)
      out[i] = double(advance) / unitsPerEm;
  }
  FT_Done_Face(face);
  return out;
}

// Only the first face in the data (index 0) is examined.
bool InspectFaceData(FaceData& AFace) {
  if (AFace.Data.isEmpty()) return false;
  std::lock_guard lock(GFreeTypeMutex);
  FT_Library library = InspectionLibrary();
  if (!library) return false;
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(AFace.Data.constData()),
                         FT_Long(AFace.Data.size()), 0, &face) != 0)
    return false;
  // Programs without glyphs and bitmap-only programs are refused.
  bool usable = face->num_glyphs > 0 && (face->face_flags & FT_FACE_FLAG_SCALABLE);
  if (usable) {
    AFace.FamilyName = face->family_name ? face->family_name : "";
    const char* format = FT_Get_Font_Format(face);
    AFace.FormatName = format ? format : "";
    AFace.GlyphCount = int(face->num_glyphs);
    AFace.Italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    // FreeType gives only a bold flag, so the weight is either 700 or 400.
    AFace.Weight = (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  }
  FT_Done_Face(face);
  return usable;
}

std::shared_ptr<const FaceData> FindRegisteredFace(std::string_view AFaceName) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.Mutex);
  auto it = r.ByName.find(FoldCase(AFaceName));
  if (it == r.ByName.end() || it->second.empty()) return nullptr;
  // The newest registration under the folded name.
  return r.ByHandle.at(it->second.back());
}

FontHandle FontRegistry::RegisterFromMemory(std::string_view AFaceName, std::vector<uint8_t> AData) {
  return RegisterFromMemory(AFaceName, AData.data(), AData.size());
}

FontHandle FontRegistry::RegisterFromMemory(std::string_view AFaceName, const uint8_t* AData, size_t ASize) {
  // The size limit keeps the length within range of the QByteArray and of FreeType's FT_Long.
  if (AFaceName.empty() || !AData || ASize == 0 || ASize > size_t(INT32_MAX)) return 0;
  auto face = std::make_shared<FaceData>();
  face->Data = QByteArray(reinterpret_cast<const char*>(AData), qsizetype(ASize));
  face->FaceName = std::string(AFaceName);
  if (!InspectFaceData(*face)) return 0;
  face->Id = NewFaceId();
  Registry& r = TheRegistry();
  std::lock_guard lock(r.Mutex);
  // The handle is the face id, which is unique and never 0.
  FontHandle handle = face->Id;
  r.ByHandle.emplace(handle, std::move(face));
  r.ByName[FoldCase(AFaceName)].push_back(handle);
  return handle;
}

std::string ReadPfmFaceName(const std::vector<uint8_t>& APfmData) {
  if (APfmData.size() < 109) return {};
  // Bytes 105 to 108 hold a little-endian offset to the NUL-terminated name, so data shorter than
  // 109 bytes give no name.
  uint32_t offset = uint32_t(APfmData[105]) | uint32_t(APfmData[106]) << 8 | uint32_t(APfmData[107]) << 16 |
                    uint32_t(APfmData[108]) << 24;
  std::string name;
  // An offset past the end gives an empty name; a name without a NUL ends at the end of the data.
  for (size_t i = offset; i < APfmData.size() && APfmData[i] != 0; ++i) name.push_back(char(APfmData[i]));
  return name;
}

FontHandle FontRegistry::RegisterType1Files(const std::string& APfmPath, const std::string& APfbPath,
                                            std::string_view AFaceName) {
  std::string faceName(AFaceName);
  // The PFM file is read only when the caller gives no face name.
  if (faceName.empty()) faceName = ReadPfmFaceName(ReadFile(APfmPath));
  if (faceName.empty()) return 0;
  std::vector<uint8_t> pfb = ReadFile(APfbPath);
  return RegisterFromMemory(faceName, pfb.data(), pfb.size());
}

bool FontRegistry::Unregister(FontHandle AHandle) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.Mutex);
  auto it = r.ByHandle.find(AHandle);
  if (it == r.ByHandle.end()) return false;
  // The name list is found through the stored face name, folded the same way as when it was
  // registered.
  auto names = r.ByName.find(FoldCase(it->second->FaceName));
  if (names != r.ByName.end()) {
    std::erase(names->second, AHandle);
    // An empty list is erased, so a name that has no registrations left is not found by a lookup.
    if (names->second.empty()) r.ByName.erase(names);
  }
  r.ByHandle.erase(it);
  // Per-thread raw font caches see the new generation and drop all their fonts.
  ++GFontGeneration;
  return true;
}

std::optional<RegisteredFontInfo> FontRegistry::Lookup(std::string_view AFaceName) {
  auto face = FindRegisteredFace(AFaceName);
  if (!face) return std::nullopt;
  return RegisteredFontInfo{face->Id, face->FaceName, face->FamilyName, face->FormatName, face->GlyphCount};
}

size_t FontRegistry::Count() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.Mutex);
  return r.ByHandle.size();
}

}  // namespace kw::platform
