// Damaged files against the peers. document_recovery.tsv states, for every
// file of malformed/, how many pages pagelark-cli renders and how many pages
// qpdf, pdfinfo and mutool report. The test renders every page at a few dots
// per inch and checks the count against the table, checks the table's peer
// counts against the installed peers, and fails where we recover fewer pages
// than the best peer and no reason stands beside the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

struct TRow {
  int Ours = 0;
  std::string Qpdf, Pdfinfo, Mutool;  // a page count, or "-" when the peer fails
  std::string Reason;
};

std::map<std::string, TRow> ReadTable() {
  std::map<std::string, TRow> rows;
  std::ifstream in(std::string(PAGELARK_SOURCE_DIR) + "/tests/corpus/document_recovery.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 5) {
      ADD_FAILURE() << "short row in document_recovery.tsv: " << line;
      continue;
    }
    rows[cells[0]] = {std::atoi(cells[1].c_str()), cells[2], cells[3], cells[4], cells.size() > 5 ? cells[5] : ""};
  }
  return rows;
}

int PeerPages(const std::string& ACount) { return ACount == "-" ? 0 : std::atoi(ACount.c_str()); }

// The number after APrefix at the start of a line of AText, or "-".
std::string CountAfter(const std::string& AText, const std::string& APrefix) {
  size_t at = AText.find(APrefix);
  if (at == std::string::npos || (at > 0 && AText[at - 1] != '\n')) return "-";
  size_t from = at + APrefix.size();
  while (from < AText.size() && AText[from] == ' ') ++from;
  size_t to = AText.find_first_not_of("0123456789", from);
  return to == from ? "-" : AText.substr(from, to - from);
}

// Pages pagelark-cli renders from APath: the page images it writes.
int RenderedPages(const std::string& APath, const std::filesystem::path& ADir) {
  std::filesystem::remove_all(ADir);
  std::filesystem::create_directories(ADir);
  auto run = kwtest::RunCommand(
      {PAGELARK_CLI, "render", APath, "-o", (ADir / "p").string(), "--dpi", "4", "--format", "ppm"}, 120);
  EXPECT_EQ(run.Signal, 0) << APath;
  int pages = 0;
  for (const auto& file : std::filesystem::directory_iterator(ADir))
    pages += file.path().extension() == ".ppm" && std::filesystem::file_size(file.path()) > 0;
  return pages;
}

}  // namespace

TEST(CorpusRecovery, DamagedFilesRecoverAsManyPagesAsTheBestPeer) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  const std::map<std::string, TRow> table = ReadTable();
  const std::string dir = kwtest::CorpusDir();
  const bool peers = kwtest::HasProgram("qpdf") && kwtest::HasProgram("pdfinfo") && kwtest::HasProgram("mutool");
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("pagelark-recovery-" + std::to_string(::getpid()));
  int compared = 0;
  for (const auto& entry : manifest) {
    if (entry.Path.rfind("malformed/", 0) != 0) continue;
    auto row = table.find(entry.Path);
    if (row == table.end()) {
      ADD_FAILURE() << entry.Path << " has no row in document_recovery.tsv";
      continue;
    }
    const std::string path = dir + "/" + entry.Path;
    const TRow& expected = row->second;
    EXPECT_EQ(RenderedPages(path, out), expected.Ours) << entry.Path;
    const int best = std::max({PeerPages(expected.Qpdf), PeerPages(expected.Pdfinfo), PeerPages(expected.Mutool)});
    EXPECT_TRUE(expected.Ours >= best || !expected.Reason.empty())
        << entry.Path << ": " << expected.Ours << " pages where a peer reports " << best << ", and no reason given";
    if (peers) {
      auto qpdf = kwtest::RunCommand({"qpdf", "--show-npages", path}, 60);
      std::string q = qpdf.Output.empty() ? "-" : CountAfter("\n" + qpdf.Output, "\n");
      EXPECT_EQ(q, expected.Qpdf) << entry.Path << " (qpdf)";
      EXPECT_EQ(CountAfter(kwtest::RunCommand({"pdfinfo", path}, 60).Output, "Pages:"), expected.Pdfinfo)
          << entry.Path << " (pdfinfo)";
      EXPECT_EQ(CountAfter(kwtest::RunCommand({"mutool", "info", path}, 60).Output, "Pages:"), expected.Mutool)
          << entry.Path << " (mutool)";
    }
    ++compared;
  }
  std::filesystem::remove_all(out);
  // The manifest lists 38 damaged files.
  EXPECT_GE(compared, 38);
}
