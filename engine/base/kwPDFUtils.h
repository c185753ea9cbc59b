#pragma once
// Shared routines: number validity and formats, text decoding, dates,
// rotations, page ranges, and the parallel loop over the platform's pool.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/base/kwPDFGeometry.h"

namespace kw {

class TkwPDFBase;
class TkwPDFArray;
using TkwDateTime = double;

enum class TkwPDFVersion { v1_0, v1_1, v1_2, v1_3, v1_4, v1_5, v1_6, v1_7 };

class TkwPDFUtils {
public:
  static bool IsIntegerValid(double AValue);
  static bool IsDoubleValid(double AValue) { return IsIntegerValid(AValue); }

  static double ConvertToDouble(const TkwPDFBase* AValue);
  static int32_t ConvertToInt(const TkwPDFBase* AValue);
  static int32_t ConvertToInt(const TkwPDFBase* AValue, int32_t ADefaultValue);
  static float ConvertToSingle(const TkwPDFBase* AValue);
  static bool ConvertToBoolean(const TkwPDFBase* AValue, bool ADefaultValue);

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

  static bool IsWhiteSpace(int AByte) {
    return AByte == 0 || AByte == 9 || AByte == 10 || AByte == 12 || AByte == 13 || AByte == 32;
  }
  static bool IsDelimiter(int AByte) {
    return AByte == '%' || AByte == '(' || AByte == ')' || AByte == '/' || AByte == '[' || AByte == ']';
  }
  static bool IsRegular(int AByte) { return AByte >= 0 && !IsWhiteSpace(AByte) && !IsDelimiter(AByte); }
  static bool IsDigit(int AByte) { return AByte >= '0' && AByte <= '9'; }
  static bool IsHexDigit(int AByte) {
    return IsDigit(AByte) || (AByte >= 'a' && AByte <= 'f') || (AByte >= 'A' && AByte <= 'F');
  }
  static bool IsPeriod(int AByte) { return AByte == '.' || AByte == ','; }
  static int ConvertToDigit(int AByte) { return IsDigit(AByte) ? AByte - '0' : 0; }
  // Value of a hexadecimal digit; anything else aborts.
  static int ByteToHexDigit(int AByte);
  static bool IsReference(const TkwPDFBase* AObject);

  // "0.######": at most six decimals, no exponent.
  static std::string FormatNumber(double AValue);

  static TkwPDFRectangle ArrayToRectangle(const TkwPDFArray* AArray);
  static TkwPDFTransformationMatrix ArrayToMatrix(const TkwPDFArray* AArray);
  static std::vector<double> ArrayToDoubleArray(const TkwPDFArray* AArray);
  static std::vector<TkwPointF> ArrayToPoints(const TkwPDFArray* AArray);

  static int ConvertToRotationAngle(int AValue);
  static int NormalizeRotate(int ARotate);

  static std::string ConvertToStr(TkwPDFVersion AVersion);

  // Page indexes (zero-based) as "1,3,5-7" (one-based) and back.
  static std::string ConvertToPageRanges(const std::vector<int>& APageIndexes);
  static std::vector<int> ConvertToPageIndexes(int APageCount);
  // Parses "1,3,5-7" against a page count; false for text outside the pages.
  static bool ParsePageRanges(std::string_view AText, int APageCount, std::vector<int>& APageIndexes);
  static bool IsPageRangeValid(std::string_view AText, int APageCount);

  static std::vector<std::string> Split(std::string_view S, std::string_view ADelimiters, int ACount = 0);
  static std::vector<std::u16string> SplitFieldName(std::u16string_view AFullName);
  static std::string GenerateGUID();
  static std::string ReadLine(class TkwPDFMemoryStream& AStream);
  static void SaveToFile(const std::string& AFileName, const TkwBytes& AData);
  static std::u16string FormatFileSize(int64_t AFileSize);

  // Dates are days since 30 December 1899; kwInvalidDate when missing.
  static TkwDateTime ParseDate(std::string_view AValue);
  static bool TryEncodeDateTime(int AYear, int AMonth, int ADay, int AHour, int AMinute, int ASecond,
                                TkwDateTime& AResult);
  static void DecodeDateTime(TkwDateTime AValue, int& AYear, int& AMonth, int& ADay, int& AHour, int& AMinute,
                             int& ASecond);
  // A universal time as a PDF date in local time with its offset.
  static std::string ConvertDateToStr(TkwDateTime AUniversal);
  static std::string ConvertDateToStr(TkwDateTime AUniversal, int AOffsetMinutes);
};

class TkwPDFTask {
public:
  // Runs AAction(i) for i in [AStartIndex, ACount) in parallel; returns when all finished.
  static void ForEach(int64_t AStartIndex, int64_t ACount, const std::function<void(int64_t)>& AAction);
};

}  // namespace kw
