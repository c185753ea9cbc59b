#include "engine/text/kwPDFText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/text/kwTextTables.h"

namespace kw {

// ---- TkwPDFOrientedRect ----

std::vector<TkwPointF> TkwPDFOrientedRect::Corners() const {
  float c = std::cos(Angle), s = std::sin(Angle);
  TkwPointF topLeft{Left, Top};
  TkwPointF topRight{Left + Width * c, Top + Width * s};
  // "Down" in the turned frame is (sin, -cos).
  TkwPointF down{Height * s, -Height * c};
  return {topLeft, topRight, {topRight.X + down.X, topRight.Y + down.Y}, {topLeft.X + down.X, topLeft.Y + down.Y}};
}

TkwPDFRectangle TkwPDFOrientedRect::BoundingBox() const {
  // Upright boxes, by far the most, need no turning.
  if (Angle == 0)
    return {std::min(Left, Left + Width), std::min(Top, Top - Height), std::max(Left, Left + Width),
            std::max(Top, Top - Height)};
  // The corners as Corners() gives them, without a list on the heap (this runs once per character).
  float c = std::cos(Angle), s = std::sin(Angle);
  TkwPointF right{Width * c, Width * s}, down{Height * s, -Height * c};
  const TkwPointF p[4] = {{Left, Top},
                          {Left + right.X, Top + right.Y},
                          {Left + right.X + down.X, Top + right.Y + down.Y},
                          {Left + down.X, Top + down.Y}};
  TkwPDFRectangle r{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TkwPointF& q : p) {
    r.FLeft = std::min(r.FLeft, q.X);
    r.FRight = std::max(r.FRight, q.X);
    r.FBottom = std::min(r.FBottom, q.Y);
    r.FTop = std::max(r.FTop, q.Y);
  }
  return r;
}

bool TkwPDFOrientedRect::Contains(TkwPointF APoint, float AVertical, float AHorizontal) const {
  TkwPointF p = TkwPDFBaseTextUtils::RotatePoint(APoint, -Angle);
  TkwPointF corner = TkwPDFBaseTextUtils::RotatePoint({Left, Top}, -Angle);
  return p.X >= corner.X - AHorizontal && p.X <= corner.X + Width + AHorizontal && p.Y >= corner.Y - Height - AVertical &&
         p.Y <= corner.Y + AVertical;
}

bool TkwPDFOrientedRect::IsFinite() const {
  return std::isfinite(Angle) && std::isfinite(Height) && std::isfinite(Left) && std::isfinite(Top) &&
         std::isfinite(Width);
}

// ---- TkwPDFBaseTextUtils ----

bool TkwPDFBaseTextUtils::IsCJK(char16_t C) {
  return (C >= 0x4E00 && C <= 0x9FFF) || (C >= 0x3040 && C <= 0x309F) || (C >= 0x30A0 && C <= 0x30FF) ||
         (C >= 0xAC00 && C <= 0xD7A3);
}

bool TkwPDFBaseTextUtils::HasCJKMarker(const std::u16string& AText) {
  return std::any_of(AText.begin(), AText.end(), IsCJK);
}

bool TkwPDFBaseTextUtils::HasRTLMarker(const std::u16string& AText) {
  return std::any_of(AText.begin(), AText.end(),
                     // No right-to-left letter lies below Hebrew (U+0590).
                     [](char16_t c) { return c >= 0x0590 && kwGetBiDiClass(c) == TkwBiDiCharacterClass::bccRTL; });
}

bool TkwPDFBaseTextUtils::IsSeparator(char16_t C) {
  // One bit per ASCII character of ,.!@#$%^&*()+_=`{}[];:"<>\/?|- (asked once per character).
  static constexpr auto kSeparators = [] {
    std::array<bool, 128> t{};
    for (char c : std::string_view(",.!@#$%^&*()+_=`{}[];:\"<>\\/?|-")) t[static_cast<unsigned char>(c)] = true;
    return t;
  }();
  return C < kSeparators.size() && kSeparators[C];
}

bool TkwPDFBaseTextUtils::IsWhiteSpace(const std::u16string& AText) {
  if (AText.empty()) return false;
  for (char16_t c : AText)
    if (!(c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0xA0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200B)))
      return false;
  return true;
}

bool TkwPDFBaseTextUtils::IsWrapSymbol(char16_t C) { return C == 0x2010 || C == 0xAD || C == u'-'; }

TkwPointF TkwPDFBaseTextUtils::RotatePoint(TkwPointF P, float AAngle) {
  if (AAngle == 0) return P;
  float c = std::cos(AAngle), s = std::sin(AAngle);
  return {P.X * c - P.Y * s, P.X * s + P.Y * c};
}

float TkwPDFBaseTextUtils::GetOrientedDistance(TkwPointF A, TkwPointF B, float AAngle) {
  return (B.X - A.X) * std::cos(AAngle) + (B.Y - A.Y) * std::sin(AAngle);
}

bool TkwPDFBaseTextUtils::StartsWith(const std::u16string& AText, const std::u16string& APrefix) {
  return AText.size() >= APrefix.size() && AText.compare(0, APrefix.size(), APrefix) == 0;
}

bool TkwPDFBaseTextUtils::EndsWith(const std::u16string& AText, const std::u16string& ASuffix) {
  return AText.size() >= ASuffix.size() && AText.compare(AText.size() - ASuffix.size(), ASuffix.size(), ASuffix) == 0;
}

// ---- bidirectional classes ----

TkwBiDiCharacterClass kwGetBiDiClass(char16_t AChar) {
  // The ranges expanded once into one class per code unit.
  static const std::vector<uint8_t> kTable = [] {
    std::vector<uint8_t> t(0x10000, 0);
    for (size_t i = 0; i < kwBiDiRangeCount; ++i)
      std::fill(t.begin() + kwBiDiRanges[i].First, t.begin() + kwBiDiRanges[i].Last + 1, kwBiDiRanges[i].Class);
    return t;
  }();
  return static_cast<TkwBiDiCharacterClass>(kTable[AChar]);
}

char16_t kwGetMirroredBracket(char16_t AChar) {
  const TkwCodePair* end = kwBiDiBrackets + kwBiDiBracketCount;
  const TkwCodePair* it =
      std::lower_bound(kwBiDiBrackets, end, AChar, [](const TkwCodePair& P, char16_t C) { return P.From < C; });
  return it != end && it->From == AChar ? static_cast<char16_t>(it->To) : AChar;
}

// ---- TkwBiDiStringBuilder ----

void TkwBiDiStringBuilder::Append(const std::u16string& ACharacter) {
  if (ACharacter.empty()) {
    Append(u' ');
    return;
  }
  for (char16_t c : ACharacter) Append(c);
}

void TkwBiDiStringBuilder::Append(char16_t AChar) {
  FLine.push_back(AChar);
  FClasses.push_back(kwGetBiDiClass(AChar));
}

namespace {

bool IsBlank(char16_t C) { return C == u' ' || C == u'\t' || C == 0xA0; }

// Reverses a right-to-left stretch held in visual order into reading
// order: characters reversed (surrogate pairs kept), brackets mirrored,
// digit runs kept left to right.
void ReverseStretch(std::u16string& AText, const std::vector<TkwBiDiCharacterClass>& AClasses, size_t AFrom, size_t ATo) {
  std::u16string out;
  out.reserve(ATo - AFrom);
  size_t i = ATo;
  while (i > AFrom) {
    size_t end = i;
    if (AClasses[i - 1] == TkwBiDiCharacterClass::bccNumeric) {
      size_t start = i - 1;
      auto isNumeric = [&](size_t k) { return AClasses[k] == TkwBiDiCharacterClass::bccNumeric; };
      // A decimal point or thousands separator between digits belongs to the number.
      auto isNumberPunctuation = [&](size_t k) {
        return (AText[k] == u'.' || AText[k] == u',') && k > AFrom && isNumeric(k - 1);
      };
      while (start > AFrom && (isNumeric(start - 1) || isNumberPunctuation(start - 1))) --start;
      out.append(AText, start, end - start);
      i = start;
      continue;
    }
    char16_t c = AText[i - 1];
    if (c >= 0xDC00 && c <= 0xDFFF && i - 1 > AFrom && AText[i - 2] >= 0xD800 && AText[i - 2] <= 0xDBFF) {
      out.append(AText, i - 2, 2);
      i -= 2;
      continue;
    }
    out.push_back(kwGetMirroredBracket(c));
    --i;
  }
  AText.replace(AFrom, ATo - AFrom, out);
}

}  // namespace

std::u16string TkwBiDiStringBuilder::FinishLine() {
  std::u16string line;
  line.swap(FLine);
  std::vector<TkwBiDiCharacterClass> classes;
  classes.swap(FClasses);
  // Each stretch from a right-to-left character to the last right-to-left
  // character before the next left-to-right one is reversed as a whole.
  size_t i = 0, n = line.size();
  while (i < n) {
    if (classes[i] != TkwBiDiCharacterClass::bccRTL) {
      ++i;
      continue;
    }
    size_t last = i;
    size_t j = i + 1;
    for (; j < n && classes[j] != TkwBiDiCharacterClass::bccLTR; ++j)
      if (classes[j] == TkwBiDiCharacterClass::bccRTL) last = j;
    ReverseStretch(line, classes, i, last + 1);
    i = last + 1;
  }
  size_t first = 0;
  while (first < line.size() && IsBlank(line[first])) ++first;
  size_t end = line.size();
  while (end > first && IsBlank(line[end - 1])) --end;
  return line.substr(first, end - first);
}

void TkwBiDiStringBuilder::AppendLine() {
  FResult += FinishLine();
  FResult += u"\r\n";
}

std::u16string TkwBiDiStringBuilder::EndCurrentLineAndGetString() {
  FResult += FinishLine();
  std::u16string result;
  result.swap(FResult);
  return result;
}

}  // namespace kw
