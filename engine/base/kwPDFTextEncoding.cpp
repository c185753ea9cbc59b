/*
 * Converts PDF string bytes to UTF-16 text and back. ConvertToStr and ConvertToText check for the
 * FE FF mark: if it is present they decode the rest as UTF-16BE, otherwise they use the
 * Windows-1252 or PDFDocEncoding decoder. Those decoders map one byte to one unit, with tables for
 * the ranges that differ from their own code point. ToUTF8 and FromUTF8 translate between UTF-16
 * and UTF-8, joining and splitting surrogate pairs.
 */
#include "engine/base/kwPDFTextEncoding.h"

#include <cstdint>

namespace kw {
namespace {

// Windows-1252 code points for bytes 0x80..0x9F; the five undefined bytes map to themselves.
constexpr char16_t kWin1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// PDFDocEncoding for 0x18..0x1F and 0x80..0xA0 (ISO 32000-1 Annex D).
constexpr char16_t kPDFDoc18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char16_t kPDFDoc80[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x002D, 0x20AC};

// Picks one to four bytes by range and fills each continuation byte with six bits, so U+20AC gives
// E2 82 AC.
void AppendUTF8(std::string& AOut, char32_t C) {
  if (C < 0x80) {
    AOut += char(C);
  } else if (C < 0x800) {
    AOut += char(0xC0 | (C >> 6));
    AOut += char(0x80 | (C & 0x3F));
  } else if (C < 0x10000) {
    AOut += char(0xE0 | (C >> 12));
    AOut += char(0x80 | ((C >> 6) & 0x3F));
    AOut += char(0x80 | (C & 0x3F));
  } else {
    AOut += char(0xF0 | (C >> 18));
    AOut += char(0x80 | ((C >> 12) & 0x3F));
    AOut += char(0x80 | ((C >> 6) & 0x3F));
    AOut += char(0x80 | (C & 0x3F));
  }
}

}  // namespace

std::u16string TkwPDFTextEncoding::ConvertToStr(std::string_view AData) {
  // substr(2) drops the byte-order mark so it is not decoded as a character.
  if (IsUnicode(AData)) return DecodeUTF16BE(AData.substr(2));
  return DecodeWindows1252(AData);
}

// A trailing odd byte is ignored, and surrogate pairs pass through as two units.
std::u16string TkwPDFTextEncoding::DecodeUTF16BE(std::string_view AData) {
  std::u16string out;
  out.reserve(AData.size() / 2);
  for (size_t i = 0; i + 1 < AData.size(); i += 2)
    out += char16_t((uint8_t(AData[i]) << 8) | uint8_t(AData[i + 1]));
  return out;
}

// Writes the high byte, then the low byte, with no byte-order mark.
std::string TkwPDFTextEncoding::EncodeUTF16BE(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size() * 2);
  for (char16_t c : AText) {
    out += char(c >> 8);
    out += char(c & 0xFF);
  }
  return out;
}

std::u16string TkwPDFTextEncoding::DecodeWindows1252(std::string_view AData) {
  std::u16string out;
  out.reserve(AData.size());
  for (char ch : AData) {
    uint8_t b = uint8_t(ch);
    out += (b >= 0x80 && b < 0xA0) ? kWin1252High[b - 0x80] : char16_t(b);
  }
  return out;
}

std::string TkwPDFTextEncoding::EncodeWindows1252(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (char16_t c : AText) {
    // Code points that equal their byte outside 0x80..0x9F pass straight through. The rest are
    // searched in the table, where index i stands for byte 0x80+i.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += char(c);
      continue;
    }
    char found = '?';
    for (int i = 0; i < 32; ++i)
      if (kWin1252High[i] == c) found = char(0x80 + i);
    out += found;
  }
  return out;
}

// Bytes outside the special cases and the two tables keep their own value as the code point. The
// 33-entry table covers 0x80 through 0xA0 inclusive.
std::u16string TkwPDFTextEncoding::DecodePDFDocEncoding(std::string_view AData) {
  std::u16string out;
  out.reserve(AData.size());
  for (char ch : AData) {
    uint8_t b = uint8_t(ch);
    if (b == 0x16)
      out += char16_t(0x17);
    else if (b >= 0x18 && b <= 0x1F)
      out += kPDFDoc18[b - 0x18];
    else if (b == 0x7F || b == 0xAD)
      out += u'-';
    else if (b >= 0x80 && b <= 0xA0)
      out += kPDFDoc80[b - 0x80];
    else
      out += char16_t(b);
  }
  return out;
}

std::u16string TkwPDFTextEncoding::ConvertToText(std::string_view AData) {
  if (IsUnicode(AData)) return DecodeUTF16BE(AData.substr(2));
  return DecodePDFDocEncoding(AData);
}

std::string TkwPDFTextEncoding::ToUTF8(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    // A high surrogate followed by a low one joins into one code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      // A surrogate without its partner is written as U+FFFD.
      c = 0xFFFD;
    }
    AppendUTF8(out, c);
  }
  return out;
}

std::u16string TkwPDFTextEncoding::FromUTF8(std::string_view AText) {
  std::u16string out;
  out.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    uint8_t b = uint8_t(AText[i]);
    // The lead byte's top bits give the length: 110xxxxx means two, 1110xxxx three and 11110xxx
    // four. Continuation bytes and 0xF8 or above give 0, which marks the sequence invalid.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    // A sequence cut off by the end of the input is invalid.
    bool ok = len > 0 && i + len <= AText.size();
    for (int k = 1; ok && k < len; ++k) {
      uint8_t cb = uint8_t(AText[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (ok && (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) ok = false;
    if (!ok) {
      out += char16_t(0xFFFD);
      // Only one byte is skipped on error, so decoding resumes at the next byte, which may start a
      // valid sequence.
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += char16_t(0xD800 + (c >> 10));
      out += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      out += char16_t(c);
    }
    i += len;
  }
  return out;
}

// Returns true once any unit exceeds 126, so 0x7F counts too. Empty text gives false.
bool TkwPDFTextEncoding::IsUnicodeString(std::u16string_view AValue) {
  for (char16_t c : AValue)
    if (c > 126) return true;
  return false;
}

}  // namespace kw
