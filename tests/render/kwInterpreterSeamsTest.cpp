// What the interpreter offers devices and other areas: vertical text
// layout, device sizes and points, running commands against another
// target, the page's transparency group and ExtGState write-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "engine/content/kwPDFCommandStreamParser.h"
#include "engine/content/kwPDFGraphicsState.h"
#include "engine/content/kwPDFXForm.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "kwRecordingInterpreter.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using kwtest::TRecordingInterpreter;

namespace {

// A vertical font: one-byte codes, w0 = 500, w1y = -1000, position vector (250, 880).
class TVerticalFont : public TkwPDFObject, public IkwPDFTextFont {
public:
  void SplitString(const TkwBytes& AText, std::vector<TkwPDFShownCharacter>& AOut) const override {
    for (uint8_t b : AText) AOut.push_back({b, std::string(1, char(b)), 500, b, {}, -1000, 250, 880});
  }
  bool IsVerticalWriting() const override { return true; }
};

// Records the glyph origins of vertical strings.
class TVerticalRecorder : public TRecordingInterpreter {
protected:
  void DoDrawString(const TkwPDFStringData& AString) override {
    TRecordingInterpreter::DoDrawString(AString);
    std::ostringstream s;
    s << "origins";
    for (const TkwPointF& o : AString.Origins) s << " " << o.X << "," << o.Y;
    Log.push_back(s.str());
  }
};

// Runs a check while the page is being exported (the device mapping exists only then).
class TGeometryProbe : public TRecordingInterpreter {
public:
  std::function<void()> OnFill;

protected:
  void DoFillPath(bool) override { OnFill(); }
};

TkwPDFCommandListRef Parse(const std::string& AContent) {
  TkwPDFCommandListRef list(new TkwPDFCommandList());
  TkwPDFCommandStreamParser::Parse(nullptr, TkwBytes(AContent.begin(), AContent.end()), *list, nullptr);
  return list;
}

std::unique_ptr<TkwPDFDocument> Load(const std::string& ABody) {
  auto doc = std::make_unique<TkwPDFDocument>();
  std::string file = kwtest::BuildPDF(ABody);
  doc->LoadFromStream(TkwBytes(file.begin(), file.end()));
  return doc;
}

}  // namespace

TEST(InterpreterSeams, VerticalWritingAdvancesDownwards) {
  TVerticalRecorder I;
  TkwPDFRef<TVerticalFont> font(new TVerticalFont());
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 612, 792);
  I.SetTextFont(font.get(), 10);
  // ty = (w1 - Tj/1000) x Tfs + Tc (+ Tw on byte 32); no horizontal scaling.
  I.Export(*Parse("BT 100 700 Td 50 Tz (ab) Tj 2 Tc [(a) -500 ( )] TJ ET"), p);
  ASSERT_EQ(I.Log.size(), 4u);
  EXPECT_EQ(I.Log[0], "text 2 at 100,700 -10 -10");
  // The origin lies left by vx and down by vy (x scaled by Tz).
  EXPECT_EQ(I.Log[1], "origins -1.25,-8.8 -1.25,-8.8");
  // The TJ adjustment of -500 moves the next glyph up by 5.
  EXPECT_EQ(I.Log[2], "text 2 at 100,680 -3 -8");
  EXPECT_FLOAT_EQ(I.TextState().FTextMatrix.E(), 100);
  EXPECT_FLOAT_EQ(I.TextState().FTextMatrix.F(), 669);
}

TEST(InterpreterSeams, DeviceSizesAndPoints) {
  struct TCase {
    TkwPDFTransformationMatrix Matrix;
    TkwPDFRectangle Rect;
    float Width, Height;
  } cases[] = {
      {TkwPDFTransformationMatrix::Create(), TkwPDFRectangle(0, 0, 10, 5), 20, 10},
      {TkwPDFTransformationMatrix(0, 1, -1, 0, 0, 0), TkwPDFRectangle(0, 0, 10, 5), 20, 10},  // rotated: edge lengths
      {TkwPDFTransformationMatrix(1, 0, 1, 1, 0, 0), TkwPDFRectangle(0, 0, 10, 5), 20, 10 * std::sqrt(2.0f)},
      {TkwPDFTransformationMatrix(0.01f, 0, 0, 0.01f, 0, 0), TkwPDFRectangle(0, 0, 10, 5), 1, 1},  // at least 1
      {TkwPDFTransformationMatrix::Create(), TkwPDFRectangle(0, 0, 0, 5), 0, 0},  // no area
  };
  TGeometryProbe I;
  int checked = 0;
  I.OnFill = [&] {
    // Page coordinates: the MediaBox corners land on the device corners.
    TkwPointF lowerLeft = I.ToPageDevicePoint({10, 20}), upperRight = I.ToPageDevicePoint({110, 220});
    EXPECT_FLOAT_EQ(lowerLeft.X, 0);
    EXPECT_FLOAT_EQ(lowerLeft.Y, 400);
    EXPECT_FLOAT_EQ(upperRight.X, 200);
    EXPECT_FLOAT_EQ(upperRight.Y, 0);
    for (const TCase& c : cases) {
      TkwPointF size = I.GetDeviceSize(c.Matrix, c.Rect);
      EXPECT_NEAR(size.X, c.Width, 1e-3) << c.Width << "x" << c.Height;
      EXPECT_NEAR(size.Y, c.Height, 1e-3) << c.Width << "x" << c.Height;
      ++checked;
    }
  };
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(10, 20, 110, 220);  // 100 x 200 with its origin at (10, 20)
  p.ScaleFactor = 2;
  I.Export(*Parse("0 0 1 1 re f"), p);
  EXPECT_EQ(checked, int(std::size(cases)));
}

TEST(InterpreterSeams, CommandsRunAgainstAnotherTarget) {
  // The loop of one interpreter (its cancellation, its handling of failed
  // operators) drives another.
  TRecordingInterpreter loop, target;
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 100, 100);
  loop.Export(*Parse(""), p);
  loop.ExecuteCommandsWith(target, *Parse("2 0 0 2 0 0 cm 0 0 1 1 re f"));
  EXPECT_TRUE(loop.Log.empty());
  EXPECT_EQ(target.Log, (std::vector<std::string>{"fill 1 [2 0 0 2 0 0]"}));
}

TEST(InterpreterSeams, ThePageGroupIsRead) {
  auto doc = Load(
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Parent 2 0 R /Group << /S /Transparency /CS /DeviceRGB /I true /K true >> >> endobj\n"
      "4 0 obj << /Type /Page /Parent 2 0 R >> endobj\n");
  auto* group = dynamic_cast<TkwPDFTransparencyGroup*>(doc->PageInfo(0)->Data()->Group());
  ASSERT_NE(group, nullptr);
  EXPECT_TRUE(group->FIsolated);
  EXPECT_TRUE(group->FKnockout);
  EXPECT_NE(group->ColorSpace(), nullptr);
  EXPECT_EQ(doc->PageInfo(1)->Data()->Group(), nullptr);
}

TEST(InterpreterSeams, ExtGStateWritesBackItsAssignedKeys) {
  struct TCase {
    const char* Read;
    std::vector<std::string> Keys;
  } cases[] = {
      {"<< /Type /ExtGState /CA 0.5 >>", {"CA"}},
      {"<< /LW 2 /LC 1 /LJ 2 /ML 4 /D [[3 1] 2] /BM /Multiply /TK false /ca 0.25 /FL 3 /SM 0.1 /OP true >>",
       {"LW", "LC", "LJ", "ML", "D", "BM", "TK", "ca", "FL", "SM"}},
      {"<< /SMask /None >>", {"SMask"}},
  };
  for (const TCase& c : cases) {
    auto doc = Load(std::string("1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                                "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >> endobj\n"
                                "3 0 obj << /Type /Page /Parent 2 0 R /Resources << /ExtGState << /G 5 0 R >> >> >>"
                                " endobj\n5 0 obj ") + c.Read + " endobj\n");
    auto* parameters = dynamic_cast<TkwPDFGraphicsStateParameters*>(
        doc->PageInfo(0)->Resources()->GetGraphicsStateParameters("G"));
    ASSERT_NE(parameters, nullptr) << c.Read;
    TkwPDFDictionaryRef written(new TkwPDFDictionary());
    parameters->WriteTo(*written);
    std::vector<std::string> keys = written->Keys();
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> expected = c.Keys;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected) << c.Read;
    if (written->Contains("D")) {
      TkwPDFArray* dash = written->GetArray("D");
      ASSERT_EQ(dash->Count(), 2u);
      EXPECT_EQ(kwAsArray(dash->GetElement(0))->Count(), 2u);
      EXPECT_EQ(written->GetName("BM"), "Multiply");
      EXPECT_DOUBLE_EQ(written->GetDouble("LW"), 2);
      EXPECT_FALSE(written->GetBoolean("TK", true));
    }
  }
}
