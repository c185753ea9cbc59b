/*
 * Converts between lists of zero-based page indexes and the one-based range text users type.
 * ConvertToPageRanges folds runs of consecutive indexes into "a-b" items. ParsePageRanges expands
 * the text back into indexes and rejects any page outside the page count. IsPageRangeValid runs
 * the parser only for its verdict.
 */
#include "engine/base/kwPDFPageRanges.h"

#include "engine/base/kwPDFUtils.h"

namespace kw {

// Each pass extends j while the next index is exactly one more, then writes that run, so {0,1,2,4}
// gives "1-3,5". Unsorted or repeated indexes are not merged, so {1,1} gives "2,2".
std::string TkwPDFPageRanges::ConvertToPageRanges(const std::vector<int>& APageIndexes) {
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

std::vector<int> TkwPDFPageRanges::ConvertToPageIndexes(int APageCount) {
  std::vector<int> out;
  for (int i = 0; i < APageCount; ++i) out.push_back(i);
  return out;
}

bool TkwPDFPageRanges::ParsePageRanges(std::string_view AText, int APageCount, std::vector<int>& APageIndexes) {
  APageIndexes.clear();
  auto parseInt = [](std::string_view s, int& v) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    // Blanks around the number are trimmed first. The nine-digit cap keeps v below 10^9, well
    // inside int range.
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
      if (!TkwPDFCharacterClasses::IsDigit(c)) return false;
      v = v * 10 + (c - '0');
    }
    return true;
  };
  for (const std::string& item : TkwPDFUtils::Split(AText, ",")) {
    size_t dash = item.find('-');
    int from = 0, to = 0;
    if (dash == std::string::npos) {
      if (!parseInt(item, from)) return false;
      to = from;
    } else if (!parseInt(std::string_view(item).substr(0, dash), from) ||
               !parseInt(std::string_view(item).substr(dash + 1), to)) {
      return false;
    }
    // An item like "5-7" becomes indexes 4, 5, 6, and repeats are kept. An empty item, as in "1,"
    // or in empty text, fails parsing, because Split still returns it as a field.
    if (from < 1 || to < from || to > APageCount) return false;
    for (int p = from; p <= to; ++p) APageIndexes.push_back(p - 1);
  }
  return !APageIndexes.empty();
}

bool TkwPDFPageRanges::IsPageRangeValid(std::string_view AText, int APageCount) {
  std::vector<int> indexes;
  return ParsePageRanges(AText, APageCount, indexes);
}

}  // namespace kw
