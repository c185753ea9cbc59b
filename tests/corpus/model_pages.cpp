// Page count, page sizes (CropBox/MediaBox rules) and rotations of every
// corpus file agree with pdfinfo wherever pdfinfo reads the file cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <regex>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

// Files where we deliberately differ from pdfinfo.
const std::map<std::string, std::string> kKnownDifferences = {
    // No MediaBox anywhere: the page bounds stay empty; pdfinfo assumes US Letter.
    {"malformed/handbuilt-mediabox-missing.pdf", "no MediaBox"},
};


struct TPage {
  double Width = -1, Height = -1;
  int Rotation = -1;
};

}  // namespace

TEST(CorpusPages, SizesAndRotationsAgreeWithPdfinfo) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  if (!kwtest::HasProgram("pdfinfo")) GTEST_SKIP() << "pdfinfo not installed";
  const std::string dir = kwtest::CorpusDir();
  int compared = 0;
  for (const auto& entry : manifest) {
    if (kKnownDifferences.count(entry.Path)) continue;
    std::string path = dir + "/" + entry.Path;
    std::string password = kwtest::UserPassword(entry);
    std::vector<std::string> pw = password.empty() ? std::vector<std::string>{} : std::vector<std::string>{"-upw", password};

    std::vector<std::string> count = {"pdfinfo"};
    count.insert(count.end(), pw.begin(), pw.end());
    count.push_back(path);
    auto peer = kwtest::RunCommand(count, 60);
    std::smatch m;
    if (peer.ExitCode != 0 || !peer.Errors.empty() || !std::regex_search(peer.Output, m, std::regex(R"(Pages:\s+(\d+))")))
      continue;
    std::string pages = m[1];
    std::vector<std::string> boxes = {"pdfinfo", "-f", "1", "-l", pages, "-box"};
    boxes.insert(boxes.end(), pw.begin(), pw.end());
    boxes.push_back(path);
    peer = kwtest::RunCommand(boxes, 120);
    if (peer.ExitCode != 0 || !peer.Errors.empty()) continue;  // pdfinfo itself stumbled

    std::vector<std::string> ours = {PAGELARK_CLI, "info", path, "--pages", "1-" + pages};
    if (!password.empty()) ours.insert(ours.end(), {"--password", password});
    auto info = kwtest::RunCommand(ours, 120);
    ASSERT_EQ(info.Signal, 0) << entry.Path;
    EXPECT_NE(info.Output.find("Pages: " + pages + "\n"), std::string::npos) << entry.Path << "\n" << info.Errors;

    std::map<int, TPage> expected, actual;
    std::regex crop(R"(Page\s+(\d+) CropBox:\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+))");
    for (auto it = std::sregex_iterator(peer.Output.begin(), peer.Output.end(), crop); it != std::sregex_iterator(); ++it) {
      TPage& p = expected[std::stoi((*it)[1])];
      p.Width = std::fabs(std::stod((*it)[4]) - std::stod((*it)[2]));
      p.Height = std::fabs(std::stod((*it)[5]) - std::stod((*it)[3]));
    }
    std::regex rot(R"(Page\s+(\d+) rot:\s+(-?\d+))");
    for (auto it = std::sregex_iterator(peer.Output.begin(), peer.Output.end(), rot); it != std::sregex_iterator(); ++it)
      expected[std::stoi((*it)[1])].Rotation = ((std::stoi((*it)[2]) % 360) + 360) % 360;
    std::regex size(R"(Page (\d+) size: ([\d.]+) x ([\d.]+) pts)");
    for (auto it = std::sregex_iterator(info.Output.begin(), info.Output.end(), size); it != std::sregex_iterator(); ++it) {
      actual[std::stoi((*it)[1])].Width = std::stod((*it)[2]);
      actual[std::stoi((*it)[1])].Height = std::stod((*it)[3]);
    }
    std::regex ourRot(R"(Page (\d+) rot: (\d+))");
    for (auto it = std::sregex_iterator(info.Output.begin(), info.Output.end(), ourRot); it != std::sregex_iterator(); ++it)
      actual[std::stoi((*it)[1])].Rotation = std::stoi((*it)[2]);
    for (auto& [page, e] : expected) {
      const TPage& a = actual[page];
      EXPECT_NEAR(a.Width, e.Width, 0.011) << entry.Path << " page " << page;
      EXPECT_NEAR(a.Height, e.Height, 0.011) << entry.Path << " page " << page;
      EXPECT_EQ(a.Rotation, e.Rotation) << entry.Path << " page " << page;
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}
