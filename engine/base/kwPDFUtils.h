#pragma once
// Shared routines: number validity and formats, conversions of object values,
// rotations; text encodings, character classes, dates, page ranges and the
// parallel loop have their own units, included here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/base/kwPDFCharacterClasses.h"
#include "engine/base/kwPDFDate.h"
#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFPageRanges.h"
#include "engine/base/kwPDFTask.h"
#include "engine/base/kwPDFTextEncoding.h"

namespace kw {

class TkwPDFBase;
class TkwPDFArray;

enum class TkwPDFVersion { v1_0, v1_1, v1_2, v1_3, v1_4, v1_5, v1_6, v1_7 };

// Shared routines. The topical parts are classes of their own
// (new code names them); TkwPDFUtils gathers them with the conversions of
// object values, number formats, rotations and the engine's ways to fail.
class TkwPDFUtils : public TkwPDFTextEncoding,
                    public TkwPDFCharacterClasses,
                    public TkwPDFDate,
                    public TkwPDFPageRanges {
public:
  using TkwPDFTextEncoding::ConvertToStr;
  static bool IsIntegerValid(double AValue);
  static bool IsDoubleValid(double AValue) { return IsIntegerValid(AValue); }

  static double ConvertToDouble(const TkwPDFBase* AValue);
  static int32_t ConvertToInt(const TkwPDFBase* AValue);
  static int32_t ConvertToInt(const TkwPDFBase* AValue, int32_t ADefaultValue);
  static float ConvertToSingle(const TkwPDFBase* AValue);
  static bool ConvertToBoolean(const TkwPDFBase* AValue, bool ADefaultValue);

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

  static std::vector<std::string> Split(std::string_view S, std::string_view ADelimiters, int ACount = 0);
  static std::vector<std::u16string> SplitFieldName(std::u16string_view AFullName);
  static std::string GenerateGUID();
  static std::string ReadLine(class TkwPDFMemoryStream& AStream);
  static void SaveToFile(const std::string& AFileName, const TkwBytes& AData);
  static std::u16string FormatFileSize(int64_t AFileSize);

};

}  // namespace kw
