#include "engine/text/kwPDFSearchText.h"

#include <algorithm>

#include "engine/text/kwTextTables.h"

namespace kw {
namespace {

const TkwFolding* FindFolding(char16_t C) {
  const TkwFolding* end = kwFoldings + kwFoldingCount;
  const TkwFolding* it = std::lower_bound(kwFoldings, end, C, [](const TkwFolding& F, char16_t X) { return F.Code < X; });
  return it != end && it->Code == C ? it : nullptr;
}

char16_t ToUpper(char16_t C) {
  if (C < 0x80) return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C;
  const TkwCodePair* end = kwUpperCase + kwUpperCaseCount;
  const TkwCodePair* it = std::lower_bound(kwUpperCase, end, C, [](const TkwCodePair& P, char16_t X) { return P.From < X; });
  return it != end && it->From == C ? static_cast<char16_t>(it->To) : C;
}

// Digits, dashes, apostrophes and spaces in one spelling each.
void AppendUnified(std::u16string& AOut, char16_t C) {
  if (C >= 0x0660 && C <= 0x0669) C = static_cast<char16_t>(u'0' + (C - 0x0660));
  else if (C >= 0x06F0 && C <= 0x06F9) C = static_cast<char16_t>(u'0' + (C - 0x06F0));
  else if ((C >= 0x2010 && C <= 0x2015) || C == 0x2212 || C == 0xFE58 || C == 0xFE63 || C == 0xFF0D) C = u'-';
  else if (C == 0x2018 || C == 0x2019 || C == 0x02BC || C == 0xFF07) C = u'\'';
  else if (C == 0xA0 || C == 0x3000 || (C >= 0x2000 && C <= 0x200A)) C = u' ';
  else if (C == 0xAD || C == 0x200B || C == 0x200C || C == 0x200D || C == 0xFEFF) return;  // invisible
  AOut.push_back(C);
}

}  // namespace

std::u16string TkwPDFSearchText::Normalize(const std::u16string& AText, const TkwPDFSearchTextOptions& AOptions) {
  std::u16string out;
  AppendNormalized(out, AText, AOptions);
  return out;
}

void TkwPDFSearchText::AppendNormalized(std::u16string& AOut, const std::u16string& AText,
                                        const TkwPDFSearchTextOptions& AOptions) {
  // Plain ASCII letters and digits, most of any page, need no tables.
  if (AText.size() == 1 && AText[0] < 0x80) {
    char16_t c = AText[0];
    AOut.push_back(!AOptions.CaseSensitive && c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
    return;
  }
  std::u16string unified;
  for (char16_t c : AText) AppendUnified(unified, c);
  std::u16string& out = AOut;
  for (char16_t c : unified) {
    const TkwFolding* f = AOptions.IgnoreDiacritics ? FindFolding(c) : nullptr;
    if (!f && c >= 0xFB00 && c <= 0xFB06) f = FindFolding(c);  // ligatures are letters in any case
    if (f) {
      for (int i = 0; i < f->Count; ++i) out.push_back(AOptions.CaseSensitive ? f->Letters[i] : ToUpper(f->Letters[i]));
    } else {
      out.push_back(AOptions.CaseSensitive ? c : ToUpper(c));
    }
  }
}

bool TkwPDFSearchText::IsWordDelimiter(char16_t C) {
  static const std::u16string kDelimiters = u"?<=,.!@#$%^&*()+_-~`{}[];:\">|\\/";
  return kDelimiters.find(C) != std::u16string::npos;
}

std::vector<std::u16string> TkwPDFSearchText::SplitWords(const std::u16string& AText) {
  std::vector<std::u16string> words;
  std::u16string current;
  auto flush = [&] {
    if (!current.empty()) words.push_back(std::move(current));
    current.clear();
  };
  for (char16_t c : AText) {
    if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
      flush();
      continue;
    }
    current.push_back(c);
    if (IsWordDelimiter(c) || TkwPDFBaseTextUtils::IsCJK(c)) flush();
  }
  flush();
  return words;
}

bool TkwPDFSearchText::SameWord(const std::u16string& APageWord, const std::u16string& AWord, size_t& AStart,
                                size_t& AEnd) {
  AStart = 0;
  AEnd = APageWord.size();
  if (APageWord == AWord) return true;
  // The word with a dash after it or apostrophes around it.
  size_t begin = 0, end = APageWord.size();
  while (begin < end && APageWord[begin] == u'\'') ++begin;
  while (end > begin && (APageWord[end - 1] == u'\'' || APageWord[end - 1] == u'-')) --end;
  if ((begin == 0 && end == APageWord.size()) || APageWord.compare(begin, end - begin, AWord) != 0) return false;
  AStart = begin;
  AEnd = end;
  return true;
}

}  // namespace kw
