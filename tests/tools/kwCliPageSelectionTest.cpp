// pagelark-cli render and text read the pages of --pages; what they write
// must not depend on whether the page tree's counts could be trusted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

std::string WriteFixture(const std::string& AName, const std::string& AContent) {
  auto path = std::filesystem::temp_directory_path() / AName;
  std::ofstream(path, std::ios::binary) << AContent;
  return path.string();
}

// A page whose text is its own number, in a tree whose root says ACount.
std::string TwoNodeTree(const std::string& ARootCount, const std::string& ANodeCount) {
  std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages " + ARootCount + " /Kids [3 0 R 4 0 R] /MediaBox [0 0 40 20] "
                     "/Resources << /Font << /F 9 0 R >> >> >> endobj\n"
                     "3 0 obj << /Type /Pages " + ANodeCount + " /Kids [5 0 R 6 0 R] >> endobj\n"
                     "4 0 obj << /Type /Page /Contents 7 0 R >> endobj\n"
                     "5 0 obj << /Type /Page /Contents 10 0 R >> endobj\n"
                     "6 0 obj << /Type /Page /Contents 11 0 R >> endobj\n"
                     "9 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  auto content = [](int ANumber, const char* AText) {
    std::string ops = std::string("BT /F 12 Tf 2 5 Td (") + AText + ") Tj ET";
    return std::to_string(ANumber) + " 0 obj << /Length " + std::to_string(ops.size()) + " >> stream\n" + ops +
           "\nendstream endobj\n";
  };
  return body + content(10, "one") + content(11, "two") + content(7, "three");
}

}  // namespace

TEST(CliPageSelection, RenderAndTextReadTheSamePagesWhateverTheCounts) {
  const std::string out = (std::filesystem::temp_directory_path() / "kw-cli-pages").string();
  struct TCase {
    const char* Name;
    std::string File;
    int Pages;  // what a walk of the tree finds
  } cases[] = {
      {"sound counts", TwoNodeTree("/Count 3", "/Count 2"), 3},
      {"a node's count lies", TwoNodeTree("/Count 3", "/Count 1"), 3},
      {"the root says too many", TwoNodeTree("/Count 12", "/Count 11"), 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string file = WriteFixture("kw-cli-pages.pdf", kwtest::BuildPDF(c.File));
    for (int page = 1; page <= 4; ++page) std::filesystem::remove(out + "-" + std::to_string(page) + ".ppm");
    auto r = kwtest::RunCommand({PAGELARK_CLI, "render", file, "-o", out, "--pages", "2-4", "--format", "ppm",
                                 "--dpi", "36"});
    EXPECT_EQ(r.ExitCode, 0) << r.Errors;
    // Pages 2 and 3; no 4th, and one digit as for three pages.
    EXPECT_TRUE(std::filesystem::exists(out + "-2.ppm"));
    EXPECT_TRUE(std::filesystem::exists(out + "-3.ppm"));
    EXPECT_FALSE(std::filesystem::exists(out + "-4.ppm"));
    auto text = kwtest::RunCommand({PAGELARK_CLI, "text", file, "--pages", "3-9"});
    EXPECT_EQ(text.ExitCode, 0) << text.Errors;
    EXPECT_NE(text.Output.find("three"), std::string::npos);
    EXPECT_EQ(text.Output.find("two"), std::string::npos);
    std::filesystem::remove(file);
  }
  for (int page = 1; page <= 4; ++page) std::filesystem::remove(out + "-" + std::to_string(page) + ".ppm");
}
