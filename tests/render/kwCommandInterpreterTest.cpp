#include <gtest/gtest.h>

#include <algorithm>

#include "engine/document/kwPDFDocument.h"
#include "engine/content/kwPDFCommandStreamParser.h"
#include "engine/content/kwPDFXForm.h"
#include "kwRecordingInterpreter.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using kwtest::TRecordingInterpreter;

namespace {

// A font whose characters are single bytes, 500 units wide.
class TFixedFont : public TkwPDFObject, public IkwPDFTextFont {
public:
  void SplitString(const TkwBytes& AText, std::vector<TkwPDFShownCharacter>& AOut) const override {
    for (uint8_t b : AText) AOut.push_back({b, std::string(1, char(b)), 500, b, {}});
  }
};

// A font of two-byte codes.
class TDoubleByteFont : public TkwPDFObject, public IkwPDFTextFont {
public:
  void SplitString(const TkwBytes& AText, std::vector<TkwPDFShownCharacter>& AOut) const override {
    for (size_t i = 0; i + 1 < AText.size(); i += 2)
      AOut.push_back({uint32_t(AText[i] << 8 | AText[i + 1]), std::string{char(AText[i]), char(AText[i + 1])}, 1000, 0, {}});
  }
};

TkwPDFCommandListRef Parse(const std::string& AContent) {
  TkwPDFCommandListRef list(new TkwPDFCommandList());
  TkwPDFCommandStreamParser::Parse(nullptr, TkwBytes(AContent.begin(), AContent.end()), *list, nullptr);
  return list;
}

// Runs content on a 612 x 792 page at scale 1, no rotation.
void RunContent(TRecordingInterpreter& I, const std::string& AContent) {
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 612, 792);
  I.Export(*Parse(AContent), p);
}

}  // namespace

TEST(CommandInterpreter, SaveRestoreAndTheCTM) {
  TRecordingInterpreter I;
  RunContent(I, "Q Q 2 0 0 2 10 20 cm q 0.5 0 0 0.5 0 0 cm 0 0 10 10 re f Q 0 0 1 1 re f Q 0 0 1 1 re f");
  ASSERT_EQ(I.Log.size(), 3u);
  EXPECT_EQ(I.Log[0], "fill 1 [1 0 0 1 10 20]");
  EXPECT_EQ(I.Log[1], "fill 1 [2 0 0 2 10 20]");
  EXPECT_EQ(I.Log[2], "fill 1 [2 0 0 2 10 20]");  // the unbalanced Q changed nothing
  EXPECT_EQ(I.GraphicsStateStackDepth(), 0u);
}

TEST(CommandInterpreter, PathsAndPendingClips) {
  TRecordingInterpreter I;
  RunContent(I, "0 0 m 10 0 l 10 10 l h W n 5 5 m 6 6 l W* S 1 1 m 2 2 l S");
  EXPECT_EQ(I.Log, (std::vector<std::string>{"clip nz", "stroke w=1 CA=1 [1 0 0 1 0 0]", "clip eo",
                                             "stroke w=1 CA=1 [1 0 0 1 0 0]"}));
  EXPECT_TRUE(I.Paths().empty());
}

TEST(CommandInterpreter, AbsurdMatricesNeverReachTheDevice) {
  TRecordingInterpreter I;
  RunContent(I, "10000000000.0 0 0 10000000000.0 0 0 cm 0 0 1 1 re f 0 0 0 0 0 0 cm 0 0 1 1 re f");
  // The huge matrix is dropped; under the singular one nothing is painted.
  EXPECT_EQ(I.Log, (std::vector<std::string>{"fill 1 [1 0 0 1 0 0]"}));
}

TEST(CommandInterpreter, TextPositions) {
  TRecordingInterpreter I;
  TkwPDFRef<TFixedFont> font(new TFixedFont());
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 612, 792);
  auto list = Parse("BT 10 20 Td q 12 TL Q (ab) Tj T* [(a) 1000 (b)] TJ 2 Tc 3 Tw 50 Tz ( a) Tj ET");
  // Tf needs a font resource; set it directly, then run.
  I.SetTextFont(font.get(), 12);
  I.Export(*list, p);
  ASSERT_EQ(I.Log.size(), 3u);
  // 500 units at size 12: 6 each.
  EXPECT_EQ(I.Log[0], "text 2 at 10,20 6 6");
  // The leading set inside q ... Q is undone by Q, so T* moves by 0; the
  // TJ adjustment of 1000 at size 12 pulls the second glyph 12 to the left.
  EXPECT_EQ(I.Log[1], "text 2 at 10,20 -6 6");
  // Character spacing 2; word spacing 3 on the space only; scaling 50%.
  EXPECT_EQ(I.Log[2], "text 2 at 10,20 5.5 4");
  // T* went back to the line start; the last string advanced 9.5.
  EXPECT_FLOAT_EQ(I.TextState().FTextMatrix.E(), 10 + 9.5f);
}

TEST(CommandInterpreter, WordSpacingOnlyForTheSingleByte32) {
  TRecordingInterpreter I;
  TkwPDFRef<TDoubleByteFont> font(new TDoubleByteFont());
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 612, 792);
  I.SetTextFont(font.get(), 10);
  I.Export(*Parse("BT 5 Tw <0020> Tj ET"), p);
  EXPECT_EQ(I.Log, (std::vector<std::string>{"text 1 at 0,0 10"}));
}

TEST(CommandInterpreter, RotationAndDeviceMapping) {
  TRecordingInterpreter I;
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 612, 792);
  p.ScaleFactor = 2;
  p.Angle = TkwPDFRotationAngle::raMinus90;  // the page turns by 90
  I.Export(*Parse(""), p);
  EXPECT_EQ(I.Angle(), 90);
  EXPECT_FLOAT_EQ(I.ActualSize().X, 1584);
  EXPECT_FLOAT_EQ(I.ActualSize().Y, 1224);
}

TEST(CommandInterpreter, CancellationStopsBetweenCommands) {
  TRecordingInterpreter I;
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 10, 10);
  int asked = 0;
  p.CancelCallback = [&] { return ++asked > 3; };
  I.Export(*Parse("0 0 1 1 re f 0 0 1 1 re f 0 0 1 1 re f 0 0 1 1 re f"), p);
  EXPECT_LT(I.Log.size(), 4u);
}

TEST(CommandInterpreter, FormsOfADocument) {
  // Form 5 draws itself; 6 and 7 draw each other; 8 leaves a q open and
  // its Q's may not pop the page's states.
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Contents 4 0 R /Resources << /XObject << /A 5 0 R /B 6 0 R /C 8 0 R >>"
      " /ExtGState << /G 9 0 R >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\nq /A Do /B Do q /C Do 0 0 1 1 re S Q Q /G gs 0 0 1 1 re S\nendstream\nendobj\n"
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Matrix [2 0 0 2 0 0]"
      " /Resources << /XObject << /Self 5 0 R >> >> /Length @LENGTH >>\nstream\n0 0 1 1 re f /Self Do\nendstream\nendobj\n"
      "6 0 obj << /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Next 7 0 R >> >> /Length @LENGTH >>"
      "\nstream\n0 0 2 2 re f /Next Do\nendstream\nendobj\n"
      "7 0 obj << /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << /Back 6 0 R >> >> /Length @LENGTH >>"
      "\nstream\n0 0 3 3 re f /Back Do\nendstream\nendobj\n"
      "8 0 obj << /Subtype /Form /BBox [0 0 10 10] /Length @LENGTH >>\nstream\nQ Q q 3 w 0 0 1 1 re S\nendstream\nendobj\n"
      "9 0 obj << /Type /ExtGState /CA 0.5 >> endobj\n";
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  TRecordingInterpreter I;
  TkwPDFExportParameters p;
  I.Export(*doc.PageInfo(0), p);
  std::vector<std::string> expected = {
      "clip nz", "fill 1 [2 0 0 2 0 0]",                     // A, once: its own Do is skipped
      "clip nz", "fill 1 [1 0 0 1 0 0]",                     // B
      "clip nz", "fill 1 [1 0 0 1 0 0]",                     // B's Next (7); its Back to B is skipped
      "clip nz", "stroke w=3 CA=1 [1 0 0 1 0 0]",            // form 8: its Q's stay inside
      "stroke w=1 CA=1 [1 0 0 1 0 0]",                       // the page's q is intact
      "stroke w=1 CA=0.5 [1 0 0 1 0 0]",                     // gs set only CA
  };
  EXPECT_EQ(I.Log, expected);
}

TEST(CommandInterpreter, TextThroughAPageFont) {
  // Helvetica from the built-in widths: A is 667 units, the space 278.
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\nBT /F1 10 Tf 1 0 0 1 5 6 Tm (A A) Tj ET\nendstream\nendobj\n"
      "5 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  TRecordingInterpreter I;
  TkwPDFExportParameters p;
  I.Export(*doc.PageInfo(0), p);
  EXPECT_EQ(I.Log, (std::vector<std::string>{"text 3 at 5,6 6.67 2.78 6.67"}));
}

TEST(CommandInterpreter, FormNestingBoundary) {
  // A chain of N distinct forms, each filling a square and drawing the next:
  // the page draws the first; forms nest at most 32 deep.
  struct TCase {
    int Forms, Fills;
  } cases[] = {{1, 1}, {31, 31}, {32, 32}, {33, 32}, {50, 32}};
  for (const TCase& c : cases) {
    std::string body =
        "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
        "3 0 obj << /Type /Page /Contents 4 0 R /Resources << /XObject << /F 10 0 R >> >> >> endobj\n"
        "4 0 obj << /Length @LENGTH >>\nstream\n/F Do\nendstream\nendobj\n";
    for (int i = 0; i < c.Forms; ++i) {
      std::string next = i + 1 < c.Forms ? " /Resources << /XObject << /F " + std::to_string(11 + i) + " 0 R >> >>" : "";
      body += std::to_string(10 + i) + " 0 obj << /Subtype /Form /BBox [0 0 10 10]" + next +
              " /Length @LENGTH >>\nstream\n0 0 1 1 re f /F Do\nendstream\nendobj\n";
    }
    TkwPDFDocument doc;
    std::string file = kwtest::BuildPDF(body);
    doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
    TRecordingInterpreter I;
    TkwPDFExportParameters p;
    I.Export(*doc.PageInfo(0), p);
    EXPECT_EQ(std::count_if(I.Log.begin(), I.Log.end(), [](const std::string& s) { return s.rfind("fill", 0) == 0; }),
              c.Fills)
        << c.Forms << " forms";
  }
}
