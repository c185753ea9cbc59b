// pagelark-cli text against pdftotext over the corpus: per page, the F1 of
// the letters and digits must average 0.98, and every page below that must
// be a known difference (text_known_differences.tsv). A fixed sample by
// default, every page of every file with PAGELARK_CORPUS_FULL=1.
#include <gtest/gtest.h>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

TEST(CorpusText, LettersAgreeWithPdftotext) {
  std::string corpus = kwtest::CorpusDir();
  if (corpus.empty()) GTEST_SKIP() << "no corpus";
  if (!kwtest::HasProgram("pdftotext") || !kwtest::HasProgram("python3")) GTEST_SKIP() << "no pdftotext or python3";
  std::string dir = std::string(PAGELARK_SOURCE_DIR) + "/tests/corpus/";
  std::vector<std::string> command = {"python3", dir + "text_compare.py", PAGELARK_CLI, corpus,
                                      dir + "text_known_differences.tsv"};
  if (kwtest::CorpusFull()) command.push_back("--full");
  kwtest::TCommandResult result = kwtest::RunCommand(command, kwtest::CorpusFull() ? 36000 : 600);
  if (result.ExitCode == 77) GTEST_SKIP() << result.Output;
  EXPECT_EQ(result.ExitCode, 0) << result.Output << result.Errors;
  std::cout << result.Output;
}
