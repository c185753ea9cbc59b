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

namespace {

// One file of every font kind: Type 1 with FontFile, bare CFF, OpenType
// CFF, TrueType (subset, symbolic without ToUnicode), CID TrueType over
// Identity-H, CID CFF, a predefined CMap, Type 3 (nested too), multiple
// master and a standard symbol font.
const char* const kFontKinds[] = {
    "fonts/type1-fontfile_pdflatex.pdf",          "fonts/type1c-cff_fontfile3.pdf",
    "fonts/opentype-cff_fontfile3-opentype.pdf",  "fonts/truetype-embedded-subset_word-acrobat.pdf",
    "fonts/truetype-no-tounicode.pdf",            "fonts/cidfonttype2-identity-h_multiscript.pdf",
    "fonts/cid-cff_cidfonttype0c_text-clip.pdf",  "fonts/predefined-cmap_UniJIS-UTF16-H.pdf",
    "fonts/type3_matplotlib.pdf",                 "fonts/type3-inside-type3_font.pdf",
    "fonts/mmtype1.pdf",                          "fonts/std14/Symbol.pdf",
};

// The first page as pagelark-cli draws it, as PPM bytes ("" on failure).
std::string RenderFirstPage(const std::string& APath, const std::filesystem::path& APrefix) {
  kwtest::RunCommand({PAGELARK_CLI, "render", APath, "-o", APrefix.string(), "--pages", "1", "--dpi", "36",
                      "--format", "ppm"},
                     300);
  for (const auto& entry : std::filesystem::directory_iterator(APrefix.parent_path()))
    if (entry.path().filename().string().rfind(APrefix.filename().string() + "-", 0) == 0) {
      std::string data = ReadFile(entry.path().string());
      std::filesystem::remove(entry.path());
      return data;
    }
  return {};
}

}  // namespace

// Fonts are written by the document model on a save: the copy must give the
// same text (pagelark-cli's own extraction) and the same first page, drawn by
// us and by poppler. A fixed file of each font kind runs by default, every
// file of the corpus with PAGELARK_CORPUS_FULL=1.
TEST(CorpusSave, FontsKeepTheirTextAndGlyphs) {
  if (kwtest::CorpusManifest().empty()) GTEST_SKIP() << "corpus not present";
  if (!kwtest::HasProgram("pdftoppm") || !kwtest::HasProgram("qpdf")) GTEST_SKIP() << "poppler-utils or qpdf missing";
  const std::string dir = kwtest::CorpusDir();
  std::vector<std::string> files;
  if (kwtest::CorpusFull())
    files = kwtest::CorpusFontAndTextSample();
  else
    for (const char* path : kFontKinds)
      if (std::filesystem::exists(dir + "/" + path)) files.push_back(dir + "/" + path);
  const auto temp = std::filesystem::temp_directory_path() / ("kw-corpus-fonts-" + std::to_string(::getpid()));
  std::filesystem::create_directories(temp);
  const std::string out = (temp / "saved.pdf").string();
  int compared = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    auto saved = kwtest::RunCommand({PAGELARK_CLI, "save", path, out}, 300);
    if (saved.ExitCode != 0) {
      EXPECT_EQ(saved.Signal, 0);
      continue;  // documents that do not open are the other tests' concern
    }
    ++compared;
    auto textBefore = kwtest::RunCommand({PAGELARK_CLI, "text", path, "--pages", "1-3"}, 300);
    auto textAfter = kwtest::RunCommand({PAGELARK_CLI, "text", out, "--pages", "1-3"}, 300);
    EXPECT_EQ(textBefore.ExitCode, textAfter.ExitCode);
    EXPECT_TRUE(textBefore.Output == textAfter.Output) << "text differs";
    // A page drawn by neither (a damaged original) is alike.
    const std::string drawnBefore = RenderFirstPage(path, temp / "a"), drawnAfter = RenderFirstPage(out, temp / "b");
    if (!drawnBefore.empty() || !drawnAfter.empty()) {
      const double ours = PixelDifference(drawnBefore, drawnAfter);
      EXPECT_GE(ours, 0) << "first page not drawn alike in size";
      EXPECT_LT(ours, 0.5) << "first page drawn differently";
    }
    // Poppler is a yardstick for the fonts' files only: elsewhere its picture
    // of the original may be its own reading of damage (a file with two
    // cross-reference sections draws another page for it than for us).
    if (path.find("/fonts/") == std::string::npos && path.find("/text/") == std::string::npos) continue;
    if (kwtest::RunCommand({"qpdf", "--check", path}, 120).ExitCode != 0) continue;
    kwtest::RunCommand({"pdftoppm", "-r", "36", "-f", "1", "-l", "1", "-singlefile", path, (temp / "p").string()}, 120);
    kwtest::RunCommand({"pdftoppm", "-r", "36", "-f", "1", "-l", "1", "-singlefile", out, (temp / "q").string()}, 120);
    const double peer = PixelDifference(ReadFile((temp / "p.ppm").string()), ReadFile((temp / "q.ppm").string()));
    EXPECT_GE(peer, 0);
    EXPECT_LT(peer, 0.5) << "poppler draws the copy's first page differently";
    for (const char* name : {"p.ppm", "q.ppm", "saved.pdf"}) std::filesystem::remove(temp / name);
  }
  EXPECT_GT(compared, 0);
  std::filesystem::remove_all(temp);
}
