// pagelark-cli info over every corpus file: it never dies by a signal, and
// its page count agrees with the manifest wherever qpdf reads the file cleanly.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

// About 220 corpus files pass qpdf --check cleanly (measured; the largest ones
// can exceed the 60 s limit on a loaded machine, hence the margin).
constexpr int kMinCompared = 180;

}  // namespace

TEST(CorpusInfo, PageCountsAgreeWithTheManifest) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  bool haveQpdf = kwtest::HasProgram("qpdf");
  const std::string dir = kwtest::CorpusDir();
  int compared = 0, damaged = 0, damagedWithWarnings = 0;
  for (const auto& entry : manifest) {
    std::string path = dir + "/" + entry.Path;
    std::string password = kwtest::UserPassword(entry);
    std::vector<std::string> args = {PAGELARK_CLI, "info", path};
    if (!password.empty()) args.insert(args.end(), {"--password", password});
    auto info = kwtest::RunCommand(args, 60);
    EXPECT_EQ(info.Signal, 0) << entry.Path;
    // 3: wrong or missing password; 4: a security handler we do not support.
    EXPECT_TRUE(info.ExitCode == 0 || info.ExitCode == 1 || info.ExitCode == 3 || info.ExitCode == 4) << entry.Path;
    if (info.ExitCode == 0) {
      // Every document that opens says how much was repaired; damaged ones mostly something.
      size_t at = info.Output.find("Warnings: ");
      EXPECT_NE(at, std::string::npos) << entry.Path;
      if (entry.Path.rfind("malformed/", 0) == 0 && at != std::string::npos) {
        ++damaged;
        damagedWithWarnings += std::atoi(info.Output.c_str() + at + 10) > 0;
      }
    }
    if (!haveQpdf || entry.Pages.empty() || !std::isdigit(static_cast<unsigned char>(entry.Pages[0]))) continue;
    // Only files that qpdf checks without a warning or an error count.
    std::vector<std::string> peer = {"qpdf", "--check", path};
    if (!password.empty()) peer.insert(peer.begin() + 1, "--password=" + password);
    auto check = kwtest::RunCommand(peer, 60);
    if (check.ExitCode != 0) continue;
    std::string expected = "Pages: " + entry.Pages.substr(0, entry.Pages.find(' ')) + "\n";
    EXPECT_NE(info.Output.find(expected), std::string::npos)
        << entry.Path << "\n" << info.Output << info.Errors;
    ++compared;
  }
  if (haveQpdf) {
    EXPECT_GE(compared, kMinCompared);
  }
  EXPECT_GE(damagedWithWarnings * 2, damaged) << damagedWithWarnings << " of " << damaged << " damaged files warn";
}
