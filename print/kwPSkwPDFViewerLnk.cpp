/*
 * Drives Qt printing for the viewer's document. PageNumbers picks the pages, and PageInfo measures
 * each one and derives its orientation and scale from PrinterPage. Print filters the pages by the
 * printer's range, expands copies, and paints each through TkwPDFPrinting with a QPainter on the
 * QPrinter. PrintDialog and Preview both prepare a printer and end in Print; Print tells the
 * preview from real output by the printer's paint engine.
 */
#include "print/kwPSkwPDFViewerLnk.h"

#include <algorithm>
#include <utility>

#include <QPageRanges>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwPDFPageRanges.h"
#include "engine/base/kwScopeGuard.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "platform/graphics/kwGraphicsQt.h"

namespace kw {

namespace {

bool IsQuarterTurn(TkwPDFRotationAngle A) {
  return A == TkwPDFRotationAngle::raPlus90 || A == TkwPDFRotationAngle::raMinus90;
}

// Printers that write their pages out (PDF files) are driven at this many
// pixels per inch at most: plenty for paths and text, and offscreen steps
// (groups, soft masks, shadings) stay a sensible size.
constexpr int kMaxPrinterDpi = 300;
// Pages drawn through a bitmap: in the preview, and on paper.
constexpr double kPreviewBitmapDpi = 150;
constexpr double kPrintBitmapDpi = 300;

}  // namespace

void TkwPDFViewerPrinterPage::Assign(const TkwPDFViewerPrinterPage& ASource) {
  // An assigned PrintAsImage on this object survives: an assigned true stays true whatever ASource
  // holds. Otherwise ASource's value is taken, and the assigned flag itself is never copied.
  bool asImage = FPrintAsImage, assigned = FPrintAsImageAssigned;
  *this = ASource;
  FPrintAsImageAssigned = assigned;
  FPrintAsImage = assigned ? asImage : ASource.FPrintAsImage;
}

TkwPDFViewerReportLink::TkwPDFViewerReportLink(TkwPDFPrintSource ASource, QObject* AParent)
    : QObject(AParent), FSource(std::move(ASource)) {}

int TkwPDFViewerReportLink::PageCount() const { return int(PageNumbers().size()); }

std::vector<int> TkwPDFViewerReportLink::PageNumbers() const {
  std::vector<int> result;
  TkwPDFDocument* document = Document();
  // Empty without a document or a PageCount callback.
  if (!document || !FSource.PageCount) return result;
  int count = FSource.PageCount();
  if (PagesToPrint.empty()) {
    for (int i = 1; i <= count; ++i) result.push_back(i);
  } else {
    // Numbers are 1-based. Out-of-range ones are dropped while order and duplicates are kept, so
    // {0, 2, 2} on a 3-page document gives {2, 2}.
    for (int n : PagesToPrint)
      if (n >= 1 && n <= count) result.push_back(n);
  }
  return result;
}

TkwPDFPrintPageInfo TkwPDFViewerReportLink::PageInfo(int APageNumber, const QRectF& AContentUnits) const {
  TkwPDFDocument* document = Document();
  TkwPDFPage* page = document ? document->Pages().Items(APageNumber - 1) : nullptr;
  if (!page) throw EkwPDFArgumentException("no page " + std::to_string(APageNumber) + " to print");
  TkwPDFPrintPageInfo info;
  info.Page = page;
  info.Angle = FSource.RotationAngle ? FSource.RotationAngle() : TkwPDFRotationAngle::ra0;
  TkwPointF size = page->Size();
  TkwPDFRectangle bounds = page->Bounds();
  // A page with empty bounds is measured at 612 by 792 points.
  if (bounds.IsNull() || bounds.Width() == 0 || bounds.Height() == 0) size = {612, 792};
  double unit = page->UserUnit();
  info.RealSize = {float(size.X * unit), float(size.Y * unit)};
  // RealSize is in points as shown, user unit included, so a quarter turn swaps width and height.
  if (IsQuarterTurn(info.Angle)) std::swap(info.RealSize.X, info.RealSize.Y);
  info.Landscape = PrinterPage.Orientation == TkwPDFPrintOrientation::poAuto
                       ? info.RealSize.X > info.RealSize.Y
                       : PrinterPage.Orientation == TkwPDFPrintOrientation::poLandscape;
  // Fit example: content 768 by 1056 and a 612 by 792 page give min(1.333, 1.255) = 1.255. smFit
  // with a zero dimension falls through to scale 1. smAdjust turns the percentage into units per
  // point at 96/72, so 100 gives 1.333.
  if (PrinterPage.ScaleMode == TkwPDFPrintScaleMode::smFit && info.RealSize.X > 0 && info.RealSize.Y > 0)
    info.ScaleFactor = std::min(AContentUnits.height() / info.RealSize.Y, AContentUnits.width() / info.RealSize.X);
  else if (PrinterPage.ScaleMode == TkwPDFPrintScaleMode::smAdjust)
    info.ScaleFactor = PrinterPage.ScaleFactor / 100.0 * 96.0 / 72.0;
  else
    info.ScaleFactor = 1;
  return info;
}

QPageLayout::Orientation TkwPDFViewerReportLink::OrientationOf(int APageNumber) const {
  // Orientation does not depend on the content rectangle; 1 by 1 keeps smFit's division defined.
  return PageInfo(APageNumber, QRectF(0, 0, 1, 1)).Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

void TkwPDFViewerReportLink::PreparePrinter(QPrinter& APrinter) const {
  if (APrinter.resolution() > kMaxPrinterDpi && APrinter.outputFormat() == QPrinter::PdfFormat)
    APrinter.setResolution(kMaxPrinterDpi);
  APrinter.setPageSize(PrinterPage.Paper);
  APrinter.setPageMargins(PrinterPage.Margins, QPageLayout::Millimeter);
  std::vector<int> pages = PageNumbers();
  // Set from the first page before any dialog opens; Print sets it again for each page.
  if (!pages.empty()) APrinter.setPageOrientation(OrientationOf(pages.front()));
  APrinter.setCreator(QStringLiteral("Pagelark"));
}

bool TkwPDFViewerReportLink::Print(QPrinter& APrinter) {
  FVectorPages = FBitmapPages = 0;
  FWarnings.clear();
  std::vector<int> numbers = PageNumbers();
  if (numbers.empty()) return false;

  // The printer's range counts the link's pages from 1.
  std::vector<int> chosen;
  QPageRanges ranges = APrinter.pageRanges();
  for (size_t i = 0; i < numbers.size(); ++i) {
    switch (APrinter.printRange()) {
      case QPrinter::PageRange:
        // Ranges count positions in PageNumbers(), not document page numbers: with PagesToPrint
        // {3, 5, 7}, range 2 prints page 5. An empty range list selects all.
        if (!ranges.isEmpty() && !ranges.contains(int(i) + 1)) continue;
        break;
      case QPrinter::CurrentPage:
        // CurrentPageIndex is 0-based and compared with document page numbers; without that
        // callback every page is kept.
        if (FSource.CurrentPageIndex && numbers[i] != FSource.CurrentPageIndex() + 1) continue;
        break;
      default:
        break;
    }
    chosen.push_back(numbers[i]);
  }
  if (chosen.empty()) return false;

  // The preview's printer records pictures; only a PDF engine (PDF files and
  // the print system's printers) puts pages on paper.
  bool preview = APrinter.paintEngine() && APrinter.paintEngine()->type() != QPaintEngine::Pdf;
  // Copies: a printer that makes them itself gets each page once.
  int copies = preview || APrinter.supportsMultipleCopies() ? 1 : std::max(1, APrinter.copyCount());
  // Example: 3 copies of pages {1, 2} give 1, 2, 1, 2, 1, 2 collated and 1, 1, 1, 2, 2, 2
  // otherwise.
  std::vector<int> sequence;
  if (APrinter.collateCopies()) {
    for (int c = 0; c < copies; ++c) sequence.insert(sequence.end(), chosen.begin(), chosen.end());
  } else {
    for (int n : chosen) sequence.insert(sequence.end(), size_t(copies), n);
  }

  // Print can receive a printer PreparePrinter never saw, as through PrintPages, so the PDF cap is
  // applied here too.
  if (!preview && APrinter.resolution() > kMaxPrinterDpi && APrinter.outputFormat() == QPrinter::PdfFormat)
    APrinter.setResolution(kMaxPrinterDpi);
  // The first page's orientation must be set before begin; later pages set it before newPage.
  APrinter.setPageOrientation(OrientationOf(sequence.front()));
  QPainter painter;
  if (!painter.begin(&APrinter)) return false;
  bool finished = false;
  // Every early return or exception aborts the job before the painter ends; only a full run ends
  // it normally.
  TkwScopeGuard end([&] {
    if (!finished) APrinter.abort();
    painter.end();
  });
  platform::PainterCanvas canvas(&painter);
  for (size_t i = 0; i < sequence.size(); ++i) {
    // Checked before every page, so a cancel aborts the whole job.
    if (CancelCallback && CancelCallback()) return false;
    if (i > 0) {
      APrinter.setPageOrientation(OrientationOf(sequence[i]));
      if (!APrinter.newPage()) return false;
    }
    double dpi = APrinter.resolution();
    // The painter's origin is the printable rectangle's corner.
    QRectF paint = APrinter.pageRect(QPrinter::DevicePixel);
    // Printable size in link units: 4800 pixels at 600 dpi is 8 inches, i.e. 8 times
    // kUnitsPerInch. The origin is 0 because the painter's origin is at the printable corner.
    QRectF content(0, 0, paint.width() * kUnitsPerInch / dpi, paint.height() * kUnitsPerInch / dpi);
    TkwPDFPrintPageInfo info = PageInfo(sequence[i], content);
    TkwPDFPrintParameters parameters;
    parameters.Canvas = &canvas;
    parameters.IsPrinting = !preview;
    parameters.DPI = dpi;
    parameters.UnitsPerInch = kUnitsPerInch;
    parameters.ContentBounds = {content.x(), content.y(), content.width(), content.height()};
    parameters.CenterOnPageH = PrinterPage.CenterOnPageH;
    parameters.CenterOnPageV = PrinterPage.CenterOnPageV;
    parameters.FitToPageWidth = PrinterPage.FitToPageWidth;
    parameters.AsImage = PrinterPage.PrintAsImage();
    parameters.GrayShading = PrinterPage.GrayShading;
    parameters.MaxBitmapDPI = preview ? kPreviewBitmapDpi : kPrintBitmapDpi;
    parameters.CancelCallback = CancelCallback;
    // Outside printing (the preview) drawing stays inside the content bounds.
    if (preview) painter.setClipRect(QRectF(0, 0, paint.width(), paint.height()));
    if (TkwPDFPrinting::PrintPage(info, parameters, &FWarnings) == TkwPDFPrinting::TOutput::Vector)
      ++FVectorPages;
    else
      ++FBitmapPages;
  }
  finished = true;
  return true;
}

bool TkwPDFViewerReportLink::PrintPages(QPrinter& APrinter, const std::vector<int>& APageIndexes) {
  // The indexes become a range string in PageRange mode, which Print matches against positions in
  // PageNumbers().
  std::string text = TkwPDFPageRanges::ConvertToPageRanges(APageIndexes);
  APrinter.setPrintRange(QPrinter::PageRange);
  APrinter.setPageRanges(QPageRanges::fromString(QString::fromStdString(text)));
  return Print(APrinter);
}

bool TkwPDFViewerReportLink::PrintDialog(QWidget* AParent) {
  if (PageCount() == 0) return false;
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer);
  QPrintDialog dialog(&printer, AParent);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  // The current-page choice is offered only when the source can report its current page.
  dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, bool(FSource.CurrentPageIndex));
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  // The dialog's range spans the link's pages, the same positions Print matches.
  dialog.setMinMax(1, PageCount());
  if (dialog.exec() != QDialog::Accepted) return false;
  return Print(printer);
}

void TkwPDFViewerReportLink::Preview(QWidget* AParent) {
  if (PageCount() == 0) return;
  QPrinter printer(QPrinter::HighResolution);
  PreparePrinter(printer);
  QPrintPreviewDialog preview(&printer, AParent);
  // The preview draws its pages, and prints from its toolbar, with the same call.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* APrinter) { Print(*APrinter); });
  preview.exec();
}

}  // namespace kw
