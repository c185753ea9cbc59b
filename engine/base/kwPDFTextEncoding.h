#pragma once
// Text strings of PDF files to Unicode and back: UTF-16BE with its byte-order
// mark, PDFDocEncoding, Windows-1252 and UTF-8.
#include <cstdint>
#include <string>
#include <string_view>

namespace kw {

class TkwPDFTextEncoding {
public:
  // UTF-16BE after FE FF, else Windows-1252.
  static std::u16string ConvertToStr(std::string_view AData);
  // UTF-16BE after FE FF, else PDFDocEncoding.
  static std::u16string ConvertToText(std::string_view AData);
  static std::u16string DecodePDFDocEncoding(std::string_view AData);
  static std::u16string DecodeWindows1252(std::string_view AData);
  // Windows-1252 bytes of the text; characters it lacks become '?'.
  static std::string EncodeWindows1252(std::u16string_view AText);
  static std::u16string DecodeUTF16BE(std::string_view AData);
  static std::string EncodeUTF16BE(std::u16string_view AText);
  static std::string ToUTF8(std::u16string_view AText);
  // Invalid sequences decode as U+FFFD.
  static std::u16string FromUTF8(std::string_view AText);
  static bool IsUnicodeString(std::u16string_view AValue);
  static bool IsUnicode(std::string_view AData) {
    return AData.size() >= 2 && uint8_t(AData[0]) == 0xFE && uint8_t(AData[1]) == 0xFF;
  }
};

}  // namespace kw
