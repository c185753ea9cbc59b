// Documents read from a mapped file: the same document as from a copy (also
// after the page walk let go of the pages it read), and a file that shrinks
// on disk while it is open reads zeros instead of faulting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/base/kwPDFFileBytes.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/text/kwPDFPageTextRecognition.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Three pages whose text lies in streams spread over the file, so that
// shrinking the file takes the later pages' objects away.
std::string ThreePages() {
  std::string filler(9000, ' ');
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 200 200] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F 9 0 R >> >> >> endobj\n"
      "4 0 obj << /Type /Page /Parent 2 0 R /Contents 7 0 R /Resources << /Font << /F 9 0 R >> >> >> endobj\n"
      "5 0 obj << /Type /Page /Parent 2 0 R /Contents 8 0 R /Resources << /Font << /F 9 0 R >> >> >> endobj\n"
      "9 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
      "6 0 obj << /Length @LENGTH >>\nstream\nBT /F 12 Tf 10 100 Td (first) Tj ET\nendstream\nendobj\n"
      "% " + filler + "\n"
      "7 0 obj << /Length @LENGTH >>\nstream\nBT /F 12 Tf 10 100 Td (second) Tj ET\nendstream\nendobj\n"
      "% " + filler + "\n"
      "8 0 obj << /Length @LENGTH >>\nstream\nBT /F 12 Tf 10 100 Td (third) Tj ET\nendstream\nendobj\n";
  return kwtest::BuildPDF(body, {.TrailerEntries = "/Root 1 0 R"});
}

std::string PageText(TkwPDFDocument& ADocument, int AIndex) {
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*ADocument.PageInfo(AIndex));
  std::u16string text;
  for (const TkwPDFTextLineRef& line : content->Lines().Items()) text += TkwPDFRecognizedTextUtils::ConvertToString(*line);
  return std::string(text.begin(), text.end());
}

struct TTempFile {
  std::string Path;
  explicit TTempFile(const std::string& AContent) {
    Path = (std::filesystem::temp_directory_path() / ("kw-mapped-" + std::to_string(getpid()) + ".pdf")).string();
    std::ofstream(Path, std::ios::binary) << AContent;
  }
  ~TTempFile() { std::filesystem::remove(Path); }
};

}  // namespace

TEST(MappedFile, ReadsTheSameDocumentAsACopy) {
  TTempFile file(ThreePages());
  TkwPDFDocument copied, mapped;
  copied.LoadFromFile(file.Path);
  mapped.MapFile = true;
  mapped.LoadFromFile(file.Path);
  ASSERT_TRUE(mapped.LoadInfo().FileStream);
  EXPECT_TRUE(mapped.LoadInfo().FileStream->IsMapped());
  EXPECT_FALSE(copied.LoadInfo().FileStream->IsMapped());
  EXPECT_EQ(mapped.Information().FileSize, copied.Information().FileSize);
  ASSERT_EQ(mapped.PageCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PageText(mapped, i), PageText(copied, i)) << i;
  EXPECT_EQ(PageText(mapped, 2), "third");
}

TEST(MappedFile, EmptyAndMissingFilesAreNotMapped) {
  TTempFile empty("");
  EXPECT_FALSE(TkwPDFFileBytes::Map(empty.Path).IsMapped());
  EXPECT_FALSE(TkwPDFFileBytes::Map(empty.Path + ".none").IsMapped());
  EXPECT_FALSE(TkwPDFFileBytes::Map(std::filesystem::temp_directory_path().string()).IsMapped());
  TkwPDFDocument document;
  document.MapFile = true;
  EXPECT_THROW(document.LoadFromFile(empty.Path), EkwPDFError);  // read as before: not a PDF
}

TEST(MappedFile, AFileThatShrinksAfterOpeningReadsZeros) {
  TTempFile file(std::string(3 * 4096 + 10, 'x'));
  TkwPDFFileBytes bytes = TkwPDFFileBytes::Map(file.Path);
  ASSERT_TRUE(bytes.IsMapped());
  ASSERT_EQ(bytes.size(), 3u * 4096 + 10);
  std::filesystem::resize_file(file.Path, 100);
  EXPECT_EQ(bytes[50], 'x');
  EXPECT_EQ(bytes[2 * 4096 + 5], 0);  // a lost page: zeros, no fault
  EXPECT_EQ(bytes[3 * 4096 + 9], 0);
  // Pages let go of are read again: from the file, or as the zeros put over its lost end.
  bytes.DropReadPages();
  EXPECT_EQ(bytes[50], 'x');
  EXPECT_EQ(bytes[2 * 4096 + 5], 0);
  EXPECT_EQ(bytes[4096 + 7], 0);
  TkwPDFFileBytes moved = std::move(bytes);
  EXPECT_EQ(moved.size(), 3u * 4096 + 10);
  EXPECT_EQ(bytes.size(), 0u);
}

TEST(MappedFile, ADocumentWhoseFileShrinksKeepsWhatItReadAndDoesNotCrash) {
  std::string pdf = ThreePages();
  TTempFile file(pdf);
  TkwPDFDocument document;
  document.MapFile = true;
  document.LoadFromFile(file.Path);
  ASSERT_EQ(document.PageCount(), 3);
  EXPECT_EQ(PageText(document, 0), "first");
  std::filesystem::resize_file(file.Path, 4096);  // the later pages' streams are gone
  EXPECT_EQ(PageText(document, 0), "first");      // already read
  std::string third;
  try {
    third = PageText(document, 2);
  } catch (const EkwPDFError&) {
    // a damaged document may also refuse the page
  }
  EXPECT_NE(third, "third");
}
