#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/content/kwPDFCommandStreamParser.h"
#include "engine/content/kwPDFXForm.h"
#include "engine/document/kwPDFDocument.h"
#include "kwRecordingInterpreter.h"
#include "support/kwPDFTemplate.h"

using namespace kw;
using kwtest::TRecordingInterpreter;

namespace {

// Logs the fill colour as well.
class TColorLoggingInterpreter : public TRecordingInterpreter {
protected:
  void DoFillPath(bool ANonZero) override {
    TRecordingInterpreter::DoFillPath(ANonZero);
    std::string colour;
    for (double c : GraphicsState().FNonStrokingColor.Components()) colour += " " + std::to_string(int(c * 255 + 0.5));
    Log.push_back("colour" + colour);
  }
};

// Runs AContent as the one page of a document whose ColorSpace resources are
// AColorSpaces; returns the device log.
std::vector<std::string> RunPage(const std::string& AContent, const std::string& AColorSpaces = "") {
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Contents 4 0 R /Resources << /ColorSpace << " + AColorSpaces + " >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\n" + AContent + "\nendstream\nendobj\n";
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  TColorLoggingInterpreter I;
  TkwPDFExportParameters p;
  I.Export(*doc.PageInfo(0), p);
  return I.Log;
}

}  // namespace

// Families that are read from an array, named bare or as the base of another
// space: the operator (or resource) that needed the space does nothing, the
// page goes on and draws what follows.
TEST(InterpreterFaults, BareParameterFamiliesAbortOnlyTheirOperator) {
  const std::vector<std::string> bare = {
      "/Indexed cs 1 sc", "/I cs 0 sc", "/Separation cs 0.5 sc", "/DeviceN CS 0.5 0.5 SC",
      "/ICCBased cs 0.1 0.2 0.3 sc", "/NChannel CS 1 SC",
  };
  for (const std::string& ops : bare) {
    SCOPED_TRACE(ops);
    EXPECT_EQ(RunPage("1 0 0 rg " + ops + " 0 0 1 1 re f 0 0 1 1 re S"),
              (std::vector<std::string>{"fill 1 [1 0 0 1 0 0]", "colour 255 0 0", "stroke w=1 CA=1 [1 0 0 1 0 0]"}));
  }
  const std::vector<std::string> asBase = {
      "/C0 [/Indexed /Indexed 0 <00>]", "/C0 [/Indexed /Separation 0 <00>]", "/C0 [/Indexed /ICCBased 0 <00>]",
      "/C0 [/Pattern /DeviceN]", "/C0 [/Separation /A /Indexed << /FunctionType 2 /Domain [0 1] /N 1 >>]",
  };
  for (const std::string& resource : asBase) {
    SCOPED_TRACE(resource);
    EXPECT_EQ(RunPage("0 0 1 rg /C0 cs 0 sc /C0 CS 0 SC 0 0 1 1 re f", resource),
              (std::vector<std::string>{"fill 1 [1 0 0 1 0 0]", "colour 0 0 255"}));
  }
}

// A resource may carry a family's name; it is used rather than refused.
TEST(InterpreterFaults, AResourceNamedLikeAFamilyIsUsed) {
  EXPECT_EQ(RunPage("/Indexed cs 1 sc 0 0 1 1 re f", "/Indexed [/Indexed /DeviceRGB 1 <000000FF0000>]"),
            (std::vector<std::string>{"fill 1 [1 0 0 1 0 0]", "colour 255 0 0"}));
}

namespace {

// A device whose first fill fails as the graphics layer's errors do.
class TFailingDevice : public TRecordingInterpreter {
protected:
  void DoFillPath(bool ANonZero) override {
    if (!FFailed) {
      FFailed = true;
      throw std::runtime_error("bitmap too large");
    }
    TRecordingInterpreter::DoFillPath(ANonZero);
  }

private:
  bool FFailed = false;
};

}  // namespace

TEST(InterpreterFaults, AFailedDrawDoesNotEndThePage) {
  TFailingDevice I;
  TkwPDFCommandList list;
  const std::string content = "0 0 1 1 re f 0 0 2 2 re f";
  TkwPDFCommandStreamParser::Parse(nullptr, TkwBytes(content.begin(), content.end()), list, nullptr);
  TkwPDFExportParameters p;
  p.Bounds = TkwPDFRectangle(0, 0, 10, 10);
  I.Export(list, p);
  EXPECT_EQ(I.Log, (std::vector<std::string>{"fill 1 [1 0 0 1 0 0]"}));
}

TEST(InterpreterFaults, ReplacingAFormsCommands) {
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Contents 4 0 R /Resources << /XObject << /A 5 0 R >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\n/A Do\nendstream\nendobj\n"
      "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Filter /ASCIIHexDecode /Length @LENGTH >>\n"
      "stream\n302030203120312072652066>\nendstream\nendobj\n";  // "0 0 1 1 re f"
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  auto* form = dynamic_cast<TkwPDFXForm*>(doc.PageInfo(0)->Resources()->GetXObject("A"));
  ASSERT_TRUE(form);
  ASSERT_EQ(form->Commands()->Count(), 2u);
  const std::string replacement = "0 0 1 1 re f 0 0 2 2 re S";
  form->ReplaceCommands(TkwBytes(replacement.begin(), replacement.end()));
  EXPECT_EQ(form->Commands()->Count(), 4u);
  EXPECT_TRUE(doc.Modified());
  TRecordingInterpreter I;
  TkwPDFExportParameters p;
  I.Export(*doc.PageInfo(0), p);
  EXPECT_EQ(I.Log, (std::vector<std::string>{"clip nz", "fill 1 [1 0 0 1 0 0]", "stroke w=1 CA=1 [1 0 0 1 0 0]"}));
  // The file's stream is untouched: it still holds its filtered data.
  EXPECT_TRUE(doc.Repository().GetStream(5)->Dictionary()->Contains("Filter"));
}

namespace {

// Logs each ExtGState as the device sees it.
class TGraphicsStateDevice : public TRecordingInterpreter {
protected:
  void ApplyGraphicsStateParameters(TkwPDFObject* AParameters) override {
    TRecordingInterpreter::ApplyGraphicsStateParameters(AParameters);
    Log.push_back("gs " + std::to_string(GraphicsState().FParameters->FLineWidth));
  }
};

}  // namespace

TEST(InterpreterFaults, GraphicsStateParametersReachTheDevice) {
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Contents 4 0 R /Resources << /ExtGState << /G 5 0 R >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\n/G gs 0 0 1 1 re S\nendstream\nendobj\n"
      "5 0 obj << /Type /ExtGState /LW 3 >> endobj\n";
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  TGraphicsStateDevice I;
  TkwPDFExportParameters p;
  I.Export(*doc.PageInfo(0), p);
  EXPECT_EQ(I.Log, (std::vector<std::string>{"gs 3.000000", "stroke w=3 CA=1 [1 0 0 1 0 0]"}));
}

namespace {

// Logs the parameter set each time a stroke is drawn.
class TParameterDevice : public TRecordingInterpreter {
protected:
  void DoStrokePath() override {
    const auto& p = *GraphicsState().FParameters;
    std::ostringstream s;
    s << "w=" << p.FLineWidth << " cap=" << p.FLineCapStyle << " join=" << p.FLineJoinStyle << " ml=" << p.FMiterLimit
      << " dash=";
    if (p.FLineStyle)
      for (double d : p.FLineStyle->FPattern) s << d << ",";
    s << (p.FLineStyle ? p.FLineStyle->FPhase : -1) << " bm=" << int(p.FBlendMode) << " tk=" << p.FTextKnockout
      << " CA=" << p.FStrokingColorAlpha << " smask at " << GraphicsState().FSoftMaskTransformMatrix.E();
    Log.push_back(s.str());
  }
};

std::vector<std::string> RunWithExtGState(TRecordingInterpreter& I, const std::string& AContent) {
  std::string body =
      "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
      "2 0 obj << /Type /Pages /Kids [3 0 R] /MediaBox [0 0 100 100] >> endobj\n"
      "3 0 obj << /Type /Page /Contents 4 0 R /Resources << /ExtGState << /All 5 0 R /Alpha 7 0 R >>"
      " /Font << /F1 8 0 R >> >> >> endobj\n"
      "4 0 obj << /Length @LENGTH >>\nstream\n" + AContent + "\nendstream\nendobj\n"
      "5 0 obj << /Type /ExtGState /LW 2 /LC 1 /LJ 2 /ML 4 /D [[3 1] 2] /BM /Multiply /TK false"
      " /SMask << /Type /Mask /S /Luminosity /G 6 0 R >> >> endobj\n"
      "6 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency /CS /DeviceGray >>"
      " /Length @LENGTH >>\nstream\n0 0 5 5 re f\nendstream\nendobj\n"
      "7 0 obj << /Type /ExtGState /CA 0.5 >> endobj\n"
      "8 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n";
  TkwPDFDocument doc;
  std::string file = kwtest::BuildPDF(body);
  doc.LoadFromStream(TkwBytes(file.begin(), file.end()));
  TkwPDFExportParameters p;
  I.Export(*doc.PageInfo(0), p);
  return I.Log;
}

}  // namespace

// Every key of an ExtGState takes effect; a later one changes only its own keys.
TEST(InterpreterFaults, ExtGStateKeys) {
  TParameterDevice I;
  EXPECT_EQ(RunWithExtGState(I, "0 0 m 1 1 l S 1 0 0 1 7 0 cm /All gs 0 0 m 1 1 l S /Alpha gs 0 0 m 1 1 l S"),
            (std::vector<std::string>{
                "w=1 cap=0 join=0 ml=10 dash=-1 bm=0 tk=1 CA=1 smask at 0",
                "w=2 cap=1 join=2 ml=4 dash=3,1,2 bm=2 tk=0 CA=1 smask at 7",
                "w=2 cap=1 join=2 ml=4 dash=3,1,2 bm=2 tk=0 CA=0.5 smask at 7",
            }));
}

// The text matrix is not part of the saved state: set inside q...Q it stays.
TEST(InterpreterFaults, TextMatrixSetInsideSaveRestoreStays) {
  TRecordingInterpreter I;
  EXPECT_EQ(RunWithExtGState(I, "BT /F1 10 Tf q 1 0 0 1 5 6 Tm Q (A) Tj ET"),
            (std::vector<std::string>{"text 1 at 5,6 6.67"}));
}
