// Damaged files against the peers. document_recovery.tsv states, for every
// file of malformed/, how many pages pagelark-cli renders and how many pages
// qpdf, pdfinfo and mutool report. Every row must give a reason where we
// recover fewer pages than the best peer. The test renders every page at a
// few dots per inch and checks the count against the table, and checks the
// table's peer counts against the installed peers: for a fixed sample of the
// files, or for all of them in the full run (PAGELARK_CORPUS_FULL=1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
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

// The files the default run renders and asks the peers about: those whose
// pages are recovered by a rule of their own (a scan for page objects, kids
// read as pages, a tree that repeats a page, a catalog found by a scan, a
// damaged trailer), and a few that must stay empty.
const std::set<std::string> kSample = {
    "malformed/broken-objstream.pdf",               // page objects stand in for a missing tree
    "malformed/circular-page-tree.pdf",             // a kid that is its own ancestor
    "malformed/fuzz-qpdf-388571629.fuzz.pdf",       // a catalog found by its Pages entry
    "malformed/fuzz-qpdf-389339260.fuzz.pdf",       // the trailer's root is no catalog
    "malformed/fuzz-qpdf-57639.fuzz.pdf",           // kids without a type read as pages
    "malformed/fuzz-qpdf-69977_page-tree.fuzz.pdf", // a root with a damaged type read as a node
    "malformed/fuzz-qpdf-69977e.fuzz.pdf",          // a header buried in image data
    "malformed/fuzz-qpdf-70306.fuzz.pdf",           // no cross-reference data that can be read
    "malformed/fuzz-qpdf-70306b_huge-objid.fuzz.pdf", // a tree short of its Count
    "malformed/fuzz-qpdf-71624.fuzz.pdf",           // the catalog found by the scan has no tree
    "malformed/handbuilt-no-catalog.pdf",           // nothing to show
    "malformed/pdfium-bug_544880_loop.pdf",         // a root that is its own kid
    "malformed/pdfium-trailer-as-hexstring.pdf",    // a damaged trailer
};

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
  int compared = 0, rendered = 0;
  for (const auto& entry : manifest) {
    if (entry.Path.rfind("malformed/", 0) != 0) continue;
    auto row = table.find(entry.Path);
    if (row == table.end()) {
      ADD_FAILURE() << entry.Path << " has no row in document_recovery.tsv";
      continue;
    }
    const std::string path = dir + "/" + entry.Path;
    const TRow& expected = row->second;
    const int best = std::max({PeerPages(expected.Qpdf), PeerPages(expected.Pdfinfo), PeerPages(expected.Mutool)});
    EXPECT_TRUE(expected.Ours >= best || !expected.Reason.empty())
        << entry.Path << ": " << expected.Ours << " pages where a peer reports " << best << ", and no reason given";
    ++compared;
    if (!kwtest::CorpusFull() && !kSample.count(entry.Path)) continue;
    EXPECT_EQ(RenderedPages(path, out), expected.Ours) << entry.Path;
    ++rendered;
    if (peers) {
      auto qpdf = kwtest::RunCommand({"qpdf", "--show-npages", path}, 60);
      std::string q = qpdf.Output.empty() ? "-" : CountAfter("\n" + qpdf.Output, "\n");
      EXPECT_EQ(q, expected.Qpdf) << entry.Path << " (qpdf)";
      EXPECT_EQ(CountAfter(kwtest::RunCommand({"pdfinfo", path}, 60).Output, "Pages:"), expected.Pdfinfo)
          << entry.Path << " (pdfinfo)";
      EXPECT_EQ(CountAfter(kwtest::RunCommand({"mutool", "info", path}, 60).Output, "Pages:"), expected.Mutool)
          << entry.Path << " (mutool)";
    }
  }
  std::filesystem::remove_all(out);
  // The manifest lists 38 damaged files; the sample names files it holds.
  EXPECT_GE(compared, 38);
  EXPECT_GE(rendered, static_cast<int>(kwtest::CorpusFull() ? compared : kSample.size()));
}

// Objects of damaged files (the files whose document could once not be
// built: pagelark-cli object then reads the raw store): each stream decodes
// to the bytes qpdf decodes (checked against qpdf itself when installed).
TEST(CorpusRecovery, ObjectsOfDamagedFilesDecodeLikeQpdf) {
  const std::string dir = kwtest::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "corpus not present";
  struct TCase {
    const char* Path;
    int Object;
    size_t Size;
  } cases[] = {
      {"malformed/broken-objstream.pdf", 6, 593},
      {"malformed/invalid-root-ref.pdf", 10, 4184},
      {"malformed/pdf-parse-03-invalid.pdf", 28, 4853},
      {"malformed/pdfjs-poppler-395-fuzzed-sig.pdf", 15, 37},
      {"malformed/fuzz-qpdf-70306.fuzz.pdf", 23, 5771},
      {"malformed/fuzz-qpdf-70306.fuzz.pdf", 26, 91603},
  };
  const bool qpdf = kwtest::HasProgram("qpdf");
  for (const TCase& c : cases) {
    const std::string path = dir + "/" + c.Path;
    if (!std::filesystem::exists(path)) continue;
    SCOPED_TRACE(std::string(c.Path) + " object " + std::to_string(c.Object));
    auto ours = kwtest::RunCommand({PAGELARK_CLI, "object", path, std::to_string(c.Object), "--decoded"}, 60);
    EXPECT_EQ(ours.ExitCode, 0) << ours.Errors;
    EXPECT_EQ(ours.Output.size(), c.Size);
    if (qpdf) {
      auto theirs = kwtest::RunCommand(
          {"qpdf", "--show-object=" + std::to_string(c.Object), "--filtered-stream-data", path}, 60);
      EXPECT_TRUE(ours.Output == theirs.Output);
    }
  }
}
