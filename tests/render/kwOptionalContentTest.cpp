// Optional content: marked content and XObjects tagged with groups (OCG) and
// membership dictionaries (OCMD) are drawn only when the document's default
// configuration shows them.
#include <gtest/gtest.h>

#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "kwRecordingInterpreter.h"
#include "platform/graphics/kwPaintThreads.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using kwtest::TRecordingInterpreter;

namespace {

// Groups: 10 A (on), 11 B (off), 12 C (not listed: takes the base state).
// Property lists P1... are the membership dictionaries of the cases below.
std::unique_ptr<TkwPDFDocument> MakeDocument(const std::string& AContent, const std::string& AProperties,
                                             const std::string& ABaseState = "/ON",
                                             const std::string& AXObjects = "") {
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [10 0 R 11 0 R 12 0 R]"
      " /D << /BaseState " + ABaseState + " /ON [10 0 R] /OFF [11 0 R] >> >> >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Properties << " + AProperties +
      " /A 10 0 R /B 11 0 R /C 12 0 R >> /XObject << " + AXObjects + " >>"
      " /Font << /F 30 0 R >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\n" + AContent + "\nendstream\nendobj\n"
      "10 0 obj << /Type /OCG /Name (A) >> endobj\n"
      "11 0 obj << /Type /OCG /Name (B) >> endobj\n"
      "12 0 obj << /Type /OCG /Name (C) >> endobj\n"
      "20 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 11 0 R /Length @LENGTH >>\n"
      "stream\n0 0 5 5 re f\nendstream\nendobj\n"
      "21 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /OC 10 0 R /Length @LENGTH >>\n"
      "stream\n0 0 5 5 re f\nendstream\nendobj\n"
      "22 0 obj << /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray"
      " /OC << /Type /OCMD /OCGs 11 0 R >> /Length 1 >>\nstream\n\x80\nendstream\nendobj\n"
      "30 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  auto doc = std::make_unique<TkwPDFDocument>();
  std::string file = kwtest::BuildPDF(body);
  doc->LoadFromStream(TkwBytes(file.begin(), file.end()));
  return doc;
}

std::vector<std::string> RunPage(TkwPDFDocument& ADoc) {
  TRecordingInterpreter I;
  TkwPDFExportParameters p;
  I.Export(*ADoc.PageInfo(0), p);
  return I.Log;
}

// Content that fills a unit square at x = N inside marked content tagged with /PN.
std::string Marked(int N, const std::string& ATag = "/OC") {
  return ATag + " /P" + std::to_string(N) + " BDC q 1 0 0 1 " + std::to_string(N) + " 0 cm 0 0 1 1 re f Q EMC\n";
}

std::string Fill(int N) { return "fill 1 [1 0 0 1 " + std::to_string(N) + " 0]"; }

}  // namespace

TEST(OptionalContent, MembershipPoliciesAndExpressions) {
  struct TCase {
    const char* Dictionary;
    bool Visible;
  } cases[] = {
      {"<< /Type /OCG >>", true},  // an unlisted group takes the base state
      {"10 0 R", true},
      {"11 0 R", false},
      {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] >>", true},  // AnyOn by default
      {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOn >>", false},
      {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AnyOff >>", true},
      {"<< /Type /OCMD /OCGs [10 0 R 11 0 R] /P /AllOff >>", false},
      {"<< /Type /OCMD /OCGs 11 0 R /P /AllOff >>", true},
      {"<< /Type /OCMD /OCGs [null 11 0 R] >>", false},  // nulls are ignored
      {"<< /Type /OCMD >>", true},                       // no groups: no effect
      {"<< /Type /OCMD /OCGs 10 0 R /VE [/Not 10 0 R] >>", false},  // the expression wins
      {"<< /Type /OCMD /VE [/And 10 0 R 11 0 R] >>", false},
      {"<< /Type /OCMD /VE [/Or 11 0 R [/Not 11 0 R]] >>", true},
      {"<< /Type /OCMD /VE [/And 10 0 R [/Or 11 0 R [/Not 12 0 R]]] >>", false},
      {"<< /Type /OCMD /VE [/Bogus] >>", true},  // a malformed expression shows the content
  };
  std::string content, properties;
  std::vector<std::string> expected;
  for (int i = 0; i < int(std::size(cases)); ++i) {
    content += Marked(i + 1);
    properties += "/P" + std::to_string(i + 1) + " " + cases[i].Dictionary + " ";
    if (cases[i].Visible) expected.push_back(Fill(i + 1));
  }
  auto doc = MakeDocument(content, properties);
  EXPECT_EQ(RunPage(*doc), expected);
}

TEST(OptionalContent, HiddenContentChangesTheStateButPaintsNothing) {
  // Marked content of another tag, nesting, a cm inside hidden content, XObjects with their own OC.
  auto doc = MakeDocument(
      "/Span /P1 BDC 0 0 1 1 re f EMC\n"
      "/OC /B BDC 0 0 1 1 re f 1 0 0 1 3 0 cm /OC /A BDC 0 0 1 1 re f EMC /X1 Do /Im Do BT /F 1 Tf (a) Tj ET EMC\n"
      "0 0 1 1 re f /X1 Do /X2 Do /Im Do BT /F 1 Tf (b) Tj ET",
      "/P1 11 0 R", "/ON", "/X1 20 0 R /X2 21 0 R /Im 22 0 R");
  std::vector<std::string> log = RunPage(*doc);
  ASSERT_EQ(log.size(), 5u) << ::testing::PrintToString(log);
  // The visible form clips to its box and fills.
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 4),
            (std::vector<std::string>{"fill 1 [1 0 0 1 0 0]", "fill 1 [1 0 0 1 3 0]", "clip nz", "fill 1 [1 0 0 1 3 0]"}));
  EXPECT_EQ(log[4].rfind("text 1 at 0,0", 0), 0u) << log[4];  // only the text outside
}

TEST(OptionalContent, BaseStateOff) {
  // Only the groups listed ON are shown; a document without OCProperties shows everything.
  auto doc = MakeDocument(Marked(1) + Marked(2) + Marked(3), "/P1 10 0 R /P2 11 0 R /P3 12 0 R", "/OFF");
  EXPECT_EQ(RunPage(*doc), (std::vector<std::string>{Fill(1)}));
}

TEST(OptionalContent, PixelsOfAHiddenLayer) {
  platform::EnsurePaintRuntime();
  auto doc = MakeDocument("/OC /B BDC 1 0 0 rg 0 0 50 100 re f EMC /OC /A BDC 0 0 1 rg 50 0 50 100 re f EMC", "");
  platform::Bitmap bitmap;
  TkwPDFDocumentExport::RenderPageAtScale(*doc->Pages().Items(0), 1, TkwPDFRotationAngle::ra0, bitmap);
  EXPECT_EQ(bitmap.GetPixel(25, 50) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(bitmap.GetPixel(75, 50) & 0xFFFFFFu, 0x0000FFu);
}
