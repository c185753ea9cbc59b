// pagelark-cli's exit statuses on small fixtures.
#include <gtest/gtest.h>

#include <cstdio>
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

const char* kCatalog =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 10 10] >> endobj\n"
    "3 0 obj << /Type /Page >> endobj\n";

}  // namespace

TEST(CliExitStatus, EachFailureHasItsOwnStatus) {
  const std::string plain = WriteFixture("kw-cli-plain.pdf", kwtest::BuildPDF(kCatalog));
  const std::string pubsec = WriteFixture(
      "kw-cli-pubsec.pdf",
      kwtest::BuildPDF(std::string(kCatalog) + "9 0 obj << /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 >> endobj\n",
                       {.TrailerEntries = "/Root 1 0 R /Encrypt 9 0 R /ID [<01> <01>]"}));
  const std::string folder = std::filesystem::temp_directory_path().string();
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    std::string Says;
  } cases[] = {
      {{"info", plain}, 0, ""},
      {{"info", folder}, 1, folder},
      {{"info"}, 2, "usage"},
      {{"info", pubsec, "--password", "x"}, 4, "security method Pagelark does not support"},
  };
  for (const TCase& c : cases) {
    std::vector<std::string> args = {PAGELARK_CLI};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    auto r = kwtest::RunCommand(args);
    SCOPED_TRACE(r.Errors);
    EXPECT_EQ(r.ExitCode, c.Status);
    EXPECT_NE(r.Errors.find(c.Says), std::string::npos);
  }
  std::remove(plain.c_str());
  std::remove(pubsec.c_str());
}
