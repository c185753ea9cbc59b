#pragma once
// How search compares text: both the asked text and the page text are
// normalized the same way (digits, dashes and apostrophes unified, letters
// without their diacritics unless asked, upper case unless case matters),
// then split into words at spaces, after delimiters and after CJK characters.
#include <string>
#include <vector>

#include "engine/text/kwPDFText.h"

namespace kw {

struct TkwPDFSearchTextOptions {
  bool CaseSensitive = false;
  bool IgnoreDiacritics = true;
};

class TkwPDFSearchText {
public:
  // The normalized form of one character's text (possibly empty or longer).
  static std::u16string Normalize(const std::u16string& AText, const TkwPDFSearchTextOptions& AOptions);
  static void AppendNormalized(std::u16string& AOut, const std::u16string& AText, const TkwPDFSearchTextOptions& AOptions);
  // The words of an asked text (algorithm: tabs and spaces break, delimiters
  // stay at the end of the word before the break, CJK characters end a word).
  static std::vector<std::u16string> SplitWords(const std::u16string& AText);
  static bool IsWordDelimiter(char16_t AChar);
  // Whole-word equality: a dash ending the page word and apostrophes around
  // it do not count ("well-known" holds the word "well", "students'" the
  // word "students"; "don't" does not hold "don").
  // AStart and AEnd receive the span of the page word that matched.
  static bool SameWord(const std::u16string& APageWord, const std::u16string& AWord, size_t& AStart, size_t& AEnd);
};

}  // namespace kw
