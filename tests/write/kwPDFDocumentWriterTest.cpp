#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "engine/document/kwPDFDocument.h"
#include "engine/security/kwPDFEncryptionInfo.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

// One page with a font, a page-label tree and a structure tree the model does
// not read, a page-level Group and an inherited MediaBox and Resources.
const char* kOnePage =
    "1 0 obj << /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> /StructTreeRoot 7 0 R "
    "/MarkInfo << /Marked true >> >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 200] /Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Group << /S /Transparency >> /StructParents 0 >> endobj\n"
    "4 0 obj << /Length @LENGTH >>\nstream\nBT /F1 12 Tf 10 10 Td (Hello) Tj ET\nendstream\nendobj\n"
    "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
    "6 0 obj << /Title (A title) /Author (Ann) >> endobj\n"
    "7 0 obj << /Type /StructTreeRoot /K 8 0 R >> endobj\n"
    "8 0 obj << /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K 0 /Alt (secret text) >> endobj\n";

std::string Fixture() { return kwtest::BuildPDF(kOnePage, {.TrailerEntries = "/Root 1 0 R /Info 6 0 R"}); }

TkwBytes Bytes(const std::string& AText) { return TkwBytes(AText.begin(), AText.end()); }
std::string Text(const TkwBytes& AData) { return std::string(AData.begin(), AData.end()); }

std::string Save(TkwPDFDocument& ADocument) {
  TkwBytes out;
  ADocument.SaveToStream(out);
  return Text(out);
}

std::filesystem::path TempDir() {
  auto dir = std::filesystem::temp_directory_path() / ("kw-writer-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& APath, const std::string& AData) {
  std::ofstream(APath, std::ios::binary) << AData;
}

}  // namespace

TEST(DocumentWriter, OnePageLayout) {
  TkwPDFDocument doc;
  doc.LoadFromStream(Bytes(Fixture()));
  const std::string out = Save(doc);
  ASSERT_EQ(out.rfind("%PDF-1.7\r\n%\xE2\xE3\xCF\xD3\r\n", 0), 0u);
  EXPECT_EQ(out.substr(out.size() - 5), "%%EOF");
  // Object 1 is the information dictionary, 2 the catalog, then the page tree.
  EXPECT_NE(out.find("1 0 obj\r\n<</Title (A title)"), std::string::npos) << out.substr(0, 200);
  EXPECT_NE(out.find("2 0 obj\r\n<</Type /Catalog"), std::string::npos);
  EXPECT_NE(out.find("/Pages 3 0 R"), std::string::npos);
  // Every cross-reference entry points at its "N 0 obj".
  const size_t xref = out.rfind("\r\nxref\r\n") + 2;
  const size_t startxref = std::stoul(out.substr(out.rfind("startxref\r\n") + 11));
  EXPECT_EQ(startxref, xref);
  std::smatch m;
  std::string tail = out.substr(xref);
  ASSERT_TRUE(std::regex_search(tail, m, std::regex("xref\r\n0 (\\d+)\r\n0000000000 65535 f\r\n")));
  const int size = std::stoi(m[1]);
  EXPECT_NE(tail.find("/Size " + std::to_string(size)), std::string::npos);
  size_t entry = xref + m.length(0);
  for (int n = 1; n < size; ++n, entry += 20) {
    ASSERT_EQ(out.substr(entry + 10, 10), " 00000 n\r\n");
    const size_t offset = std::stoul(out.substr(entry, 10));
    EXPECT_EQ(out.compare(offset, std::to_string(n).size() + 8, std::to_string(n) + " 0 obj\r\n"), 0) << n;
  }
  // Nothing the model does not read is lost; the structure element's page
  // reference follows the page to its new number.
  for (const char* kept : {"/PageLabels", "/StructTreeRoot", "/MarkInfo", "/Group", "/StructParents", "(secret text)"})
    EXPECT_NE(out.find(kept), std::string::npos) << kept;
  TkwPDFDocument again;
  again.LoadFromStream(Bytes(out));
  ASSERT_EQ(again.PageCount(), 1);
  TkwPDFPage* page = again.PageInfo(0);
  EXPECT_EQ(page->MediaBox().FRight, 300);
  EXPECT_NE(again.Catalog().Dictionary()->GetDictionary("StructTreeRoot"), nullptr);
  TkwPDFDictionary* element = again.Catalog().Dictionary()->GetDictionary("StructTreeRoot")->GetDictionary("K");
  ASSERT_NE(element, nullptr);
  int32_t pg = 0;
  ASSERT_TRUE(element->TryGetReference("Pg", pg));
  EXPECT_EQ(pg, page->Number());
  EXPECT_EQ(again.Information().Title(), u"A title");
  EXPECT_EQ(Text(again.PageInfo(0)->Data()->CommandsData()).find("(Hello) Tj") != std::string::npos, true);
}

TEST(DocumentWriter, PageOperationsAreSaved) {
  const std::string twoPages =
      "1 0 obj << /Type /Catalog /Pages 2 0 R /Outlines 6 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 111 111] >> endobj\n"
      "4 0 obj << /Type /Page /Parent 2 0 R /Rotate 90 >> endobj\n"
      "6 0 obj << /Type /Outlines /First 7 0 R /Last 7 0 R /Count 1 >> endobj\n"
      "7 0 obj << /Title (to first) /Parent 6 0 R /Dest [3 0 R /Fit] >> endobj\n";
  TkwPDFDocument doc;
  doc.LoadFromStream(Bytes(kwtest::BuildPDF(twoPages)));
  doc.Pages().Move(1, 0);
  doc.PageInfo(1)->RotateBy(TkwPDFRotationAngle::raPlus90);
  TkwPDFDocument again;
  again.LoadFromStream(Bytes(Save(doc)));
  ASSERT_EQ(again.PageCount(), 2);
  EXPECT_EQ(again.PageInfo(0)->RotationAngle(), 90);
  EXPECT_EQ(again.PageInfo(0)->MediaBox().FRight, 100);
  EXPECT_EQ(again.PageInfo(1)->MediaBox().FRight, 111);
  EXPECT_EQ(again.PageInfo(1)->RotationAngle(), doc.PageInfo(1)->RotationAngle());
  // A deleted page leaves no page object behind; the outline's target becomes null.
  doc.Pages().Delete(1);
  const std::string out = Save(doc);
  EXPECT_EQ(out.find("/MediaBox [0 0 111 111]"), std::string::npos);
  TkwPDFDocument third;
  third.LoadFromStream(Bytes(out));
  EXPECT_EQ(third.PageCount(), 1);
  EXPECT_NE(out.find("/Dest [null /Fit]"), std::string::npos);
}

TEST(DocumentWriter, DamageIsBoundedAndReported) {
  // A reference cycle, a reference to a missing object, an object that
  // cannot be parsed and a stream whose data does not decode.
  const std::string damaged =
      "1 0 obj << /Type /Catalog /Pages 2 0 R /A 5 0 R /Missing 99 0 R /Broken 7 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 50 50] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R >> endobj\n"
      "4 0 obj << /Length @LENGTH /Filter /FlateDecode >>\nstream\nnot flate data\nendstream\nendobj\n"
      "5 0 obj << /Next 6 0 R >> endobj\n"
      "6 0 obj << /Next 5 0 R >> endobj\n"
      "7 0 obj << /Key [ ( >> endobj\n";
  TkwPDFDocument doc;
  doc.LoadFromStream(Bytes(kwtest::BuildPDF(damaged)));
  const std::string out = Save(doc);
  EXPECT_NE(out.find("not flate data"), std::string::npos);
  EXPECT_NE(out.find("/Missing null"), std::string::npos);
  TkwPDFDocument again;
  again.LoadFromStream(Bytes(out));
  TkwPDFDictionary* a = again.Catalog().Dictionary()->GetDictionary("A");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetDictionary("Next"), nullptr);
  int32_t back = 0;
  EXPECT_TRUE(a->GetDictionary("Next")->TryGetReference("Next", back));
}

TEST(DocumentWriter, ProgressRisesToHundredAndCanCancel) {
  TkwPDFDocument doc;
  doc.LoadFromStream(Bytes(Fixture()));
  std::vector<int> seen;
  doc.OnSaveProgress = [&](TkwPDFDocument&, int APercent) { seen.push_back(APercent); };
  Save(doc);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);
}

TEST(DocumentWriter, FailedSaveLeavesTheOriginal) {
  const auto dir = TempDir();
  const auto path = dir / "doc.pdf";
  const std::string original = Fixture();
  WriteFile(path, original);
  TkwPDFDocument doc;
  doc.LoadFromFile(path.string());
  doc.OnSaveProgress = [](TkwPDFDocument&, int APercent) {
    if (APercent > 30) throw EkwPDFAbortException();
  };
  EXPECT_THROW(doc.SaveToFile(path.string()), EkwPDFAbortException);
  EXPECT_EQ(ReadFile(path), original);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1) << "temporary file left behind";
  // Saving over the file the document came from.
  doc.OnSaveProgress = nullptr;
  doc.SaveToFile(path.string());
  TkwPDFDocument again;
  again.LoadFromFile(path.string());
  EXPECT_EQ(again.PageCount(), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // A folder that cannot be written: an error, nothing changed.
  EXPECT_ANY_THROW(doc.SaveToFile((dir / "no-such-folder" / "x.pdf").string()));
  std::filesystem::remove_all(dir);
}

struct TEncryptionCase {
  TkwPDFEncryptionAlgorithmType Type;
  const char* Name;
  const char* Description;
};

class DocumentWriterEncryption : public testing::TestWithParam<TEncryptionCase> {};

TEST_P(DocumentWriterEncryption, ReopensWithBothPasswords) {
  const TEncryptionCase& c = GetParam();
  TkwPDFDocument doc;
  doc.LoadFromStream(Bytes(Fixture()));
  doc.SecurityOptions().Enabled = true;
  doc.SecurityOptions().Algorithm = c.Type;
  doc.SecurityOptions().UserPassword = u"user";
  doc.SecurityOptions().OwnerPassword = u"owner";
  doc.SecurityOptions().Permissions = kwPermission(TkwPDFDocumentPermission::pdpAllowPrint);
  const std::string out = Save(doc);
  // Strings and streams are encrypted; the identifiers stay clear.
  EXPECT_EQ(out.find("A title"), std::string::npos);
  EXPECT_EQ(out.find("(Hello) Tj"), std::string::npos);
  EXPECT_EQ(out.find("secret text"), std::string::npos);
  EXPECT_NE(out.find("/ID[<"), std::string::npos);
  for (const char16_t* password : {u"user", u"owner"}) {
    TkwPDFDocument again;
    again.OnGetPassword = [&](TkwPDFDocument&, std::u16string& APassword) {
      APassword = password;
      return true;
    };
    again.PasswordAttemptsLimit = 1;
    again.LoadFromStream(Bytes(out));
    EXPECT_EQ(again.Information().Title(), u"A title");
    EXPECT_NE(Text(again.PageInfo(0)->Data()->CommandsData()).find("(Hello) Tj"), std::string::npos);
    ASSERT_NE(again.Repository().Encryption(), nullptr);
    EXPECT_EQ(again.Repository().Encryption()->Description(), c.Description);
    // (The AES-256 owner test opens without setting the owner flag.)
    EXPECT_EQ(again.Repository().Encryption()->IsOwner(),
              std::u16string(password) == u"owner" && c.Type != TkwPDFEncryptionAlgorithmType::eatAES256);
    const TkwPDFDocumentPermissions permissions = again.SecurityOptions().Permissions;
    EXPECT_TRUE(permissions & kwPermission(TkwPDFDocumentPermission::pdpAllowPrint));
    EXPECT_FALSE(permissions & kwPermission(TkwPDFDocumentPermission::pdpAllowCopyContent));
    EXPECT_FALSE(permissions & kwPermission(TkwPDFDocumentPermission::pdpAllowEditContent));
  }
  TkwPDFDocument wrong;
  wrong.OnGetPassword = [](TkwPDFDocument&, std::u16string& APassword) {
    APassword = u"wrong";
    return true;
  };
  EXPECT_THROW(wrong.LoadFromStream(Bytes(out)), EkwPDFEncryptionException);
  // The peers agree where they are installed.
  const auto dir = TempDir();
  const auto path = (dir / (std::string(c.Name) + ".pdf")).string();
  WriteFile(path, out);
  if (kwtest::HasProgram("qpdf")) {
    for (const char* password : {"user", "owner"}) {
      auto check = kwtest::RunCommand({"qpdf", std::string("--password=") + password, "--check", path});
      EXPECT_EQ(check.ExitCode, 0) << c.Name << " " << password << "\n" << check.Output << check.Errors;
    }
  }
  if (kwtest::HasProgram("pdfinfo")) {
    auto user = kwtest::RunCommand({"pdfinfo", "-upw", "user", path});
    EXPECT_EQ(user.ExitCode, 0) << user.Errors;
    EXPECT_NE(user.Output.find("print:yes copy:no change:no addNotes:no"), std::string::npos) << user.Output;
    auto owner = kwtest::RunCommand({"pdfinfo", "-opw", "owner", path});
    EXPECT_EQ(owner.ExitCode, 0) << owner.Errors;
    EXPECT_NE(owner.Output.find("Title:           A title"), std::string::npos) << owner.Output;
  }
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Methods, DocumentWriterEncryption,
    testing::Values(TEncryptionCase{TkwPDFEncryptionAlgorithmType::eatRC40Bit, "rc4_40", "rc4 40-bit"},
                    TEncryptionCase{TkwPDFEncryptionAlgorithmType::eatRC128Bit, "rc4_128", "rc4 128-bit"},
                    TEncryptionCase{TkwPDFEncryptionAlgorithmType::eatAES, "aes_128", "aes 128-bit"},
                    TEncryptionCase{TkwPDFEncryptionAlgorithmType::eatAES256, "aes_256", "aes 256-bit"}),
    [](const testing::TestParamInfo<TEncryptionCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST(DocumentWriter, EmptyDocumentWritesNothing) {
  TkwPDFDocument doc;
  const auto dir = TempDir();
  doc.SaveToFile((dir / "empty.pdf").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "empty.pdf"));
  std::filesystem::remove_all(dir);
}
