// pagelark-cli object on files whose document cannot be built: the objects
// are still read one by one from the cross-reference data or a scan.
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

// The trailer's root is a string and no catalog is anywhere in the file:
// no document, but objects 2 and 4 are intact.
const char* kNoCatalog =
    "1 0 obj (not a catalog) endobj\n"
    "2 0 obj << /Kind /Intact /Size 7 >> endobj\n"
    "4 0 obj << /Length @LENGTH /Filter /ASCIIHexDecode >>\nstream\n48656C6C6F>\nendstream\nendobj\n";

}  // namespace

TEST(CliObject, ReadsObjectsOfFilesWithoutADocument) {
  const std::string withXRef = WriteFixture("kw-cli-object-xref.pdf", kwtest::BuildPDF(kNoCatalog));
  // No cross-reference data, no trailer, no header: found by the scan alone.
  std::string body = kwtest::BuildPDF(kNoCatalog, {.AppendXRef = false});
  body.erase(0, body.find("1 0 obj"));
  const std::string bare = WriteFixture("kw-cli-object-bare.pdf", body);
  for (const std::string& file : {withXRef, bare}) {
    SCOPED_TRACE(file);
    // The document itself cannot be opened.
    EXPECT_EQ(kwtest::RunCommand({PAGELARK_CLI, "info", file}).ExitCode, 1);
    struct TCase {
      std::vector<std::string> Args;
      int Status;
      std::string Output, Errors;
    } cases[] = {
        {{"2"}, 0, "/Kind /Intact", ""},
        {{"4", "--decoded"}, 0, "Hello", ""},
        {{"4"}, 0, "/Filter /ASCIIHexDecode", ""},
        {{"9"}, 1, "", "Object 9 not found"},
    };
    for (const TCase& c : cases) {
      std::vector<std::string> args = {PAGELARK_CLI, "object", file};
      args.insert(args.end(), c.Args.begin(), c.Args.end());
      auto r = kwtest::RunCommand(args);
      SCOPED_TRACE(c.Args[0] + " " + r.Errors);
      EXPECT_EQ(r.ExitCode, c.Status);
      EXPECT_NE(r.Output.find(c.Output), std::string::npos) << r.Output;
      EXPECT_NE(r.Errors.find(c.Errors), std::string::npos);
    }
  }
  std::remove(withXRef.c_str());
  std::remove(bare.c_str());
}
