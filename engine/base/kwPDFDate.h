#pragma once
// PDF dates ("D:YYYYMMDDHHmmSSOHH'mm'") and the engine's date values: days
// since 30 December 1899 with the time as the fraction; kwInvalidDate when missing.
#include <string>
#include <string_view>

namespace kw {

using TkwDateTime = double;
inline constexpr double kwInvalidDate = -700000;

class TkwPDFDate {
public:
  static TkwDateTime ParseDate(std::string_view AValue);
  static bool TryEncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond,
                                TkwDateTime& AResult);
  static void DecodeDateTime(TkwDateTime AValue, int& AYear, int& AMonth, int& ADay, int& AHour, int& AMinute,
                             int& ASecond);
  // A universal time as a PDF date in local time with its offset.
  static std::string ConvertDateToStr(TkwDateTime AUniversal);
  static std::string ConvertDateToStr(TkwDateTime AUniversal, int AOffsetMinutes);
};

}  // namespace kw
