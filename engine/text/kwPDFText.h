#pragma once
// What recognized text is made of: oriented rectangles, characters with
// their boxes, positions and ranges of text on a page, the shared character
// tests, and the string builder that puts right-to-left runs in reading order.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/kwPDFGeometry.h"

namespace kw {

// A rectangle turned by Angle (radians) about its top-left corner (Left,
// Top) in page space: width runs along the angle, height downwards from Top
// in the turned frame.
struct TkwPDFOrientedRect {
  float Angle = 0, Height = 0, Left = 0, Top = 0, Width = 0;

  // The four corners: top-left, top-right, bottom-right, bottom-left.
  std::vector<TkwPointF> Corners() const;
  // The axis-aligned rectangle around the corners.
  TkwPDFRectangle BoundingBox() const;
  // Inside with a vertical tolerance AVertical and a horizontal tolerance
  // AHorizontal, measured in the turned frame.
  bool Contains(TkwPointF APoint, float AVertical, float AHorizontal) const;
  bool IsFinite() const;
};

struct TkwPDFTextCharacter {
  TkwPDFOrientedRect Bounds;
  float FontSize = 0;
  std::u16string Text;  // usually one character; possibly several or none
};
using TkwPDFTextCharacters = std::vector<TkwPDFTextCharacter>;

// A place in a page's text: the word (1-based across the page) and the
// character inside it. An end position points after its character.
struct TkwPDFPageTextPosition {
  int32_t WordIndex = -1;
  int32_t Offset = -1;
  static TkwPDFPageTextPosition Invalid() { return {}; }
  bool IsValid() const { return WordIndex >= 1 && Offset >= 0; }
  bool IsSame(const TkwPDFPageTextPosition& AOther) const {
    return WordIndex == AOther.WordIndex && Offset == AOther.Offset;
  }
  bool operator<(const TkwPDFPageTextPosition& AOther) const {
    return WordIndex != AOther.WordIndex ? WordIndex < AOther.WordIndex : Offset < AOther.Offset;
  }
};

struct TkwPDFTextPosition {
  int32_t PageIndex = -1;
  TkwPDFPageTextPosition Position;
};

struct TkwPDFPageTextRange {
  int32_t PageIndex = -1;
  TkwPDFPageTextPosition StartPosition, EndPosition;
  bool WholePage = false;
};
using TkwPDFPageTextRanges = std::vector<TkwPDFPageTextRange>;

// Character tests and small geometric helpers shared by recognition and search.
class TkwPDFBaseTextUtils {
public:
  static bool IsCJK(char16_t AChar);
  static bool HasCJKMarker(const std::u16string& AText);
  static bool HasRTLMarker(const std::u16string& AText);
  // The word breaks of the recognizer: ,.!@#$%^&*()+_=`{}[];:"<>\/?|-
  static bool IsSeparator(char16_t AChar);
  static bool IsWhiteSpace(const std::u16string& AText);
  // Hyphens that may end a line inside a word: U+2010, the soft hyphen, "-".
  static bool IsWrapSymbol(char16_t AChar);
  // The point turned by AAngle radians about the origin.
  static TkwPointF RotatePoint(TkwPointF APoint, float AAngle);
  // The distance from AFirst to ASecond along the direction AAngle.
  static float GetOrientedDistance(TkwPointF AFirst, TkwPointF ASecond, float AAngle);
  static bool StartsWith(const std::u16string& AText, const std::u16string& APrefix);
  static bool EndsWith(const std::u16string& AText, const std::u16string& ASuffix);
};

// The five classes right-to-left ordering needs.
enum class TkwBiDiCharacterClass : uint8_t { bccUnknown, bccLTR, bccRTL, bccNumeric, bccOther };
TkwBiDiCharacterClass kwGetBiDiClass(char16_t AChar);
// The mirrored bracket of a paired bracket, or the character itself.
char16_t kwGetMirroredBracket(char16_t AChar);

// Builds text line by line: characters are collected in runs of one
// bidirectional class; finishing a line puts its runs in reading order
// (right-to-left runs reversed, brackets mirrored) and trims blanks.
class TkwBiDiStringBuilder {
public:
  // An empty character counts as a space.
  void Append(const std::u16string& ACharacter);
  void Append(char16_t AChar);
  // Finishes the line and adds it with a line break (CR LF).
  void AppendLine();
  // Finishes the line, adds it without a break and returns all the text.
  std::u16string EndCurrentLineAndGetString();
  bool IsLineEmpty() const { return FLine.empty(); }

private:
  std::u16string FinishLine();
  std::u16string FResult;
  std::u16string FLine;
  std::vector<TkwBiDiCharacterClass> FClasses;
};

}  // namespace kw
