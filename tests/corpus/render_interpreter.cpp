// The interpreter over every page of the corpus: no exception escapes and
// no page runs away (a watchdog cancels a page after a generous minute).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "../render/kwRecordingInterpreter.h"
#include "engine/document/kwPDFDocument.h"
#include "support/kwPDFTemplate.h"

TEST(CorpusInterpreter, EveryPageRunsToTheEnd) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  const std::string dir = kwtest::CorpusDir();
  int pages = 0, slowest = 0, listedPages = 0;
  std::string slowestPage;
  for (const auto& entry : manifest) {
    // Every page of the files that are neither damaged nor encrypted is run:
    // the manifest's page counts of those files are the floor asserted below.
    if (entry.Path.rfind("malformed/", 0) != 0 && entry.Passwords.empty())
      listedPages += std::atoi(entry.Pages.c_str());
    kw::TkwPDFDocument doc;
    std::u16string password = kw::TkwPDFUtils::FromUTF8(kwtest::UserPassword(entry));
    doc.PasswordAttemptsLimit = 1;
    doc.OnGetPassword = [&](kw::TkwPDFDocument&, std::u16string& APassword) {
      APassword = password;
      return !password.empty();
    };
    try {
      doc.LoadFromFile(dir + "/" + entry.Path);
    } catch (const std::exception&) {
      continue;  // unreadable files are the loader's tests
    }
    for (int i = 0; i < doc.WalkedPageCount(); ++i) {
      kwtest::TRecordingInterpreter interpreter;
      kw::TkwPDFExportParameters parameters;
      auto start = std::chrono::steady_clock::now();
      bool watchdog = false;
      parameters.CancelCallback = [&] {
        watchdog = std::chrono::steady_clock::now() - start > std::chrono::seconds(60);
        return watchdog;
      };
      EXPECT_NO_THROW(interpreter.Export(*doc.PageInfo(i), parameters)) << entry.Path << " page " << i + 1;
      EXPECT_FALSE(watchdog) << entry.Path << " page " << i + 1 << " ran away";
      int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start).count());
      if (ms > slowest) {
        slowest = ms;
        slowestPage = entry.Path + " page " + std::to_string(i + 1);
      }
      ++pages;
      doc.PageInfo(i)->Pack();
    }
  }
  std::printf("interpreted %d pages; slowest %d ms (%s)\n", pages, slowest, slowestPage.c_str());
  EXPECT_GT(listedPages, 0);
  EXPECT_GE(pages, listedPages);
}
