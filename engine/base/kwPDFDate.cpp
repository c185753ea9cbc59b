#include "engine/base/kwPDFDate.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/base/kwPDFCharacterClasses.h"

namespace kw {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int& AYear, int& AMonth, int& ADay) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  ADay = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  AMonth = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  AYear = static_cast<int>(y + (AMonth <= 2));
}

constexpr int64_t kDelphiEpochOffset = 25569;  // days from 1899-12-30 to 1970-01-01

}  // namespace

bool TkwPDFDate::TryEncodeDateTime(int Y, int M, int D, int H, int N, int S, TkwDateTime& AResult) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Y < 1 || Y > 9999 || M < 1 || M > 12 || H > 23 || N > 59 || S > 59 || H < 0 || N < 0 || S < 0) return false;
  bool leap = (Y % 4 == 0 && Y % 100 != 0) || Y % 400 == 0;
  int dim = kDays[M - 1] + (M == 2 && leap ? 1 : 0);
  if (D < 1 || D > dim) return false;
  AResult = static_cast<double>(DaysFromCivil(Y, static_cast<unsigned>(M), static_cast<unsigned>(D)) +
                                kDelphiEpochOffset) +
            (H * 3600 + N * 60 + S) / 86400.0;
  return true;
}

void TkwPDFDate::DecodeDateTime(TkwDateTime AValue, int& Y, int& M, int& D, int& H, int& N, int& S) {
  double days = std::floor(AValue);
  int64_t secs = std::llround((AValue - days) * 86400.0);
  if (secs >= 86400) {
    secs -= 86400;
    days += 1;
  }
  CivilFromDays(static_cast<int64_t>(days) - kDelphiEpochOffset, Y, M, D);
  H = static_cast<int>(secs / 3600);
  N = static_cast<int>(secs / 60 % 60);
  S = static_cast<int>(secs % 60);
}

TkwDateTime TkwPDFDate::ParseDate(std::string_view AValue) {
  size_t d = AValue.find('D');
  if (d == std::string_view::npos) return kwInvalidDate;
  std::string s(AValue.substr(d));
  if (s.size() > 2 && s.compare(0, 2, "D:") == 0) s.erase(0, 2);
  std::erase_if(s, [](char c) { return c == '"' || c == '\''; });
  if (s.size() < 4) return kwInvalidDate;
  size_t pos = 0;
  auto field = [&](size_t width, int def) {
    if (s.size() - pos < width) return def;
    int v = 0;
    for (size_t i = 0; i < width; ++i) v = v * 10 + TkwPDFCharacterClasses::ConvertToDigit(s[pos + i]);
    pos += width;
    return v;
  };
  int year = field(4, 0);
  int month = field(2, 1), day = field(2, 1), hour = field(2, 0), minute = field(2, 0), second = field(2, 0);
  TkwDateTime result;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, result)) return kwInvalidDate;
  return result;
}

std::string TkwPDFDate::ConvertDateToStr(TkwDateTime AUniversal) {
  time_t t = static_cast<time_t>(std::llround((AUniversal - kDelphiEpochOffset) * 86400.0));
  struct tm local {};
  localtime_r(&t, &local);
  return ConvertDateToStr(AUniversal, static_cast<int>(local.tm_gmtoff / 60));
}

std::string TkwPDFDate::ConvertDateToStr(TkwDateTime AUniversal, int AOffsetMinutes) {
  int Y, M, D, H, N, S;
  DecodeDateTime(AUniversal + AOffsetMinutes / 1440.0, Y, M, D, H, N, S);
  char buf[64];
  std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d", Y, M, D, H, N, S);
  std::string out = buf;
  if (AOffsetMinutes == 0) return out + "Z";
  int off = std::abs(AOffsetMinutes);
  std::snprintf(buf, sizeof buf, "%c%02d'%02d'", AOffsetMinutes > 0 ? '+' : '-', off / 60, off % 60);
  return out + buf;
}

}  // namespace kw
