// pagelark-cli text and search on a small document: pages end with a form
// feed, a match prints its page, rectangle and line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "support/kwRunCommand.h"
#include "text/kwTextTestSupport.h"

namespace {

std::string WriteDocument() {
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 /MediaBox [0 0 612 792]"
      " /Resources << /Font << /F1 7 0 R >> >> >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\nBT /F1 10 Tf 72 700 Td (First page) Tj 0 -14 Td (second line) Tj ET\n"
      "endstream\nendobj\n"
      "5 0 obj << /Type /Page /Parent 2 0 R /Contents 6 0 R /CropBox [10 20 600 780] >> endobj\n"
      "6 0 obj << /Length @LENGTH >>\nstream\nBT /F1 10 Tf 72 700 Td (the R\\351sum\\351 page) Tj ET\nendstream\nendobj\n"
      "7 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >> endobj\n";
  // One file per test: ctest runs the tests of this file side by side.
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string path = (std::filesystem::temp_directory_path() / ("kw-cli-text-" + name + ".pdf")).string();
  std::ofstream(path, std::ios::binary) << kwtest::BuildPDF(body);
  return path;
}

}  // namespace

TEST(CliText, PagesEndWithAFormFeed) {
  std::string path = WriteDocument();
  kwtest::TCommandResult all = kwtest::RunCommand({PAGELARK_CLI, "text", path});
  EXPECT_EQ(all.ExitCode, 0) << all.Errors;
  EXPECT_EQ(all.Output, "First page\nsecond line\n\fthe R\u00e9sum\u00e9 page\n\f");
  kwtest::TCommandResult second = kwtest::RunCommand({PAGELARK_CLI, "text", path, "--pages", "2", "--threads", "2"});
  EXPECT_EQ(second.Output, "the R\u00e9sum\u00e9 page\n\f");
  std::remove(path.c_str());
}

TEST(CliText, SearchPrintsPageRectangleAndLine) {
  std::string path = WriteDocument();
  kwtest::TCommandResult r = kwtest::RunCommand({PAGELARK_CLI, "search", path, "resume"});
  EXPECT_EQ(r.ExitCode, 0) << r.Errors;
  // "the " is 16.68 points of Helvetica at 10 points, in the page's own coordinates.
  EXPECT_EQ(r.Output.substr(0, 8), "2\t88.68 ");
  EXPECT_NE(r.Output.find("\tthe R\u00e9sum\u00e9 page\n"), std::string::npos);
  EXPECT_EQ(kwtest::RunCommand({PAGELARK_CLI, "search", path, "resume", "--exact-diacritics"}).Output, "");
  EXPECT_EQ(kwtest::RunCommand({PAGELARK_CLI, "search", path, "LINE", "--case-sensitive"}).Output, "");
  EXPECT_EQ(kwtest::RunCommand({PAGELARK_CLI, "search", path}).ExitCode, 2);
  std::remove(path.c_str());
}
