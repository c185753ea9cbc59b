/*
 * Stateless helpers used across the engine. They turn number, boolean and array objects into plain
 * values, using kwInvalidValue or a caller default for the wrong type. They also write numbers as
 * short text, normalize rotation angles, split strings, make a random hex identifier, read a line
 * from a memory stream, write bytes to a file and format file sizes.
 */
#include <charconv>
#include "engine/base/kwPDFUtils.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include "engine/base/kwPDFObjects.h"

namespace kw {

// A value counts as valid when it lies at least 1.0 away from kwInvalidValue.
bool TkwPDFUtils::IsIntegerValid(double AValue) { return std::fabs(AValue - kwInvalidValue) >= 1.0; }

double TkwPDFUtils::ConvertToDouble(const TkwPDFBase* AValue) {
  auto* n = kwAsNumber(const_cast<TkwPDFBase*>(AValue));
  return n ? n->AsDouble() : kwInvalidValue;
}

int32_t TkwPDFUtils::ConvertToInt(const TkwPDFBase* AValue) {
  auto* n = kwAsNumber(const_cast<TkwPDFBase*>(AValue));
  if (!n) return kwInvalidValue;
  double v = n->AsDouble();
  // Non-finite values and values at or beyond the int32 limits give kwInvalidValue. The rest
  // truncate toward zero, so -3.9 gives -3.
  if (!std::isfinite(v) || v >= 2147483647.0 || v <= -2147483648.0) return kwInvalidValue;
  return static_cast<int32_t>(std::trunc(v));
}

int32_t TkwPDFUtils::ConvertToInt(const TkwPDFBase* AValue, int32_t ADefaultValue) {
  // Unlike the one-argument overload, this goes through kwAsInteger and returns Value() as is, or
  // ADefaultValue when that gives nothing.
  auto* n = kwAsInteger(const_cast<TkwPDFBase*>(AValue));
  return n ? n->Value() : ADefaultValue;
}

float TkwPDFUtils::ConvertToSingle(const TkwPDFBase* AValue) {
  // A null pointer or a PDF null gives -2147483648.0f, while other non-numbers give kwInvalidValue
  // as a float.
  if (!AValue || AValue->ObjectType() == TkwPDFBaseType::otNull) return -2147483648.0f;
  auto* n = kwAsNumber(const_cast<TkwPDFBase*>(AValue));
  return n ? static_cast<float>(n->AsDouble()) : static_cast<float>(kwInvalidValue);
}

bool TkwPDFUtils::ConvertToBoolean(const TkwPDFBase* AValue, bool ADefaultValue) {
  auto* b = kwAsBoolean(const_cast<TkwPDFBase*>(AValue));
  return b ? b->Value() : ADefaultValue;
}

bool TkwPDFUtils::IsReference(const TkwPDFBase* AObject) {
  return AObject && AObject->ObjectType() == TkwPDFBaseType::otIndirectReference;
}

std::string TkwPDFUtils::FormatNumber(double AValue) {
  if (!std::isfinite(AValue)) return "0";
  // Whole values below 1e15 print with no decimals, and "-0" becomes "0".
  if (AValue == std::trunc(AValue) && std::fabs(AValue) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", AValue);
    std::string s = buf;
    return s == "-0" ? "0" : s;
  }
  char buf[64];
  std::string s;
  const float single = static_cast<float>(AValue);
  if (static_cast<double>(single) == AValue && std::fabs(AValue) >= 1e-6) {
    // Numbers read from a file are held in single precision: 470.88 is held as
    // 470.8799743…, which six decimals would write as 470.879974. The shortest
    // text that reads back as the same single is what the file had.
    const auto [end, error] = std::to_chars(buf, buf + sizeof buf, single, std::chars_format::fixed);
    if (error == std::errc()) s.assign(buf, end);
  }
  // This is the fallback for values that are not exact singles or are tiny. For example, 1e-7
  // prints as 0.000000, and the trimming below turns it into "0".
  if (s.empty()) {
    std::snprintf(buf, sizeof buf, "%.6f", AValue);
    s = buf;
  }
  // Without a point, trimming zeros would eat integer digits, so the text is returned as is.
  if (s.find('.') == std::string::npos) return s == "-0" ? "0" : s;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0" || s.empty()) s = "0";
  return s;
}

TkwPDFRectangle TkwPDFUtils::ArrayToRectangle(const TkwPDFArray* AArray) {
  // Exactly four numeric entries are needed; anything else gives a default rectangle.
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
  // Only these six exact values map, so 360, 450 or 45 give 0.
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
  // In C++, -90 % 360 is -90, which is lifted to 270; 450 gives 90. Values are not snapped to
  // multiples of 90.
  if (r < 0) r += 360;
  return r;
}

std::string TkwPDFUtils::ConvertToStr(TkwPDFVersion AVersion) {
  return "1." + std::to_string(static_cast<int>(AVersion));
}

std::vector<std::string> TkwPDFUtils::Split(std::string_view S, std::string_view ADelimiters, int ACount) {
  std::vector<std::string> out;
  size_t start = 0;
  // i runs one past the end so the last field is emitted. Empty fields are kept, so "a,,b" gives
  // "a", "", "b", and empty input gives one empty string.
  for (size_t i = 0; i <= S.size(); ++i) {
    bool atEnd = i == S.size();
    // Once ACount-1 fields exist, delimiters are ignored and the rest goes into the last field:
    // Split("a,b,c", ",", 2) gives "a" and "b,c".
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
  // Sets the version nibble to 4 and the top variant bits to 10, as RFC 4122 random identifiers
  // use. The hex has no dashes.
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
    // The terminator is consumed but not returned, so after CR LF the LF is still unread.
    if (b == '\r' || b == '\n') break;
    out += char(b);
  }
  return out;
}

void TkwPDFUtils::SaveToFile(const std::string& AFileName, const TkwBytes& AData) {
  // Any existing file is removed first, and a failed removal is ignored. A failed open or write
  // throws.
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
  // The thresholds are strict, so exactly 1024 bytes stays in the digit branch. 1536 gives "1.5
  // KB" after rounding to two decimals.
  if (AFileSize > (int64_t(1) << 30))
    s = two(AFileSize / double(int64_t(1) << 30)) + " GB";
  else if (AFileSize > (int64_t(1) << 20))
    s = two(AFileSize / double(int64_t(1) << 20)) + " MB";
  else if (AFileSize > 1024)
    s = two(AFileSize / 1024.0) + " KB";
  else {
    std::string digits = std::to_string(AFileSize);
    // Commas go in every three digits from the right, so 1234567 gives 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    return FromUTF8(digits + " 字节");
  }
  return FromUTF8(s);
}

}  // namespace kw
