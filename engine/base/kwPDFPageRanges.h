#pragma once
// Page ranges as users write them ("1,3,5-7", one-based) and page indexes
// (zero-based).
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class TkwPDFPageRanges {
public:
  static std::string ConvertToPageRanges(const std::vector<int>& APageIndexes);
  static std::vector<int> ConvertToPageIndexes(int APageCount);
  // Parses "1,3,5-7" against a page count; false for text outside the pages.
  static bool ParsePageRanges(std::string_view AText, int APageCount, std::vector<int>& APageIndexes);
  static bool IsPageRangeValid(std::string_view AText, int APageCount);
};

}  // namespace kw
