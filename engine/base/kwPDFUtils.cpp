#include "engine/base/kwPDFUtils.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include "engine/base/kwPDFObjects.h"
#include "platform/kwTaskPool.h"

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

bool TkwPDFUtils::IsIntegerValid(double AValue) { return std::fabs(AValue - kwInvalidValue) >= 1.0; }

double TkwPDFUtils::ConvertToDouble(const TkwPDFBase* AValue) {
  auto* n = kwAsNumber(const_cast<TkwPDFBase*>(AValue));
  return n ? n->AsDouble() : kwInvalidValue;
}

int32_t TkwPDFUtils::ConvertToInt(const TkwPDFBase* AValue) {
  auto* n = kwAsNumber(const_cast<TkwPDFBase*>(AValue));
  if (!n) return kwInvalidValue;
  double v = n->AsDouble();
  if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0) return kwInvalidValue;
  return static_cast<int32_t>(std::trunc(v));
}

int32_t TkwPDFUtils::ConvertToInt(const TkwPDFBase* AValue, int32_t ADefaultValue) {
  auto* n = kwAsInteger(const_cast<TkwPDFBase*>(AValue));
  return n ? n->Value() : ADefaultValue;
}

float TkwPDFUtils::ConvertToSingle(const TkwPDFBase* AValue) {
  if (!AValue || AValue->ObjectType() == TkwPDFBaseType::otNull) return -2147483648.0f;
  auto* n = kwAsNumber(const_cast<TkwPDFBase*>(AValue));
  return n ? static_cast<float>(n->AsDouble()) : static_cast<float>(kwInvalidValue);
}

bool TkwPDFUtils::ConvertToBoolean(const TkwPDFBase* AValue, bool ADefaultValue) {
  auto* b = kwAsBoolean(const_cast<TkwPDFBase*>(AValue));
  return b ? b->Value() : ADefaultValue;
}

std::u16string TkwPDFUtils::DecodeUTF16BE(std::string_view AData) {
  std::u16string out;
  out.reserve(AData.size() / 2);
  for (size_t i = 0; i + 1 < AData.size(); i += 2)
    out += char16_t((uint8_t(AData[i]) << 8) | uint8_t(AData[i + 1]));
  return out;
}

std::string TkwPDFUtils::EncodeUTF16BE(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size() * 2);
  for (char16_t c : AText) {
    out += char(c >> 8);
    out += char(c & 0xFF);
  }
  return out;
}

std::u16string TkwPDFUtils::DecodeWindows1252(std::string_view AData) {
  std::u16string out;
  out.reserve(AData.size());
  for (char ch : AData) {
    uint8_t b = uint8_t(ch);
    out += (b >= 0x80 && b < 0xA0) ? kWin1252High[b - 0x80] : char16_t(b);
  }
  return out;
}

std::string TkwPDFUtils::EncodeWindows1252(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (char16_t c : AText) {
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

std::u16string TkwPDFUtils::DecodePDFDocEncoding(std::string_view AData) {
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

std::u16string TkwPDFUtils::ConvertToStr(std::string_view AData) {
  if (IsUnicode(AData)) return DecodeUTF16BE(AData.substr(2));
  return DecodeWindows1252(AData);
}

std::u16string TkwPDFUtils::ConvertToText(std::string_view AData) {
  if (IsUnicode(AData)) return DecodeUTF16BE(AData.substr(2));
  return DecodePDFDocEncoding(AData);
}

std::string TkwPDFUtils::ToUTF8(std::u16string_view AText) {
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    char32_t c = AText[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (AText[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUTF8(out, c);
  }
  return out;
}

std::u16string TkwPDFUtils::FromUTF8(std::string_view AText) {
  std::u16string out;
  out.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    uint8_t b = uint8_t(AText[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = len > 0 && i + len <= AText.size();
    for (int k = 1; ok && k < len; ++k) {
      uint8_t cb = uint8_t(AText[i + k]);
      if ((cb & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (cb & 0x3F);
    }
    if (ok && (c > 0x10FFFF || (c >= 0xD800 && c < 0xE000))) ok = false;
    if (!ok) {
      out += char16_t(0xFFFD);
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

bool TkwPDFUtils::IsUnicodeString(std::u16string_view AValue) {
  for (char16_t c : AValue)
    if (c > 126) return true;
  return false;
}

int TkwPDFUtils::ByteToHexDigit(int AByte) {
  if (IsDigit(AByte)) return AByte - '0';
  if (AByte >= 'a' && AByte <= 'f') return AByte - 'a' + 10;
  if (AByte >= 'A' && AByte <= 'F') return AByte - 'A' + 10;
  throw EkwPDFAbortException();
}

bool TkwPDFUtils::IsReference(const TkwPDFBase* AObject) {
  return AObject && AObject->ObjectType() == TkwPDFBaseType::otIndirectReference;
}

std::string TkwPDFUtils::FormatNumber(double AValue) {
  if (!std::isfinite(AValue)) return "0";
  if (AValue == std::trunc(AValue) && std::fabs(AValue) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", AValue);
    std::string s = buf;
    return s == "-0" ? "0" : s;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", AValue);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0" || s.empty()) s = "0";
  return s;
}

TkwPDFRectangle TkwPDFUtils::ArrayToRectangle(const TkwPDFArray* AArray) {
  if (!AArray || AArray->Count() != 4) return {};
  float v[4];
  for (size_t i = 0; i < 4; ++i) {
    if (!AArray->TryGetSingle(i, v[i])) return {};
  }
  return TkwPDFRectangle::FromPoints({v[0], v[1]}, {v[2], v[3]});
}

TkwPDFTransformationMatrix TkwPDFUtils::ArrayToMatrix(const TkwPDFArray* AArray) {
  if (!AArray || AArray->Count() < 6) return TkwPDFTransformationMatrix::Create();
  float v[6];
  for (size_t i = 0; i < 6; ++i) {
    if (!AArray->TryGetSingle(i, v[i])) return TkwPDFTransformationMatrix::Create();
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

std::vector<double> TkwPDFUtils::ArrayToDoubleArray(const TkwPDFArray* AArray) {
  std::vector<double> out;
  if (!AArray) return out;
  out.reserve(AArray->Count());
  for (auto& e : AArray->Elements()) out.push_back(ConvertToDouble(e.get()));
  return out;
}

std::vector<TkwPointF> TkwPDFUtils::ArrayToPoints(const TkwPDFArray* AArray) {
  std::vector<TkwPointF> out;
  if (!AArray || AArray->Count() % 2 != 0) return out;
  for (size_t i = 0; i + 1 < AArray->Count(); i += 2)
    out.push_back({AArray->GetSingle(i), AArray->GetSingle(i + 1)});
  return out;
}

int TkwPDFUtils::ConvertToRotationAngle(int AValue) {
  switch (AValue) {
    case 90: case -270: return 90;
    case 180: case -180: return 180;
    case 270: case -90: return 270;
    default: return 0;
  }
}

int TkwPDFUtils::NormalizeRotate(int ARotate) {
  // Equivalent to adding 360 while negative and subtracting while above 270,
  // without looping over absurd values.
  int r = ARotate % 360;
  if (r < 0) r += 360;
  return r;
}

std::string TkwPDFUtils::ConvertToStr(TkwPDFVersion AVersion) {
  return "1." + std::to_string(static_cast<int>(AVersion));
}

std::string TkwPDFUtils::ConvertToPageRanges(const std::vector<int>& APageIndexes) {
  std::string out;
  size_t i = 0;
  while (i < APageIndexes.size()) {
    size_t j = i;
    while (j + 1 < APageIndexes.size() && APageIndexes[j + 1] == APageIndexes[j] + 1) ++j;
    if (!out.empty()) out += ',';
    out += std::to_string(APageIndexes[i] + 1);
    if (j > i) out += '-' + std::to_string(APageIndexes[j] + 1);
    i = j + 1;
  }
  return out;
}

std::vector<int> TkwPDFUtils::ConvertToPageIndexes(int APageCount) {
  std::vector<int> out;
  for (int i = 0; i < APageCount; ++i) out.push_back(i);
  return out;
}

bool TkwPDFUtils::ParsePageRanges(std::string_view AText, int APageCount, std::vector<int>& APageIndexes) {
  APageIndexes.clear();
  auto parseInt = [](std::string_view s, int& v) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
      if (!IsDigit(c)) return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  for (const std::string& item : Split(AText, ",")) {
    size_t dash = item.find('-');
    int from = 0, to = 0;
    if (dash == std::string::npos) {
      if (!parseInt(item, from)) return false;
      to = from;
    } else if (!parseInt(std::string_view(item).substr(0, dash), from) ||
               !parseInt(std::string_view(item).substr(dash + 1), to)) {
      return false;
    }
    if (from < 1 || to < from || to > APageCount) return false;
    for (int p = from; p <= to; ++p) APageIndexes.push_back(p - 1);
  }
  return !APageIndexes.empty();
}

bool TkwPDFUtils::IsPageRangeValid(std::string_view AText, int APageCount) {
  std::vector<int> indexes;
  return ParsePageRanges(AText, APageCount, indexes);
}

std::vector<std::string> TkwPDFUtils::Split(std::string_view S, std::string_view ADelimiters, int ACount) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t i = 0; i <= S.size(); ++i) {
    bool atEnd = i == S.size();
    bool limited = ACount > 0 && static_cast<int>(out.size()) == ACount - 1;
    if (atEnd || (!limited && ADelimiters.find(S[i]) != std::string_view::npos)) {
      out.emplace_back(S.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

std::vector<std::u16string> TkwPDFUtils::SplitFieldName(std::u16string_view AFullName) {
  size_t dot = AFullName.find(u'.');
  if (dot == std::u16string_view::npos) return {std::u16string(AFullName)};
  return {std::u16string(AFullName.substr(0, dot)), std::u16string(AFullName.substr(dot + 1))};
}

std::string TkwPDFUtils::GenerateGUID() {
  std::random_device rd;
  uint8_t b[16];
  for (auto& x : b) x = static_cast<uint8_t>(rd());
  b[6] = (b[6] & 0x0F) | 0x40;
  b[8] = (b[8] & 0x3F) | 0x80;
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (uint8_t x : b) {
    out += hex[x >> 4];
    out += hex[x & 15];
  }
  return out.substr(0, 31);
}

std::string TkwPDFUtils::ReadLine(TkwPDFMemoryStream& AStream) {
  std::string out;
  for (int b = AStream.ReadByte(); b >= 0; b = AStream.ReadByte()) {
    if (b == '\r' || b == '\n') break;
    out += char(b);
  }
  return out;
}

void TkwPDFUtils::SaveToFile(const std::string& AFileName, const TkwBytes& AData) {
  std::remove(AFileName.c_str());
  std::ofstream f(AFileName, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(AData.data()), static_cast<std::streamsize>(AData.size()));
  if (!f) throw EkwPDFFileException("Cannot write file");
}

std::u16string TkwPDFUtils::FormatFileSize(int64_t AFileSize) {
  auto two = [](double v) {
    std::string s = FormatNumber(std::round(v * 100) / 100);
    return s;
  };
  std::string s;
  if (AFileSize > (int64_t(1) << 30))
    s = two(AFileSize / double(int64_t(1) << 30)) + " GB";
  else if (AFileSize > (int64_t(1) << 20))
    s = two(AFileSize / double(int64_t(1) << 20)) + " MB";
  else if (AFileSize > 1024)
    s = two(AFileSize / 1024.0) + " KB";
  else {
    std::string digits = std::to_string(AFileSize);
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    return FromUTF8(digits + " 字节");
  }
  return FromUTF8(s);
}

bool TkwPDFUtils::TryEncodeDateTime(int Y, int M, int D, int H, int N, int S, TkwDateTime& AResult) {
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

void TkwPDFUtils::DecodeDateTime(TkwDateTime AValue, int& Y, int& M, int& D, int& H, int& N, int& S) {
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

TkwDateTime TkwPDFUtils::ParseDate(std::string_view AValue) {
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
    for (size_t i = 0; i < width; ++i) v = v * 10 + ConvertToDigit(s[pos + i]);
    pos += width;
    return v;
  };
  int year = field(4, 0);
  int month = field(2, 1), day = field(2, 1), hour = field(2, 0), minute = field(2, 0), second = field(2, 0);
  TkwDateTime result;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, result)) return kwInvalidDate;
  return result;
}

std::string TkwPDFUtils::ConvertDateToStr(TkwDateTime AUniversal) {
  time_t t = static_cast<time_t>(std::llround((AUniversal - kDelphiEpochOffset) * 86400.0));
  struct tm local {};
  localtime_r(&t, &local);
  return ConvertDateToStr(AUniversal, static_cast<int>(local.tm_gmtoff / 60));
}

std::string TkwPDFUtils::ConvertDateToStr(TkwDateTime AUniversal, int AOffsetMinutes) {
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

void TkwPDFTask::ForEach(int64_t AStartIndex, int64_t ACount, const std::function<void(int64_t)>& AAction) {
  platform::TaskPool::ParallelFor(AStartIndex, ACount, AAction);
}

}  // namespace kw
