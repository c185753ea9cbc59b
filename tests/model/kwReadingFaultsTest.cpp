/*
 * Loads small PDFs and checks how the reader copes with awkward input: filter parameters given by
 * reference, load callbacks, file-system errors, unsupported security handlers, hybrid and
 * two-field cross-reference streams, and composite fonts with a descendant that is not a CIDFont.
 * Each test writes object text and passes it to kwtest::BuildPDF, which yields the file that is
 * loaded. The file is then read through TkwPDFDocument, either from bytes or from a path on disk.
 * The assertions look at the repository (streams, the recovery flag), at page information and
 * resources, or at the exception that loading throws.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/document/kwPDFDocument.h"
#include "engine/fonts/kwPDFType1Font.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Minimal object tree shared by several tests: a catalog, a page tree with one kid, and a page
// with no entries of its own, so the only media box (10 x 10) sits on the page tree node.
const char* kCatalog =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 10 10] >> endobj\n"
    "3 0 obj << /Type /Page >> endobj\n";

// Reads a file held in a string through the byte-stream path and returns the document on the heap,
// so callers can reach its repository and pages; any exception from LoadFromStream reaches the
// test.
std::unique_ptr<TkwPDFDocument> Load(const std::string& AFile) {
  auto doc = std::make_unique<TkwPDFDocument>();
  doc->LoadFromStream(TkwBytes(AFile.begin(), AFile.end()));
  return doc;
}

// Renders bytes as lowercase hex pairs, each followed by a space, so decoded data compares as
// readable text; for example bytes 1 and 255 give "01 ff ", and no bytes give an empty string.
std::string Hex(const TkwBytes& AData) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : AData) out += {digits[b >> 4], digits[b & 15], ' '};
  return out;
}

}  // namespace

// Two rows of a PNG "Up" predictor over three columns, deflated, read
// through ASCIIHex: 01 02 03, then 01+01 02+00 03+FF.
TEST(ReadingFaults, DecodeParmsGivenByReference) {
  // The closing > is the ASCIIHex end-of-data mark.
  const std::string flated = "789c63626462666264f80f000144010b>";
  // Predictor 12 is PNG Up on every row; with the default of one colour at 8 bits, Columns 3 makes
  // each row three bytes.
  const std::string parms = "<< /Predictor 12 /Columns 3 >>";
  // Entries go into the stream dictionary; Extra holds the objects those entries refer to, and it
  // is empty when the parameters are written inline.
  struct TCase {
    std::string Entries, Extra;
  } cases[] = {
      {"/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null 6 0 R]", "6 0 obj " + parms + " endobj\n"},
      {"/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms 7 0 R",
       "6 0 obj " + parms + " endobj\n7 0 obj [null 6 0 R] endobj\n"},
      {"/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null " + parms + "]", ""},
  };
  // The cases give the same parameters as an array element that is a reference, as a reference to
  // an array that itself holds a reference, and inline; the null entry goes with ASCIIHexDecode,
  // which takes no parameters.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entries);
    auto doc = Load(kwtest::BuildPDF(std::string(kCatalog) + "5 0 obj << " + c.Entries + " /Length @LENGTH >>\nstream\n" +
                                     flated + "\nendstream\nendobj\n" + c.Extra));
    TkwPDFStream* stream = doc->Repository().GetStream(5);
    ASSERT_TRUE(stream);
    // Up adds each byte to the one above it modulo 256, so in the second row 03 plus FF wraps
    // round to 02.
    EXPECT_EQ(Hex(stream->UncompressData()), "01 02 03 02 02 02 ");
    // Reading resolves into a copy: the stream's own array keeps its reference.
    if (auto* array = kwAsArray(stream->Dictionary()->GetValue("DecodeParms"))) {
      // Element 1 must be a dictionary exactly when the parameters were written inline (Extra
      // empty); where they came by reference, it must still not be one after decoding.
      EXPECT_EQ(array->GetElement(1)->ObjectType() == TkwPDFBaseType::otDictionary, c.Extra.empty());
    }
  }
}

TEST(ReadingFaults, LoadedHandlersSeeTheFileNameAndSize) {
  // A real file on disk gives LoadFromFile a name and a size to report.
  auto path = std::filesystem::temp_directory_path() / "kw-reading-faults.pdf";
  const std::string file = kwtest::BuildPDF(kCatalog);
  // Binary mode keeps the bytes on disk equal in number to file.size(), which the size check
  // relies on.
  std::ofstream(path, std::ios::binary) << file;
  TkwPDFDocument doc;
  std::string seenName;
  int64_t seenSize = -1;
  // The handler copies what Information() holds while it runs, so the test shows the name and size
  // are set before OnLoaded fires.
  doc.OnLoaded = [&](TkwPDFDocument& D, const TkwPDFDocumentLoadInfo&) {
    seenName = D.Information().FileName;
    seenSize = D.Information().FileSize;
  };
  doc.LoadFromFile(path.string());
  EXPECT_EQ(seenName, path.string());
  EXPECT_EQ(seenSize, static_cast<int64_t>(file.size()));
  // The file is left behind only if LoadFromFile throws.
  std::filesystem::remove(path);
}

TEST(ReadingFaults, FileSystemErrorsNameThePath) {
  const auto folder = std::filesystem::temp_directory_path();
  const auto missing = folder / "kw-no-such-file.pdf";
  // A folder and a path that does not exist must each raise EkwPDFFileException with the path in
  // its message, and leave the document without pages.
  for (const auto& path : {folder, missing}) {
    TkwPDFDocument doc;
    try {
      doc.LoadFromFile(path.string());
      // Reached only when loading did not throw; an exception of another type escapes and fails
      // the test.
      ADD_FAILURE() << "opened " << path;
    } catch (const EkwPDFFileException& e) {
      EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos);
    }
    EXPECT_EQ(doc.PageCount(), 0);
  }
}

TEST(ReadingFaults, SecurityHandlersOtherThanTheStandardOneAreUnsupported) {
  // Both dictionaries must be refused, including the one that names /Standard with V 3 and R 3.
  const std::string encrypt[] = {
      "<< /Filter /Adobe.PubSec /SubFilter /adbe.pkcs7.s5 /V 4 /R 4 /Recipients [<00>] >>",
      "<< /Filter /Standard /V 3 /R 3 /O <00> /U <00> /P -4 >>",
  };
  for (const std::string& e : encrypt) {
    SCOPED_TRACE(e);
    // Root is given explicitly alongside Encrypt, which points at object 9, and ID.
    const std::string file = kwtest::BuildPDF(std::string(kCatalog) + "9 0 obj " + e + " endobj\n",
                                              {.TrailerEntries = "/Root 1 0 R /Encrypt 9 0 R /ID [<01> <01>]"});
    TkwPDFDocument doc;
    int asked = 0;
    // Counts each call and declines; the comma expression increments, then yields false.
    doc.OnGetPassword = [&](TkwPDFDocument&, std::u16string&) { return ++asked, false; };
    EXPECT_THROW(doc.LoadFromStream(TkwBytes(file.begin(), file.end())), EkwPDFUnsupportedSecurityException);
    EXPECT_EQ(asked, 0);  // no password is asked for
  }
}

// A classic table that leaves object 5 to the cross-reference stream its
// trailer names (XRefStm): 5 lives in object stream 6.
TEST(ReadingFaults, HybridFilesReadTheTrailersXRefStream) {
  // W [1 2 1] makes each entry four bytes: a type, a two-byte field and a one-byte field. Index [5
  // 1] covers object 5 alone, and 02 0006 00 reads as type 2, compressed, in object stream 6 at
  // index 0. First 4 skips the header "5 0 ", which is four bytes.
  const std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [5 0 R] /Count 1 >> endobj\n"
      "6 0 obj << /Type /ObjStm /N 1 /First 4 /Length @LENGTH >>\nstream\n5 0 << /Type /Page /MediaBox [0 0 30 40] >>\nendstream\nendobj\n"
      "7 0 obj << /Type /XRef /Size 8 /W [1 2 1] /Index [5 1] /Filter /ASCIIHexDecode /Length @LENGTH >>\nstream\n"
      "02000600>\nendstream\nendobj\n";
  // The body is built once only to find where object 7 starts, so that offset can go into XRefStm
  // of the file actually loaded; this relies on both builds placing object 7 at the same offset.
  const size_t at = kwtest::OffsetOf(kwtest::BuildPDF(body), "7 0 obj");
  auto doc = Load(kwtest::BuildPDF(body, {.TrailerEntries = "/Root 1 0 R /XRefStm " + std::to_string(at)}));
  ASSERT_EQ(doc->PageCount(), 1);
  EXPECT_EQ(doc->PageInfo(0)->Bounds(), TkwPDFRectangle(0, 0, 30, 40));
  // Reading through XRefStm must not count as recovery.
  EXPECT_FALSE(doc->Repository().IsRecovered());
}

// W with two fields gives a trailer but no entries: the objects are found by
// the recovery scan.
TEST(ReadingFaults, CrossReferenceStreamWithTwoFields) {
  // The body is built without its own cross-reference section; the stream and startxref are
  // appended by hand below.
  std::string file = kwtest::BuildPDF(kCatalog, {.AppendXRef = false});
  // With W [1 2] each entry is one type byte and a two-byte field, written as six hex digits.
  std::string entries = "00ffff";  // object 0: free
  for (int n = 1; n <= 3; ++n) {
    char entry[8];
    // Type 1 (in use) followed by the object's offset in four hex digits; an offset of 0x2a gives
    // "01002a", which with its terminator fits the 8-byte buffer.
    std::snprintf(entry, sizeof entry, "01%04zx", kwtest::OffsetOf(file, std::to_string(n) + " 0 obj"));
    entries += entry;
  }
  // startxref must point at object 4, which begins at the current end of the file.
  const size_t at = file.size();
  // Length counts the hex digits plus the closing >.
  file += "4 0 obj << /Type /XRef /Size 4 /W [1 2] /Root 1 0 R /Filter /ASCIIHexDecode /Length " +
          std::to_string(entries.size() + 1) + " >>\nstream\n" + entries + ">\nendstream\nendobj\n" +
          "startxref\n" + std::to_string(at) + "\n%%EOF\n";
  auto doc = Load(file);
  EXPECT_EQ(doc->PageCount(), 1);
  // Loading succeeds only by scanning, and IsRecovered reports that.
  EXPECT_TRUE(doc->Repository().IsRecovered());
  // The same stream with three fields is read as it stands.
  std::string three = file;
  // 8 is the length of "/W [1 2]"; a third field of width 0 leaves the entry bytes and the Length
  // unchanged.
  three.replace(three.find("/W [1 2]"), 8, "/W [1 2 0]");
  auto direct = Load(three);
  EXPECT_EQ(direct->PageCount(), 1);
  EXPECT_FALSE(direct->Repository().IsRecovered());
}

// Only a CIDFont descends from a composite font: any other descendant makes
// the font unknown (it used to be read as a CID TrueType font, or as the
// simple font the descendant claimed to be).
TEST(ReadingFaults, CompositeFontWithAnUnknownDescendant) {
  // Unknown says whether the Type0 font must come back as TkwPDFUnknownFont.
  struct TCase {
    std::string Descendant;
    bool Unknown;
  } cases[] = {{"/Subtype /Type1 /BaseFont /Helvetica", true},
               {"/Subtype /Bogus /BaseFont /X", true},
               {"/BaseFont /X", true},
               {"/Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>",
                false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Descendant);
    auto doc = Load(kwtest::BuildPDF(
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 10 10] >> endobj\n"
        "3 0 obj << /Type /Page /Resources << /Font << /F1 4 0 R >> >> >> endobj\n"
        "4 0 obj << /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [5 0 R] >> endobj\n"
        "5 0 obj << /Type /Font " + c.Descendant + " >> endobj\n"));
    // F1 in the page's font resources names object 4, the Type0 font.
    TkwPDFObject* font = doc->PageInfo(0)->Resources()->GetFont("F1");
    ASSERT_TRUE(font);
    // The font's dynamic type is checked; only the CIDFontType2 descendant must produce a class
    // other than the unknown one.
    EXPECT_EQ(dynamic_cast<TkwPDFUnknownFont*>(font) != nullptr, c.Unknown);
  }
}
