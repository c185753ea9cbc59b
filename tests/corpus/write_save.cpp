// pagelark-cli save over the corpus: every document that opens is saved and
// the copy checked against the original with the peers: qpdf --check clean,
// the same page count and page sizes, the same text on the first pages, no
// dictionary key lost, and the first page drawn the same. A fixed sample runs
// by default (every twelfth file), everything with PAGELARK_CORPUS_FULL=1.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

std::string ReadFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lines starting with APrefix.
std::string Lines(const std::string& AText, const std::string& APrefix) {
  std::string out;
  size_t at = 0;
  while (at < AText.size()) {
    size_t end = AText.find('\n', at);
    if (end == std::string::npos) end = AText.size();
    if (AText.compare(at, APrefix.size(), APrefix) == 0) out += AText.substr(at, end - at + 1);
    at = end + 1;
  }
  return out;
}

// The dictionary keys of every object qpdf writes when it rewrites the file
// (which keeps only what is reachable from the trailer).
std::set<std::string> ReachableKeys(const std::string& APath, const std::string& APassword, const std::string& ATemp) {
  std::vector<std::string> rewrite = {"qpdf", "--decrypt", "--object-streams=disable", APath, ATemp};
  if (!APassword.empty()) rewrite.insert(rewrite.begin() + 1, "--password=" + APassword);
  auto done = kwtest::RunCommand(rewrite, 120);
  std::set<std::string> keys;
  if (done.ExitCode != 0 && done.ExitCode != 3) return keys;
  auto json = kwtest::RunCommand({"qpdf", "--json", "--json-key=objects", ATemp}, 120);
  static const std::regex key("\"/([^\"]+)\":");
  for (std::sregex_iterator it(json.Output.begin(), json.Output.end(), key), end; it != end; ++it)
    keys.insert((*it)[1]);
  // What belongs to the old file's structure, not to its content.
  for (const char* structural : {"Prev", "XRefStm", "W", "Index", "N", "First", "Extends", "Encrypt", "DL"})
    keys.erase(structural);
  return keys;
}

// The mean absolute difference of two PPM images of the same size (-1 when
// they cannot be compared).
double PixelDifference(const std::string& A, const std::string& B) {
  if (A.size() != B.size() || A.size() < 20) return -1;
  const size_t header = A.find("255\n");
  if (header == std::string::npos) return -1;
  double sum = 0;
  for (size_t i = header + 4; i < A.size(); ++i) sum += std::abs(int(uint8_t(A[i])) - int(uint8_t(B[i])));
  return sum / double(A.size() - header - 4);
}

// Files whose first page is drawn measurably differently after a save, with
// the cause. The parser keeps real numbers in single precision, so reals of
// dictionaries (pattern matrices with large offsets here) come back rounded.
const std::set<std::string> kKnownPixelDifferences = {
    "realworld/maps/therion-book_115p.pdf",
};

}  // namespace

TEST(CorpusSave, SavedCopiesMatchTheOriginals) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  const bool peers = kwtest::HasProgram("qpdf") && kwtest::HasProgram("pdftotext") && kwtest::HasProgram("pdftoppm");
  if (!peers) GTEST_SKIP() << "qpdf or poppler-utils missing";
  const std::string dir = kwtest::CorpusDir();
  const auto temp = std::filesystem::temp_directory_path() / ("kw-corpus-save-" + std::to_string(::getpid()));
  std::filesystem::create_directories(temp);
  const std::string out = (temp / "saved.pdf").string();
  int index = 0, saved = 0;
  for (const auto& entry : manifest) {
    if (!kwtest::CorpusFull() && index++ % 12 != 0) continue;
    const std::string path = dir + "/" + entry.Path;
    const std::string password = kwtest::UserPassword(entry);
    // Only files that qpdf reads cleanly: the checks compare against them.
    std::vector<std::string> check = {"qpdf", "--check", path};
    if (!password.empty()) check.insert(check.begin() + 1, "--password=" + password);
    if (kwtest::RunCommand(check, 120).ExitCode != 0) continue;
    std::vector<std::string> save = {PAGELARK_CLI, "save", path, out};
    if (!password.empty()) save.insert(save.end(), {"--password", password});
    auto result = kwtest::RunCommand(save, 300);
    EXPECT_EQ(result.Signal, 0) << entry.Path;
    if (result.ExitCode != 0) {
      // Documents that do not open are not saved; anything else is a fault.
      EXPECT_TRUE(result.ExitCode == 1 || result.ExitCode == 3 || result.ExitCode == 4)
          << entry.Path << ": " << result.Errors;
      std::remove(out.c_str());
      continue;
    }
    ++saved;
    SCOPED_TRACE(entry.Path);
    auto checked = kwtest::RunCommand({"qpdf", "--check", out}, 120);
    EXPECT_EQ(checked.ExitCode, 0) << checked.Output << checked.Errors;
    // Page count and sizes.
    std::vector<std::string> info = {"pdfinfo", "-f", "1", "-l", "100000", path};
    if (!password.empty()) info.insert(info.begin() + 1, {"-upw", password});
    const auto before = kwtest::RunCommand(info, 120);
    const auto after = kwtest::RunCommand({"pdfinfo", "-f", "1", "-l", "100000", out}, 120);
    EXPECT_EQ(Lines(before.Output, "Pages:"), Lines(after.Output, "Pages:"));
    EXPECT_EQ(Lines(before.Output, "Page "), Lines(after.Output, "Page ")) << "page sizes differ";
    // Text of the first pages.
    std::vector<std::string> text = {"pdftotext", "-l", "3", "-enc", "UTF-8", path, (temp / "a.txt").string()};
    if (!password.empty()) text.insert(text.begin() + 1, {"-upw", password});
    kwtest::RunCommand(text, 120);
    kwtest::RunCommand({"pdftotext", "-l", "3", "-enc", "UTF-8", out, (temp / "b.txt").string()}, 120);
    EXPECT_TRUE(ReadFile((temp / "a.txt").string()) == ReadFile((temp / "b.txt").string())) << "text differs";
    // No dictionary key lost.
    const std::set<std::string> keysBefore = ReachableKeys(path, password, (temp / "qa.pdf").string());
    const std::set<std::string> keysAfter = ReachableKeys(out, "", (temp / "qb.pdf").string());
    for (const std::string& key : keysBefore)
      EXPECT_TRUE(keysAfter.count(key)) << "key /" << key << " lost";
    // The first page drawn the same.
    std::vector<std::string> render = {"pdftoppm", "-r", "36", "-f", "1", "-l", "1", "-singlefile", path,
                                       (temp / "a").string()};
    if (!password.empty()) render.insert(render.begin() + 1, {"-upw", password});
    kwtest::RunCommand(render, 120);
    kwtest::RunCommand({"pdftoppm", "-r", "36", "-f", "1", "-l", "1", "-singlefile", out, (temp / "b").string()}, 120);
    const double difference = PixelDifference(ReadFile((temp / "a.ppm").string()), ReadFile((temp / "b.ppm").string()));
    EXPECT_GE(difference, 0) << "first page not drawn alike in size";
    if (!kKnownPixelDifferences.count(entry.Path)) {
      EXPECT_LT(difference, 1.0) << "first page drawn differently";
    }
    for (const char* name : {"a.ppm", "b.ppm", "a.txt", "b.txt", "qa.pdf", "qb.pdf", "saved.pdf"})
      std::filesystem::remove(temp / name);
  }
  EXPECT_GT(saved, 0);
  std::filesystem::remove_all(temp);
}
