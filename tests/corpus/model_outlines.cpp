// pagelark-cli info --outline against mutool's outline listing: the same
// titles, depths and pages, in order, on the corpus files that have one.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

struct TItem {
  int Depth = 0;
  std::string Title, Page;
  bool operator==(const TItem&) const = default;
};

std::string Printable(std::string AText) {
  for (char& c : AText)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return AText;
}

// mutool writes titles with C escapes (\\, \", \r, \x05, …); control
// characters become spaces, as in ours.
std::string Unescape(const std::string& AText) {
  std::string text;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] != '\\' || i + 1 == AText.size()) {
      text += AText[i];
      continue;
    }
    char c = AText[++i];
    if (c == 'x' && i + 2 < AText.size()) {
      text += static_cast<char>(std::stoi(AText.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else if (std::string("nrtfbv").find(c) != std::string::npos) {
      text += ' ';
    } else {
      text += c;
    }
  }
  return Printable(text);
}

// Ours: two spaces per level, the title, a tab, the page or "-".
std::vector<TItem> ParseOurs(const std::string& AOutput) {
  std::vector<TItem> items;
  std::istringstream in(AOutput);
  for (std::string line; std::getline(in, line);) {
    size_t tab = line.rfind('\t');
    if (tab == std::string::npos) continue;
    size_t spaces = line.find_first_not_of(' ');
    items.push_back({static_cast<int>(spaces / 2), line.substr(spaces, tab - spaces), line.substr(tab + 1)});
  }
  return items;
}

// mutool: a mark, one tab per level plus one, the title in quotes, a tab
// and a link ("#page=N&…" inside the document).
std::vector<TItem> ParseMutool(const std::string& AOutput) {
  std::vector<TItem> items;
  std::istringstream in(AOutput);
  for (std::string line; std::getline(in, line);) {
    size_t open = line.find('"'), close = line.rfind('"');
    if (line.empty() || open == std::string::npos || close <= open) {
      // A title with a line break continues the previous item.
      if (!items.empty()) items.back().Title += " " + line;
      continue;
    }
    TItem item;
    item.Depth = static_cast<int>(open) - 2;
    item.Title = Unescape(line.substr(open + 1, close - open - 1));
    size_t page = line.find("#page=", close);
    item.Page = page == std::string::npos ? "-" : std::to_string(std::atoi(line.c_str() + page + 6));
    if (item.Page == "0") item.Page = "-";
    items.push_back(item);
  }
  return items;
}

}  // namespace

TEST(CorpusOutlines, AgreeWithMutool) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  if (!kwtest::HasProgram("mutool")) GTEST_SKIP() << "mutool not installed";
  const std::string dir = kwtest::CorpusDir();
  int withOutline = 0, agreeing = 0, index = 0, outlineFolderDiffers = 0;
  for (const auto& entry : manifest) {
    // The default run takes the outline folder and every eighth file.
    bool sampled = entry.Path.rfind("outlines/", 0) == 0 || index++ % 8 == 0;
    if (!kwtest::CorpusFull() && !sampled) continue;
    std::string path = dir + "/" + entry.Path;
    std::string password = kwtest::UserPassword(entry);
    std::vector<std::string> peerArgs = {"mutool", "show"};
    if (!password.empty()) peerArgs.insert(peerArgs.end(), {"-p", password});
    peerArgs.insert(peerArgs.end(), {path, "outline"});
    auto peer = kwtest::RunCommand(peerArgs, 60);
    std::vector<TItem> expected = ParseMutool(peer.Output);
    if (peer.ExitCode != 0 || expected.empty()) continue;
    std::vector<std::string> args = {PAGELARK_CLI, "info", path, "--outline"};
    if (!password.empty()) args.insert(args.end(), {"--password", password});
    auto ours = kwtest::RunCommand(args, 60);
    EXPECT_EQ(ours.Signal, 0) << entry.Path;
    ++withOutline;
    std::vector<TItem> got = ParseOurs(ours.Output);
    if (got == expected) {
      ++agreeing;
      continue;
    }
    outlineFolderDiffers += entry.Path.rfind("outlines/", 0) == 0;
    size_t i = 0;
    while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
    std::cout << "differs: " << entry.Path << ": " << got.size() << " items, mutool " << expected.size() << "; first difference at "
                  << i << (i < got.size() ? ": ours " + got[i].Title + " @" + got[i].Page : std::string())
                  << (i < expected.size() ? " / mutool " + expected[i].Title + " @" + expected[i].Page : std::string())
              << "\n";
  }
  std::cout << agreeing << " of " << withOutline << " outlines agree with mutool\n";
  EXPECT_GT(withOutline, 0);
  // Titles, depths and pages agree on at least 95 % of the corpus; the
  // default sample is too small for a share and allows one peer quirk.
  if (kwtest::CorpusFull())
    EXPECT_GE(agreeing * 100, withOutline * 95) << agreeing << " of " << withOutline;
  else
    EXPECT_LE(withOutline - agreeing, 1) << agreeing << " of " << withOutline;
  EXPECT_EQ(outlineFolderDiffers, 0);
}
