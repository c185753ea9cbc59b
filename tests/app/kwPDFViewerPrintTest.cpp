// Printing through Qt's printer into PDF files, checked with the peers:
// pages and their paper (A4, orientation per page), text kept as text on
// vector pages, page lists and printer ranges, copies, placement on the
// paper, and the pages that must go through a bitmap.
#include <QApplication>
#include <QPrinter>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerActions.h"
#include "app/viewer/kwPDFViewerPrintHook.h"
#include "engine/base/kwScopeGuard.h"
#include "print/kwPDFPrintBackdropProbe.h"
#include "app/window/kwPDFViewerPrintRegistration.h"
#include "print/kwPSkwPDFViewerLnk.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

const std::string kSample = PAGELARK_SOURCE_DIR "/resources/samples/pagelark-sample.pdf";

bool HavePeers() { return kwtest::HasProgram("pdfinfo") && kwtest::HasProgram("pdftotext"); }

struct TPrinted {
  int Pages = 0;
  std::vector<std::pair<double, double>> Sizes;  // points, as pdfinfo gives them
};

TPrinted Inspect(const std::string& AFile) {
  TPrinted result;
  auto info = kwtest::RunCommand({"pdfinfo", "-f", "1", "-l", "1000", AFile});
  std::smatch m;
  std::string out = info.Output;
  if (std::regex_search(out, m, std::regex("Pages:\\s+(\\d+)"))) result.Pages = std::stoi(m[1]);
  std::regex size("Page\\s+\\d+ size:\\s+([0-9.]+) x ([0-9.]+)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), size); it != std::sregex_iterator(); ++it)
    result.Sizes.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
  return result;
}

std::string PageText(const std::string& AFile, int APage) {
  std::string p = std::to_string(APage);
  return kwtest::RunCommand({"pdftotext", "-f", p, "-l", p, AFile, "-"}).Output;
}

bool IsA4(const std::pair<double, double>& ASize, bool ALandscape) {
  double w = ALandscape ? 841.89 : 595.28, h = ALandscape ? 595.28 : 841.89;
  return std::abs(ASize.first - w) < 1.5 && std::abs(ASize.second - h) < 1.5;
}

class PrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    FOutput = FDir.filePath("printed.pdf").toStdString();
  }
  std::unique_ptr<QPrinter> PdfPrinter(TkwPDFViewerReportLink& ALink) {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(FOutput));
    ALink.PreparePrinter(*printer);
    return printer;
  }
  void Load(TkwPDFViewer& AViewer, const std::string& ATemplate) {
    std::vector<uint8_t> bytes = kwtest::BuildPDFBytes(ATemplate);
    AViewer.LoadFromStream(TkwBytes(bytes.begin(), bytes.end()));
  }
  QTemporaryDir FDir;
  std::string FOutput;
};

// One page of AWidth x AHeight points filled black, with ACommands after.
std::string FilledPage(int AWidth, int AHeight, const std::string& AResources = "", const std::string& ACommands = "") {
  std::string content = "0 0 0 rg 0 0 " + std::to_string(AWidth) + " " + std::to_string(AHeight) + " re f " + ACommands;
  return "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
         "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
         "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(AWidth) + " " +
         std::to_string(AHeight) + "] /Contents 4 0 R /Resources << " + AResources + " >> >> endobj\n"
         "4 0 obj << /Length @LENGTH >> stream\n" + content + "\nendstream endobj\n";
}

}  // namespace

TEST_F(PrintTest, PrintsEveryPageOnA4WithOrientationPerPageAndTextAsText) {
  if (!HavePeers()) GTEST_SKIP() << "pdfinfo/pdftotext missing";
  TkwPDFViewer viewer;
  viewer.LoadFromFile(kSample);
  TkwPDFViewerReportLink link(&viewer);
  EXPECT_EQ(link.PageCount(), 3);
  auto printer = PdfPrinter(link);
  ASSERT_TRUE(link.Print(*printer));
  printer.reset();
  EXPECT_EQ(link.VectorPages(), 3);
  EXPECT_EQ(link.BitmapPages(), 0);
  TPrinted printed = Inspect(FOutput);
  ASSERT_EQ(printed.Pages, 3);
  ASSERT_EQ(printed.Sizes.size(), 3u);
  EXPECT_TRUE(IsA4(printed.Sizes[0], false));
  EXPECT_TRUE(IsA4(printed.Sizes[1], false));
  EXPECT_TRUE(IsA4(printed.Sizes[2], true)) << "the page turned by 90 degrees prints landscape";
  std::string first = PageText(FOutput, 1);
  EXPECT_NE(first.find("The quick brown fox jumps over the lazy dog."), std::string::npos) << first;
  EXPECT_NE(PageText(FOutput, 2).find("Vector drawing"), std::string::npos);
}

TEST_F(PrintTest, PagesToPrintAndPrinterRangesChooseThePages) {
  if (!HavePeers()) GTEST_SKIP() << "pdfinfo/pdftotext missing";
  TkwPDFViewer viewer;
  viewer.LoadFromFile(kSample);
  TkwPDFViewerReportLink link(&viewer);
  link.PagesToPrint = {1, 3};
  EXPECT_EQ(link.PageCount(), 2);
  {
    auto printer = PdfPrinter(link);
    ASSERT_TRUE(link.Print(*printer));
  }
  TPrinted printed = Inspect(FOutput);
  ASSERT_EQ(printed.Pages, 2);
  EXPECT_TRUE(IsA4(printed.Sizes[0], false));
  EXPECT_TRUE(IsA4(printed.Sizes[1], true));
  EXPECT_NE(PageText(FOutput, 1).find("quick brown fox"), std::string::npos);
  EXPECT_EQ(PageText(FOutput, 2).find("quick brown fox"), std::string::npos);

  // The printer's range counts the link's pages: its second is the document's third.
  link.PagesToPrint.clear();
  {
    auto printer = PdfPrinter(link);
    ASSERT_TRUE(link.PrintPages(*printer, {1}));
  }
  printed = Inspect(FOutput);
  ASSERT_EQ(printed.Pages, 1);
  EXPECT_TRUE(IsA4(printed.Sizes[0], false));
  EXPECT_NE(PageText(FOutput, 1).find("Vector drawing"), std::string::npos);

  // Copies on a printer that cannot make them: the pages again, collated.
  link.PagesToPrint = {1, 2};
  {
    auto printer = PdfPrinter(link);
    printer->setCopyCount(2);
    printer->setCollateCopies(true);
    ASSERT_TRUE(link.Print(*printer));
  }
  printed = Inspect(FOutput);
  ASSERT_EQ(printed.Pages, 4);
  EXPECT_NE(PageText(FOutput, 3).find("quick brown fox"), std::string::npos);
  EXPECT_NE(PageText(FOutput, 4).find("Vector drawing"), std::string::npos);
}

TEST_F(PrintTest, TheViewersRotationTurnsThePaper) {
  if (!HavePeers()) GTEST_SKIP() << "pdfinfo missing";
  TkwPDFViewer viewer;
  viewer.LoadFromFile(kSample);
  viewer.SetRotationAngle(TkwPDFRotationAngle::raPlus90);
  TkwPDFViewerReportLink link(&viewer);
  {
    auto printer = PdfPrinter(link);
    ASSERT_TRUE(link.Print(*printer));
  }
  TPrinted printed = Inspect(FOutput);
  ASSERT_EQ(printed.Pages, 3);
  EXPECT_TRUE(IsA4(printed.Sizes[0], true));
  EXPECT_TRUE(IsA4(printed.Sizes[2], false));
}

TEST_F(PrintTest, ASmallPageIsScaledToFitAndCentred) {
  if (!HavePeers() || !kwtest::HasProgram("pdftoppm")) GTEST_SKIP() << "poppler tools missing";
  TkwPDFViewer viewer;
  Load(viewer, FilledPage(200, 100));
  TkwPDFViewerReportLink link(&viewer);
  {
    auto printer = PdfPrinter(link);
    ASSERT_TRUE(link.Print(*printer));
  }
  TPrinted printed = Inspect(FOutput);
  ASSERT_EQ(printed.Pages, 1);
  EXPECT_TRUE(IsA4(printed.Sizes[0], true));
  // Landscape A4 at 36 dpi: 421 x 298; the page fills the width, 210.5 high, centred.
  std::string prefix = FDir.filePath("shot").toStdString();
  ASSERT_EQ(kwtest::RunCommand({"pdftoppm", "-r", "36", "-gray", "-singlefile", FOutput, prefix}).ExitCode, 0);
  QImage shot(QString::fromStdString(prefix + ".pgm"));
  ASSERT_FALSE(shot.isNull());
  auto gray = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
  int top = (shot.height() - 210) / 2;
  EXPECT_GT(gray(210, top - 8), 200) << "white above";
  EXPECT_LT(gray(210, top + 8), 60) << "black page";
  EXPECT_LT(gray(3, shot.height() / 2), 60) << "from edge to edge";
  EXPECT_GT(gray(210, top + 210 + 8), 200) << "white below";
}

TEST_F(PrintTest, PrintAsImageAndBlendingPagesGoThroughABitmap) {
  if (!HavePeers() || !kwtest::HasProgram("pdfimages")) GTEST_SKIP() << "poppler tools missing";
  TkwPDFViewer viewer;
  viewer.LoadFromFile(kSample);
  TkwPDFViewerReportLink link(&viewer);
  link.PrinterPage.SetPrintAsImage(true);
  {
    auto printer = PdfPrinter(link);
    ASSERT_TRUE(link.Print(*printer));
  }
  EXPECT_EQ(link.BitmapPages(), 3);
  auto images = kwtest::RunCommand({"pdfimages", "-list", FOutput});
  std::regex row("\\n\\s+(\\d+)\\s+\\d+\\s+image");
  std::vector<int> pages;
  for (auto it = std::sregex_iterator(images.Output.begin(), images.Output.end(), row); it != std::sregex_iterator(); ++it)
    pages.push_back(std::stoi((*it)[1]));
  EXPECT_EQ(pages, (std::vector<int>{1, 2, 3})) << images.Output;

  // A page that multiplies with what lies beneath needs pixels back: a bitmap.
  Load(viewer, FilledPage(200, 200, "/ExtGState << /G1 << /BM /Multiply >> >>", "/G1 gs 1 0 0 rg 10 10 50 50 re f"));
  TkwPDFViewerReportLink blending(&viewer);
  {
    auto printer = PdfPrinter(blending);
    ASSERT_TRUE(blending.Print(*printer));
  }
  EXPECT_EQ(blending.BitmapPages(), 1);
  EXPECT_EQ(blending.VectorPages(), 0);
}

TEST(PrintProbe, FindsBlendModesInPagesAndGroups) {
  struct TCase {
    const char* Resources;
    const char* Commands;
    bool Needs;
  } cases[] = {
      {"", "0 0 10 10 re f", false},
      {"/ExtGState << /G << /BM /Normal /ca 0.5 >> >>", "/G gs 0 0 10 10 re f", false},
      {"/ExtGState << /G << /BM /Screen >> >>", "/G gs 0 0 10 10 re f", true},
      {"/ExtGState << /G << /BM /Multiply >> >>", "/G gs", false},  // nothing painted with it
      {"/ExtGState << /G << /BM [/Luminosity] >> >> /XObject << /F 5 0 R >>", "/G gs /F Do", true},
  };
  for (const TCase& c : cases) {
    std::string pdf = FilledPage(100, 100, c.Resources, c.Commands);
    pdf += "5 0 obj << /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Group << /S /Transparency >> /Length @LENGTH >>"
           " stream\n0 0 5 5 re f\nendstream endobj\n";
    std::vector<uint8_t> bytes = kwtest::BuildPDFBytes(pdf);
    TkwPDFDocument document;
    document.LoadFromStream(TkwBytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(TkwPDFPrintBackdropProbe::NeedsBackdrop(*document.Pages().Items(0), TkwPDFRotationAngle::ra0), c.Needs)
        << c.Resources << " " << c.Commands;
  }
}

TEST(PrintLink, PageCountAndThePrintCommand) {
  TkwPDFViewer viewer;
  TkwPDFViewerReportLink link(&viewer);
  EXPECT_EQ(link.PageCount(), 0);
  QList<TkwPDFViewerAction*> actions = kwCreateViewerActions(&viewer, &viewer);
  TkwPDFViewerAction* print = nullptr;
  for (TkwPDFViewerAction* a : actions)
    if (dynamic_cast<TkwPDFViewerShowPrintForm*>(a)) print = a;
  ASSERT_NE(print, nullptr);
  EXPECT_FALSE(print->isEnabled());
  // Without a printing system the viewer cannot print, even with a document.
  kwSetPDFViewerPrintHook({});
  TkwScopeGuard restore([] { kwRegisterPDFViewerPrinting(); });
  viewer.LoadFromFile(kSample);
  EXPECT_FALSE(print->isEnabled());
  kwRegisterPDFViewerPrinting();
  print->UpdateState();
  EXPECT_TRUE(print->isEnabled());
  link.PagesToPrint = {2, 5, 3};  // 5 is no page of the document
  EXPECT_EQ(link.PageCount(), 2);
  EXPECT_EQ(link.PageNumbers(), (std::vector<int>{2, 3}));
  viewer.Clear();
  EXPECT_FALSE(print->isEnabled());
  EXPECT_EQ(link.PageCount(), 0);
}

TEST(PrintLink, PrinterPageKeepsAnExplicitPrintAsImage) {
  TkwPDFViewerPrinterPage source, target;
  source.SetPrintAsImage(true);
  source.CenterOnPageH = false;
  target.Assign(source);
  EXPECT_TRUE(target.PrintAsImage());
  EXPECT_FALSE(target.CenterOnPageH);
  TkwPDFViewerPrinterPage chosen;
  chosen.SetPrintAsImage(false);
  chosen.Assign(source);
  EXPECT_FALSE(chosen.PrintAsImage());
}

TEST(PrintLink, ThePreviewDrawsBitmapsAndTheDialogCanBeCanceled) {
  TkwPDFViewer viewer;
  viewer.LoadFromFile(kSample);
  TkwPDFViewerReportLink link(&viewer);
  // Closes the modal dialog once it is shown (the preview paints its pages first).
  auto closeDialog = [] {
    QTimer::singleShot(300, [] {
      if (QWidget* dialog = QApplication::activeModalWidget()) dialog->close();
    });
  };
  closeDialog();
  link.Preview(nullptr);
  EXPECT_EQ(link.BitmapPages(), 3) << "the preview shows every page, as pictures";
  EXPECT_EQ(link.VectorPages(), 0);
  closeDialog();
  EXPECT_FALSE(link.PrintDialog(nullptr));
}
