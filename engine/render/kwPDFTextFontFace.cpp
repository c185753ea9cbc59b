#include "engine/render/kwPDFTextFontFace.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

#include "engine/fonts/kwPDFCustomFont.h"
#include "platform/fonts/kwInstalledFonts.h"

namespace kw {
namespace {

bool Contains(const std::string& AText, const char* APart) {
  std::string a = AText, b = APart;
  std::transform(a.begin(), a.end(), a.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::transform(b.begin(), b.end(), b.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return a.find(b) != std::string::npos;
}

}  // namespace

TkwPDFTextFontFace kwResolveFontFace(const TkwPDFCustomFont& AFont) {
  std::string name = AFont.Name().empty() ? AFont.BaseFont() : AFont.Name();
  uint32_t flags = AFont.FontDescriptor() ? AFont.FontDescriptor()->Flags() : 0;
  bool bold = Contains(name, "bold") || Contains(name, "black") || Contains(name, "heavy") ||
              Contains(name, "semibold") || AFont.Weight() >= 600;
  bool italic = Contains(name, "italic") || Contains(name, "oblique") || AFont.Italic();
  // The family part of names like "Arial,Bold" or "Times-Roman".
  std::string family = name.substr(0, name.find_first_of(",-"));
  const char* standard = nullptr;
  if (Contains(name, "courier") || Contains(name, "mono") || (flags & TkwPDFCustomFontDescriptor::kFixedPitch))
    standard = "Nimbus Mono PS";
  else if (Contains(name, "symbol"))
    standard = "Standard Symbols PS";
  else if (Contains(name, "dingbats"))
    standard = "D050000L";
  else if (Contains(name, "times") || Contains(name, "roman") || Contains(name, "serif") ||
           (flags & TkwPDFCustomFontDescriptor::kSerif))
    standard = Contains(name, "sans") ? "Nimbus Sans" : "Nimbus Roman";
  else if (Contains(name, "cjk") || Contains(name, "song") || Contains(name, "ming") || Contains(name, "kai") ||
           Contains(name, "hei") || Contains(name, "gothic") || Contains(name, "mincho"))
    standard = "Noto Sans CJK SC";
  static std::mutex familyLock;
  static std::map<std::string, bool> installed;
  bool hasFamily = false;
  if (!family.empty()) {
    std::lock_guard guard(familyLock);
    auto known = installed.find(family);
    if (known == installed.end()) known = installed.emplace(family, platform::InstalledFonts::HasFamily(family)).first;
    hasFamily = known->second;
  }
  std::string chosen = hasFamily ? family
                       : standard                                                   ? standard
                                                                                    : "Nimbus Sans";
  // Installed fonts are looked up once per family and style in the process.
  static std::mutex lock;
  static std::map<std::string, platform::Font> found;
  std::string key = family + '\n' + chosen + (bold ? "\nb" : "\n") + (italic ? "i" : "");
  TkwPDFTextFontFace face;
  std::lock_guard guard(lock);
  auto it = found.find(key);
  if (it == found.end()) it = found.emplace(key, platform::Font::Create(chosen, bold ? 700 : 400, italic)).first;
  face.Font = it->second;
  face.UseGlyphIndices = false;
  return face;
}

}  // namespace kw
