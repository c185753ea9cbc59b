// Appending and inserting documents: named destinations that collide are
// renamed (and the links that use them follow), attachments and
// destinations join the target's name trees, and a file or stream appended
// asks for its password through the target's handler and limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/base/kwPDFTextEncoding.h"
#include "engine/document/kwPDFDocument.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

// Two pages; named destinations "first" and "second"; one attachment
// "a.txt"; one outline item.
const char* kTarget =
    "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 7 0 R /Names << /Dests << /Names [(first) [3 0 R /Fit] (second) [4 0 R /Fit]] >>"
    " /EmbeddedFiles << /Names [(a.txt) 5 0 R] >> >> >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    "5 0 obj << /Type /Filespec /F (a.txt) /EF << /F 6 0 R >> >> endobj\n"
    "6 0 obj << /Type /EmbeddedFile /Length @LENGTH >>\nstream\ntarget\nendstream\nendobj\n"
    "7 0 obj << /Type /Outlines /First 8 0 R /Last 8 0 R /Count 1 >> endobj\n"
    "8 0 obj << /Title (T1) /Parent 7 0 R /Dest [3 0 R /Fit] >> endobj\n";

// Two pages; "first" (colliding) and "third" in the name tree, "old" in the
// catalog's old-style dictionary; page 1 links to "first" and, through a
// go-to action, to "old"; attachments "a.txt" (colliding) and "b.txt"; two
// outline items, one to "first".
const char* kSource =
    "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 11 0 R /Dests << /old [4 0 R /XYZ 0 0 0] >>"
    " /Names << /Dests 9 0 R /EmbeddedFiles << /Names [(a.txt) 5 0 R (b.txt) 7 0 R] >> >> >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /NM (L1)"
    " /Dest (first) >> << /Type /Annot /Subtype /Link /Rect [20 20 30 30] /NM (L2) /A << /S /GoTo /D /old >> >>] >>"
    " endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n"
    "5 0 obj << /Type /Filespec /F (a.txt) /EF << /F 6 0 R >> >> endobj\n"
    "6 0 obj << /Type /EmbeddedFile /Length @LENGTH >>\nstream\nhello\nendstream\nendobj\n"
    "7 0 obj << /Type /Filespec /F (b.txt) /EF << /F 8 0 R >> >> endobj\n"
    "8 0 obj << /Type /EmbeddedFile /Length @LENGTH >>\nstream\nbee\nendstream\nendobj\n"
    "9 0 obj << /Kids [10 0 R] >> endobj\n"
    "10 0 obj << /Limits [(first) (third)] /Names [(first) [3 0 R /Fit] (third) [4 0 R /FitH 5]] >> endobj\n"
    "11 0 obj << /Type /Outlines /First 12 0 R /Last 13 0 R /Count 2 >> endobj\n"
    "12 0 obj << /Title (S1) /Parent 11 0 R /Next 13 0 R /Dest (first) >> endobj\n"
    "13 0 obj << /Title (S2) /Parent 11 0 R /Prev 12 0 R /Dest [4 0 R /Fit] >> endobj\n";

TkwBytes Bytes(const char* ATemplate) {
  std::string file = kwtest::BuildPDF(ATemplate);
  return TkwBytes(file.begin(), file.end());
}

// The object number of the page a destination stored in the target leads to.
int32_t PageOf(TkwPDFDocument& ADocument, TkwPDFBase* AValue) {
  TkwPDFBase* value = ADocument.Repository().ResolveReference(AValue);
  auto* array = kwAsArray(value);
  if (!array || array->Count() == 0) return -1;
  return array->GetElement(0)->Number();
}

std::string TextOf(TkwPDFBase* AValue) {
  auto* s = kwAsString(AValue);
  return s && s->ObjectType() == TkwPDFBaseType::otString ? TkwPDFTextEncoding::ToUTF8(s->Text()) : "";
}

}  // namespace

TEST(DocumentMerge, AppendRenamesCollidingDestinationsAndMergesDestinationsAndAttachments) {
  TkwPDFDocument target, source;
  target.LoadFromStream(Bytes(kTarget));
  source.LoadFromStream(Bytes(kSource));
  target.Append(source);
  ASSERT_EQ(target.PageCount(), 4);
  const int32_t page3 = target.PageInfo(2)->Number(), page4 = target.PageInfo(3)->Number();

  TkwPDFCustomTree& dests = target.Catalog().Names().PageDestinations();
  ASSERT_EQ(dests.GetCount(), 5u);
  EXPECT_EQ(PageOf(target, dests.GetStoredValue("first")), target.PageInfo(0)->Number());  // the target's own
  EXPECT_EQ(PageOf(target, dests.GetStoredValue("third")), page4);
  EXPECT_EQ(PageOf(target, dests.GetStoredValue("old")), page4);
  std::string renamed;
  for (const std::string& key : dests.GetKeys())
    if (key != "first" && key != "second" && key != "third" && key != "old") renamed = key;
  ASSERT_FALSE(renamed.empty());
  EXPECT_EQ(PageOf(target, dests.GetStoredValue(renamed)), page3);

  // The copied links lead where they led: the renamed destination, and the
  // old-style name as a string of the name tree.
  TkwPDFArray* annots = target.PageInfo(2)->Data()->Dictionary()->GetArray("Annots");
  ASSERT_TRUE(annots);
  ASSERT_EQ(annots->Count(), 2u);
  auto annot = [&](size_t i) { return kwAsDictionary(target.Repository().ResolveReference(annots->GetElement(i))); };
  EXPECT_EQ(TextOf(annot(0)->GetObject("Dest")), renamed);
  EXPECT_EQ(TextOf(annot(1)->GetDictionary("A")->GetObject("D")), "old");

  // The catalog's tree holds the same entries, flat and sorted.
  TkwPDFDictionary* names = target.Catalog().Dictionary()->GetDictionary("Names");
  TkwPDFArray* pairs = names->GetDictionary("Dests")->GetArray("Names");
  ASSERT_EQ(pairs->Count(), 10u);
  for (size_t i = 2; i < pairs->Count(); i += 2)
    EXPECT_LT(kwAsString(pairs->GetElement(i - 2))->Value(), kwAsString(pairs->GetElement(i))->Value());

  // Attachments: the target's "a.txt", the source's under a new name, "b.txt".
  TkwPDFCustomTree& files = target.Catalog().Names().EmbeddedFileSpecifications();
  ASSERT_EQ(files.GetCount(), 3u);
  EXPECT_TRUE(files.ContainsKey("b.txt"));
  std::vector<std::string> contents;
  for (const std::string& key : files.GetKeys()) {
    auto* spec = kwAsDictionary(files.GetRawValue(key));
    ASSERT_TRUE(spec) << key;
    TkwBytes data = spec->GetDictionary("EF")->GetStream("F")->UncompressedData();
    contents.emplace_back(data.begin(), data.end());
  }
  EXPECT_EQ(contents, (std::vector<std::string>{"target", "hello", "bee"}));
  EXPECT_EQ(names->GetDictionary("EmbeddedFiles")->GetArray("Names")->Count(), 6u);

  // Bookmarks: the source's follow the target's and lead to the copied pages.
  TkwPDFOutlines& outlines = target.Catalog().Outlines();
  std::vector<std::u16string> titles;
  for (TkwPDFOutline* item : outlines.Children()) titles.push_back(item->Title());
  EXPECT_EQ(titles, (std::vector<std::u16string>{u"T1", u"S1", u"S2"}));
  ASSERT_EQ(outlines.Children().size(), 3u);
  ASSERT_TRUE(outlines.Children()[1]->ActualDestination());
  EXPECT_EQ(outlines.Children()[1]->ActualDestination()->Page(), target.PageInfo(2));
  ASSERT_TRUE(outlines.Children()[2]->ActualDestination());
  EXPECT_EQ(outlines.Children()[2]->ActualDestination()->Page(), target.PageInfo(3));
  TkwPDFDictionary* root = target.Catalog().Dictionary()->GetDictionary("Outlines");
  EXPECT_EQ(root->GetInteger("Count"), 3);
  EXPECT_EQ(root->GetDictionary("First")->GetDictionary("Next")->GetTextString("Title"), u"S1");
  EXPECT_EQ(root->GetDictionary("Last")->GetDictionary("Parent"), root);
}

TEST(DocumentMerge, InsertTakesOnlyTheDestinationsOfTheCopiedPagesAndNoAttachments) {
  TkwPDFDocument target, source;
  target.LoadFromStream(Bytes(kTarget));
  source.LoadFromStream(Bytes(kSource));
  target.Pages().Insert(0, source, 1);
  ASSERT_EQ(target.PageCount(), 3);
  TkwPDFCustomTree& dests = target.Catalog().Names().PageDestinations();
  EXPECT_EQ(dests.GetCount(), 4u);  // first, second, third, old
  EXPECT_EQ(PageOf(target, dests.GetStoredValue("third")), target.PageInfo(0)->Number());
  EXPECT_EQ(PageOf(target, dests.GetStoredValue("old")), target.PageInfo(0)->Number());
  EXPECT_EQ(target.Catalog().Names().EmbeddedFileSpecifications().GetCount(), 1u);
}

TEST(DocumentMerge, AppendingAStreamLoadsItIntoAnEmptyDocumentAndAppendsItOtherwise) {
  TkwPDFDocument document;
  document.Append(Bytes(kSource));
  EXPECT_EQ(document.PageCount(), 2);
  EXPECT_EQ(document.Catalog().Names().EmbeddedFileSpecifications().GetCount(), 2u);
  document.Append(Bytes(kTarget));
  EXPECT_EQ(document.PageCount(), 4);
  EXPECT_EQ(document.PageInfo(3)->Bounds(), TkwPDFRectangle(0, 0, 612, 792));
  EXPECT_EQ(document.Catalog().Names().EmbeddedFileSpecifications().GetCount(), 3u);
}

TEST(DocumentMerge, AppendingAnEncryptedFileAsksThroughTheTargetWithItsLimit) {
  if (!kwtest::HasProgram("qpdf")) GTEST_SKIP() << "qpdf not installed";
  auto dir = std::filesystem::temp_directory_path();
  std::string plain = (dir / "kw-merge-plain.pdf").string(), encrypted = (dir / "kw-merge-enc.pdf").string();
  std::ofstream(plain, std::ios::binary) << kwtest::BuildPDF(kSource);
  auto r = kwtest::RunCommand({"qpdf", "--encrypt", "user", "owner", "256", "--", plain, encrypted});
  std::remove(plain.c_str());
  ASSERT_TRUE(r.ExitCode == 0 || r.ExitCode == 3);

  struct TCase {
    int Limit;
    int WrongAnswers;
    bool Appends;
    int Asked;
  } cases[] = {{1, 1, false, 1}, {2, 1, true, 2}, {0, 5, true, 6}};
  for (const TCase& c : cases) {
    TkwPDFDocument target;
    target.LoadFromStream(Bytes(kTarget));
    target.PasswordAttemptsLimit = c.Limit;
    int asked = 0;
    target.OnGetPassword = [&](TkwPDFDocument& ASender, std::u16string& APassword) {
      EXPECT_EQ(&ASender, &target);
      APassword = asked++ < c.WrongAnswers ? u"wrong" : u"user";
      return true;
    };
    if (c.Appends) {
      target.Append(encrypted);
      EXPECT_EQ(target.PageCount(), 4);
    } else {
      EXPECT_THROW(target.Append(encrypted), EkwPDFEncryptionException);
      EXPECT_EQ(target.PageCount(), 2);
    }
    EXPECT_EQ(asked, c.Asked) << "limit " << c.Limit;
  }
  std::remove(encrypted.c_str());
}
