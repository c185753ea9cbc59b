#include "engine/base/kwPDFUtils.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {

void TKeptUntilExit::operator()(TkwPDFDocument* ADocument) const {
  // Reachable from here until the process ends, so leak checkers see no loss.
  static std::vector<TkwPDFDocument*>* kept = new std::vector<TkwPDFDocument*>();
  if (ADocument) kept->push_back(ADocument);
}

TDocumentPtr OpenDocument(const TArgs& AArgs) {
  if (AArgs.Positional.empty()) throw TUsageError{"no input file"};
  TDocumentPtr document(new TkwPDFDocument());
  bool offered = false;
  bool hasPassword = AArgs.Has("--password");
  std::u16string password = TkwPDFUtils::FromUTF8(AArgs.Get("--password"));
  document->PasswordAttemptsLimit = 1;
  document->MapFile = true;  // the process ends with the command: the file need not be copied
  document->OnGetPassword = [&](TkwPDFDocument&, std::u16string& APassword) {
    if (!hasPassword || offered) return false;
    offered = true;
    APassword = password;
    return true;
  };
  document->LoadFromFile(AArgs.Positional[0]);
  document->OnGetPassword = nullptr;
  return document;
}

std::vector<int> SelectedPages(const TArgs& AArgs, int APageCount) {
  std::vector<int> pages;
  if (!AArgs.Has("--pages")) return TkwPDFUtils::ConvertToPageIndexes(APageCount);
  std::string range = AArgs.Get("--pages");
  // A range reaching past the end stops at the last page, as the common tools do.
  std::vector<int> all;
  for (const std::string& part : TkwPDFUtils::Split(range, ",")) {
    std::vector<std::string> ends = TkwPDFUtils::Split(part, "-", 2);
    auto number = [&](const std::string& s) {
      if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
        throw TUsageError{"bad page range: " + range};
      return std::stoi(s);
    };
    int from = number(ends[0]);
    int to = ends.size() > 1 ? number(ends[1]) : from;
    if (from < 1 || to < from) throw TUsageError{"bad page range: " + range};
    for (int p = from; p <= std::min(to, APageCount); ++p) pages.push_back(p - 1);
  }
  return pages;
}

std::vector<int> FindSelectedPages(const TArgs& AArgs, TkwPDFDocument& ADocument, int& APageCount) {
  if (!AArgs.Has("--pages")) {
    APageCount = ADocument.WalkedPageCount();
    return SelectedPages(AArgs, APageCount);
  }
  APageCount = ADocument.PageCount();
  std::vector<int> pages = SelectedPages(AArgs, APageCount);
  for (int index : pages) {
    if (ADocument.IsPageTreeWalked()) break;
    try {
      ADocument.PageInfo(index);
    } catch (const EkwPDFArgumentException&) {
      // Beyond the pages a walk found: the selection is made again below.
    }
  }
  // A page the counts did not lead to made the tree be walked: its count holds.
  if (ADocument.IsPageTreeWalked() && ADocument.PageCount() != APageCount) {
    APageCount = ADocument.PageCount();
    pages = SelectedPages(AArgs, APageCount);
  }
  return pages;
}

void PrintWarnings(std::ostream& AOut, const TkwPDFDocument& ADocument) {
  std::vector<TkwPDFWarning> items = ADocument.Warnings().Items();
  for (const TkwPDFWarning& warning : items) AOut << "Warning: " << warning.ToString() << "\n";
  if (items.size() < ADocument.Warnings().Count())
    AOut << "Warning: " << ADocument.Warnings().Count() - items.size() << " more not listed\n";
}

}  // namespace kw::cli
