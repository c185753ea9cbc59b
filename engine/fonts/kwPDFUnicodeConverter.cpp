#include "engine/fonts/kwPDFUnicodeConverter.h"

#include <algorithm>
#include <cstring>

#include "engine/fonts/kwPDFFontEncoding.h"
#include "engine/fonts/kwPDFFontTables.h"

namespace kw {

namespace {

const char16_t* LookUp(std::span<const TkwGlyphNameEntry> AList, std::string_view AName) {
  auto it = std::lower_bound(AList.begin(), AList.end(), AName, [](const TkwGlyphNameEntry& AEntry, std::string_view K) {
    return std::string_view(AEntry.Name) < K;
  });
  return it != AList.end() && std::string_view(it->Name) == AName ? it->Text : nullptr;
}

bool ParseHex(std::string_view ADigits, uint32_t& AValue) {
  if (ADigits.empty()) return false;
  AValue = 0;
  for (char c : ADigits) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    AValue = AValue << 4 | static_cast<uint32_t>(d);
  }
  return true;
}

bool StartsWithNoCase(std::string_view S, std::string_view APrefix) {
  if (S.size() < APrefix.size()) return false;
  for (size_t i = 0; i < APrefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(S[i])) != APrefix[i]) return false;
  return true;
}

void AppendCodePoint(std::u16string& AText, uint32_t ACodePoint) {
  if (ACodePoint > 0xFFFF) {
    ACodePoint -= 0x10000;
    AText.push_back(static_cast<char16_t>(0xD800 + (ACodePoint >> 10)));
    AText.push_back(static_cast<char16_t>(0xDC00 + (ACodePoint & 0x3FF)));
  } else {
    AText.push_back(static_cast<char16_t>(ACodePoint));
  }
}

}  // namespace

bool TkwPDFUnicodeConverter::TryGetGlyphCode(std::string_view AGlyphName, char16_t& AGlyphCode) {
  AGlyphCode = 0;
  const char16_t* text = LookUp(kwAdobeGlyphList(), AGlyphName);
  if (!text) text = LookUp(kwZapfDingbatsGlyphList(), AGlyphName);
  if (text) {
    AGlyphCode = text[0];
    return true;
  }
  uint32_t value = 0;
  if (AGlyphName.size() == 7 && AGlyphName.substr(0, 3) == "uni" && ParseHex(AGlyphName.substr(3), value)) {
    AGlyphCode = static_cast<char16_t>(value);
    return true;
  }
  if (AGlyphName.size() == 5 && (AGlyphName[0] == 'u' || AGlyphName[0] == 'U') && ParseHex(AGlyphName.substr(1), value)) {
    AGlyphCode = static_cast<char16_t>(value);
    return true;
  }
  return false;
}

char16_t TkwPDFUnicodeConverter::GetGlyphCode(const TkwPDFSimpleFontEncoding& AEncoding, int32_t ACode) {
  std::string name = AEncoding.GetGlyphName(ACode);
  const char16_t* text = LookUp(kwAdobeGlyphList(), name);
  if (!text) text = LookUp(kwZapfDingbatsGlyphList(), name);
  if (text) return text[0];
  uint32_t value = 0;
  if (name.size() == 7 && StartsWithNoCase(name, "uni") && ParseHex(std::string_view(name).substr(3), value))
    return static_cast<char16_t>(value);
  if (name.size() == 5 && StartsWithNoCase(name, "u") && ParseHex(std::string_view(name).substr(1), value))
    return static_cast<char16_t>(value);
  return static_cast<char16_t>(ACode & 0xFF);
}

std::u16string TkwPDFUnicodeConverter::GlyphNameToText(std::string_view AGlyphName) {
  // A suffix after a period names a variant of the same character.
  std::string_view name = AGlyphName.substr(0, AGlyphName.find('.'));
  if (name.empty()) return {};
  if (const char16_t* text = LookUp(kwAdobeGlyphList(), name)) return text;
  if (const char16_t* text = LookUp(kwZapfDingbatsGlyphList(), name)) return text;
  uint32_t value = 0;
  std::u16string out;
  // A ligature's name joins its components' names with underscores ("f_f_i").
  if (size_t underscore = name.find('_'); underscore != std::string_view::npos && underscore > 0) {
    for (size_t start = 0; start <= name.size();) {
      size_t end = std::min(name.find('_', start), name.size());
      std::u16string part = end > start ? GlyphNameToText(name.substr(start, end - start)) : std::u16string();
      if (part.empty()) return {};
      out += part;
      start = end + 1;
    }
    return out;
  }
  if (name.size() >= 7 && (name.size() - 3) % 4 == 0 && name.substr(0, 3) == "uni") {
    for (size_t i = 3; i < name.size(); i += 4) {
      if (!ParseHex(name.substr(i, 4), value) || (value >= 0xD800 && value <= 0xDFFF)) return {};
      out.push_back(static_cast<char16_t>(value));
    }
    return out;
  }
  if (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && ParseHex(name.substr(1), value) &&
      value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
    AppendCodePoint(out, value);
    return out;
  }
  return {};
}

}  // namespace kw
