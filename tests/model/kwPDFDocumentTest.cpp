/*
 * Tests for the document model. They load a two-page file from bytes or from an encrypted copy on
 * disk, then check the decoded information dictionary, the load, change and unload callbacks,
 * resource naming, named destinations, the password retry loop, copying pages between documents
 * and XMP metadata. Each test builds its own TkwPDFDocument, so no state is shared between tests.
 * EncryptedFixture needs the external qpdf program, so PasswordFlow skips when qpdf is absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/document/kwPDFDocument.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

// Page 3 has a content stream and fonts FNT0 and FNT1; page 4 has no box of its own and inherits
// the MediaBox of node 2. Object 8's Title is a hex string that begins with a byte order mark, and
// object 9 is a metadata stream whose text is not XML.
const char* kTwoPages =
    "1 0 obj << /Type /Catalog /Pages 2 0 R /Names << /Dests << /Names [(first) [3 0 R /Fit] (second) [4 0 R /Fit]] >> >> >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 612 792] >> endobj\n"
    "3 0 obj << /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /FNT0 6 0 R /FNT1 7 0 R >> >> >> endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R /Rotate 90 >> endobj\n"
    "5 0 obj << /Length @LENGTH >>\nstream\n0 0 m 10 10 l S\nendstream\nendobj\n"
    "6 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
    "7 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Courier >> endobj\n"
    "8 0 obj << /Title <FEFF4E2D6587> /Author (Ann) /CreationDate (D:20240102030405Z) >> endobj\n"
    "9 0 obj << /Type /Metadata /Subtype /XML /Length @LENGTH >>\nstream\nthis is <not> xml\nendstream\nendobj\n";

// The trailer names 1 as the catalog and 8 as the information dictionary; without /Info the
// Information() checks would find no title or author.
std::string Fixture() { return kwtest::BuildPDF(kTwoPages, {.TrailerEntries = "/Root 1 0 R /Info 8 0 R"}); }

// Counts each callback the document fires, so tests can check how many notifications a sequence of
// calls produces.
struct TEvents {
  int Loaded = 0, Unloaded = 0, Changed = 0;
  void Attach(TkwPDFDocument& D) {
    D.OnLoaded = [this](TkwPDFDocument&, const TkwPDFDocumentLoadInfo&) { ++Loaded; };
    D.OnUnloaded = [this](TkwPDFDocument&) { ++Unloaded; };
    D.OnChanged = [this](TkwPDFDocument&) { ++Changed; };
  }
};

// An RC4 128-bit copy of the fixture made by qpdf (user "user", owner "owner").
std::string EncryptedFixture() {
  // Writes the plain fixture, encrypts it with qpdf into a second file, and deletes the plain copy
  // whether or not qpdf succeeded.
  auto dir = std::filesystem::temp_directory_path();
  std::string plain = (dir / "kw-model-plain.pdf").string(), encrypted = (dir / "kw-model-enc.pdf").string();
  std::ofstream(plain, std::ios::binary) << Fixture();
  auto r = kwtest::RunCommand({"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n",
                               "--print=none", "--", plain, encrypted});
  std::remove(plain.c_str());
  // qpdf exits with 3 when it succeeds with warnings, so that code still counts as a usable file.
  // An empty path reports failure, and PasswordFlow asserts on it.
  if (r.ExitCode != 0 && r.ExitCode != 3) return {};
  return encrypted;
}

}  // namespace

TEST(Document, LoadsInformationAndNotifies) {
  TkwPDFDocument doc;
  TEvents events;
  events.Attach(doc);
  std::string file = Fixture();
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  EXPECT_EQ(events.Loaded, 1);
  EXPECT_EQ(doc.PageCount(), 2);
  EXPECT_FALSE(doc.Modified());
  EXPECT_EQ(doc.Information().Title(), u"\u4E2D\u6587");
  EXPECT_EQ(doc.Information().Author(), u"Ann");
  EXPECT_NE(doc.Information().CreationDate(), kwInvalidDate);
  // FileSize is the byte count of the loaded stream, not a value read from the file.
  EXPECT_EQ(doc.Information().FileSize, static_cast<int64_t>(file.size()));
  // Object 9 is stored as the metadata stream but is not XML, so the parsed packet is empty.
  EXPECT_TRUE(doc.Catalog().Metadata().IsEmpty());  // metadata that is not XML
  EXPECT_TRUE(doc.AllowPrinting());

  // Updates nest: only the outermost end reports, once.
  doc.BeginUpdate();
  doc.BeginUpdate();
  // The rotation marks the document modified, but OnChanged waits until the update depth returns
  // to zero.
  doc.PageInfo(0)->RotateBy(TkwPDFRotationAngle::raPlus90);
  doc.EndUpdate();
  EXPECT_EQ(events.Changed, 0);
  doc.EndUpdate();
  EXPECT_EQ(events.Changed, 1);
  EXPECT_TRUE(doc.Modified());

  doc.Clear();
  EXPECT_EQ(events.Unloaded, 2);  // once before the load, once now
  EXPECT_EQ(doc.PageCount(), 0);
  EXPECT_FALSE(doc.Modified());
}

TEST(Document, ResourcesAndNames) {
  TkwPDFDocument doc;
  std::string file = Fixture();
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  TkwPDFResources* resources = doc.PageInfo(0)->Resources();
  ASSERT_TRUE(resources);
  EXPECT_TRUE(resources->Fonts().Contains("FNT0"));
  EXPECT_EQ(resources->GetFont("missing"), nullptr);
  // A new name skips the names in use and moves the counter past them.
  TkwPDFRef<TkwPDFObject> font(new TkwPDFObject(resources));
  // FNT0 and FNT1 come from the page's font dictionary, so the first generated name must avoid
  // both.
  EXPECT_EQ(resources->AddFont(font.get()), "FNT2");
  EXPECT_EQ(resources->AddFont(new TkwPDFObject(resources)), "FNT4");

  // The keys come from the catalog's /Names /Dests array, in the order they are stored there.
  EXPECT_EQ(doc.Catalog().Names().PageDestinations().GetKeys(), (std::vector<std::string>{"first", "second"}));
  // Deleting a page removes the named destinations that target it.
  doc.Pages().Delete(1);
  EXPECT_EQ(doc.Catalog().Names().PageDestinations().GetKeys(), (std::vector<std::string>{"first"}));
}

TEST(Document, PasswordFlow) {
  if (!kwtest::HasProgram("qpdf")) GTEST_SKIP() << "qpdf not installed";
  std::string path = EncryptedFixture();
  ASSERT_FALSE(path.empty());
  // Answers are handed out in order, one per callback call. Limit goes to PasswordAttemptsLimit,
  // and Asked is the expected number of callback calls.
  struct TCase {
    std::vector<std::u16string> Answers;
    int Limit;
    bool Opens;
    int Asked;
  } cases[] = {
      {{u"wrong", u"user"}, 3, true, 2},   // wrong, then right
      {{u"owner"}, 3, true, 1},            // the owner password opens too
      {{u"a", u"b", u"c", u"user"}, 3, false, 3},  // attempts run out
      {{}, 3, false, 1},                   // the user cancels
      {{u"a", u"b", u"c", u"d", u"user"}, 0, true, 5},  // 0: unlimited
  };
  for (auto& c : cases) {
    TkwPDFDocument doc;
    TEvents events;
    events.Attach(doc);
    doc.PasswordAttemptsLimit = c.Limit;
    size_t asked = 0;
    // When the answers run out, the callback returns false, which the loader treats as a cancel.
    // That call still counts, so the cancel case expects exactly 1.
    doc.OnGetPassword = [&](TkwPDFDocument&, std::u16string& APassword) {
      if (asked >= c.Answers.size()) {
        ++asked;
        return false;
      }
      APassword = c.Answers[asked++];
      return true;
    };
    if (c.Opens) {
      doc.LoadFromFile(path);
      EXPECT_EQ(doc.PageCount(), 2);
      EXPECT_TRUE(doc.SecurityOptions().Enabled);
      // The encryption is 128-bit RC4 because qpdf was given key length 128 and --use-aes=n.
      EXPECT_EQ(doc.SecurityOptions().Algorithm, TkwPDFEncryptionAlgorithmType::eatRC128Bit);
      EXPECT_EQ(doc.Information().Author(), u"Ann");  // strings decrypted
    } else {
      try {
        doc.LoadFromFile(path);
        ADD_FAILURE() << "opened";
      } catch (const EkwPDFEncryptionException& e) {
        EXPECT_STREQ(e.what(), skwPDFDocumentIncorrectPassword);
      }
      EXPECT_EQ(doc.PageCount(), 0);
      // Unloaded fires when loading starts and again when the failed load clears the document, so
      // the count is at least 2.
      EXPECT_GE(events.Unloaded, 2);
    }
    EXPECT_EQ(static_cast<int>(asked), c.Asked);
  }
  std::remove(path.c_str());
}

TEST(Document, CopiesPagesFromAnotherDocument) {
  std::string file = Fixture();
  TkwPDFDocument source, target;
  source.LoadFromStream(TkwBytes(file.begin(), file.end()));
  target.LoadFromStream(TkwBytes(file.begin(), file.end()));
  // Inserts the source's page 1, then page 0, ahead of the target's own two pages, which gives 4
  // pages in all.
  target.Pages().Insert(0, source, std::vector<int>{1, 0});
  ASSERT_EQ(target.PageCount(), 4);
  // The source's second page first, then its first; inherited attributes kept.
  EXPECT_EQ(target.PageInfo(0)->NormalizedRotation(), 90);
  EXPECT_EQ(target.PageInfo(1)->NormalizedRotation(), 0);
  EXPECT_EQ(target.PageInfo(0)->Bounds(), TkwPDFRectangle(0, 0, 612, 792));
  TkwBytes content = target.PageInfo(1)->Data()->CommandsData();
  // The content stream text comes back followed by a single trailing space.
  EXPECT_EQ(std::string(content.begin(), content.end()), "0 0 m 10 10 l S ");
  EXPECT_TRUE(target.PageInfo(1)->Resources()->Fonts().Contains("FNT1"));
  EXPECT_TRUE(target.Modified());
  // The source has only 2 pages, so index 7 is rejected.
  EXPECT_THROW(target.Pages().Insert(0, source, 7), EkwPDFArgumentException);
}

TEST(Document, XmpPacketFromInformation) {
  TkwPDFDocument doc;
  std::string file = Fixture();
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  // The subject holds &, < and >, so the test can check that XML escaping is applied when the
  // packet is built.
  doc.Information().SetSubject(u"S & <T>");
  doc.Catalog().Metadata().Update(doc.Information());
  std::string packet = doc.Catalog().Metadata().PacketText();
  // rfind with position 0 matches only at the start, so this checks that the packet begins with
  // the xpacket header.
  EXPECT_EQ(packet.rfind("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\r\n", 0), 0u);
  EXPECT_NE(packet.find("<dc:title>"), std::string::npos);
  EXPECT_NE(packet.find("S &amp; &lt;T&gt;"), std::string::npos);
  // The information dictionary's CreationDate is written in XMP date form with milliseconds and a
  // Z suffix.
  EXPECT_NE(packet.find("<xmp:CreateDate>2024-01-02T03:04:05.000Z</xmp:CreateDate>"), std::string::npos);
  EXPECT_NE(packet.find("<dc:format>application/pdf</dc:format>"), std::string::npos);
}

TEST(Document, StoredXmpPacketReadsWhenAskedFor) {
  // The packet is parsed on first use, after the load; a packet that is not
  // XML stays empty, and an update replaces what was stored.
  const std::string packet =
      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>application/pdf</dc:format>"
      "<dc:source>stored</dc:source></rdf:Description></rdf:RDF></x:xmpmeta>";
  // Runs the same checks with a stored XML packet and with a stored stream that is not XML.
  for (bool xml : {true, false}) {
    std::string body = "1 0 obj << /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >> endobj\n"
                       "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
                       "3 0 obj << /Type /Metadata /Subtype /XML /Length @LENGTH >>\nstream\n" +
                       (xml ? packet : std::string("this is <not> xml")) + "\nendstream\nendobj\n";
    std::string file = kwtest::BuildPDF(body);
    TkwPDFDocument doc;
    doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
    EXPECT_EQ(doc.Catalog().Metadata().IsEmpty(), !xml);
    std::string text = doc.Catalog().Metadata().PacketText();
    EXPECT_EQ(text.find("<dc:source>stored</dc:source>") != std::string::npos, xml) << text;
    doc.Catalog().Metadata().Update(doc.Information());
    // Update rebuilds the packet from the information dictionary, so the stored dc:source entry
    // does not survive.
    EXPECT_EQ(doc.Catalog().Metadata().PacketText().find("stored"), std::string::npos);
  }
}

// CS0 is a device colour space name, CS1 refers to an Indexed array object, and CS2 is a string,
// which is not a colour space.
TEST(Document, ResourceEntriesResolveThroughTheFactory) {
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 10 10] >> endobj\n"
      "3 0 obj << /Type /Page /Resources << /ColorSpace << /CS0 /DeviceRGB /CS1 4 0 R /CS2 (bad) >> >> >> endobj\n"
      "4 0 obj [/Indexed /DeviceRGB 1 <FF000000FF00>] endobj\n");
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  TkwPDFResources* resources = doc.PageInfo(0)->Resources();
  ASSERT_TRUE(resources);
  EXPECT_NE(resources->GetColorSpace("CS0"), nullptr);
  TkwPDFObject* indexed = resources->GetColorSpace("CS1");
  ASSERT_NE(indexed, nullptr);
  // A second lookup returns the same pointer, so the object is created once and then reused.
  EXPECT_EQ(indexed, resources->GetColorSpace("CS1"));  // made once
  // An entry of the wrong kind yields nullptr rather than an exception.
  EXPECT_EQ(resources->GetColorSpace("CS2"), nullptr);
}
