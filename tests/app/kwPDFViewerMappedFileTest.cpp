// The viewer maps the file it opens: saving the document over that very file
// (a new file renamed over the old) leaves what is shown intact, and a file
// another program shrinks in place reads as damage, not a crash.
#include <unistd.h>

#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/viewer/kwPDFViewer.h"
#include "engine/base/kwPDFFileBytes.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Three pages whose text streams lie far apart in the file, so that cutting
// the file short takes the later pages' contents away.
std::string ThreePages() {
  std::string filler(9000, ' '), body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 200] >> endobj\n"
      "9 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  const char* words[] = {"first", "second", "third"};
  for (int i = 0; i < 3; ++i) {
    body += std::to_string(3 + i) + " 0 obj << /Type /Page /Parent 2 0 R /Contents " + std::to_string(6 + i) +
            " 0 R /Resources << /Font << /F 9 0 R >> >> >> endobj\n";
    body += std::to_string(6 + i) + " 0 obj << /Length @LENGTH >>\nstream\nBT /F 12 Tf 10 100 Td (" + words[i] +
            ") Tj ET\nendstream\nendobj\n% " + filler + "\n";
  }
  return kwtest::BuildPDF(body, {.TrailerEntries = "/Root 1 0 R"});
}

struct TFile {
  std::string Path = (std::filesystem::temp_directory_path() / ("kw-viewer-map-" + std::to_string(getpid()) + ".pdf")).string();
  explicit TFile(const std::string& AContent) { std::ofstream(Path, std::ios::binary) << AContent; }
  ~TFile() { std::filesystem::remove(Path); }
};

std::u16string AllText(TkwPDFViewer& AViewer) {
  AViewer.SelectAll();
  return AViewer.SelectedText();
}

}  // namespace

TEST(ViewerMappedFile, SavingOverTheOpenFileKeepsTheViewAndWritesTheWholeDocument) {
  TFile file(ThreePages());
  TkwPDFViewer v;
  v.resize(600, 400);
  v.show();
  v.LoadFromFile(file.Path);
  ASSERT_NE(v.Document()->LoadInfo().FileStream, nullptr);
  EXPECT_TRUE(v.Document()->LoadInfo().FileStream->IsMapped());
  // Saved before the later pages were ever read: they come from the mapping.
  v.Document()->Information().SetTitle(u"Saved over itself");
  v.Document()->SaveToFile(file.Path, false, true);
  std::u16string shown = AllText(v);
  EXPECT_NE(shown.find(u"third"), std::u16string::npos);

  TkwPDFViewer reopened;
  reopened.LoadFromFile(file.Path);
  EXPECT_EQ(reopened.PageCount(), 3);
  EXPECT_EQ(reopened.Document()->Information().Title(), u"Saved over itself");
  EXPECT_EQ(AllText(reopened), shown);
  // And once more, over the file the second viewer maps now.
  reopened.Document()->SaveToFile(file.Path, false, true);
  TkwPDFDocument check;
  check.LoadFromFile(file.Path);
  EXPECT_EQ(check.WalkedPageCount(), 3);
}

TEST(ViewerMappedFile, AFileCutShortByAnotherProgramIsDamageNotACrash) {
  TFile file(ThreePages());
  TkwPDFViewer v;
  v.resize(600, 400);
  v.show();
  v.LoadFromFile(file.Path);
  std::filesystem::resize_file(file.Path, 4096);  // the later pages' contents are gone
  v.SetCurrentPageIndex(2);
  QImage shot = v.viewport()->grab().toImage();  // paints what it can
  EXPECT_FALSE(shot.isNull());
  EXPECT_TRUE(QTest::qWaitFor([&] { return v.Renderer().IsIdle(); }, 10000));
  EXPECT_EQ(AllText(v).find(u"third"), std::u16string::npos);
}
