#pragma once
// The report link between the viewer and Qt's printing system: it tells the
// printer how many pages there are and how each is oriented, and renders
// each page with the printing device. The print dialog and the preview are
// Qt's own (QPrintDialog, QPrintPreviewDialog).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPageLayout>
#include <QPageSize>

#include "print/kwPDFPrinting.h"

class QPainter;
class QPrinter;
class QWidget;

namespace kw {

class TkwPDFDocument;

// What a report prints from, as the program hands a page view over:
// printing knows no viewer class (the viewer sits below it and never
// includes it). kwPrintSourceOf makes one from any view with Document(),
// PageCount() and RotationAngle(), and CurrentPageIndex() where it has one.
struct TkwPDFPrintSource {
  std::function<TkwPDFDocument*()> Document;
  std::function<int()> PageCount;
  std::function<TkwPDFRotationAngle()> RotationAngle;
  // Empty: the source has no current page to print.
  std::function<int()> CurrentPageIndex;
};

template <class V>
TkwPDFPrintSource kwPrintSourceOf(V* AView) {
  TkwPDFPrintSource source;
  if (!AView) return source;
  source.Document = [AView] { return AView->Document(); };
  source.PageCount = [AView] { return AView->PageCount(); };
  source.RotationAngle = [AView] { return AView->RotationAngle(); };
  if constexpr (requires { AView->CurrentPageIndex(); })
    source.CurrentPageIndex = [AView] { return AView->CurrentPageIndex(); };
  return source;
}

enum class TkwPDFPrintOrientation { poPortrait, poLandscape, poAuto };
enum class TkwPDFPrintScaleMode { smFit, smAdjust };

// The link's page settings.
struct TkwPDFViewerPrinterPage {
  bool CenterOnPageH = true;
  bool CenterOnPageV = true;
  TkwPDFPrintOrientation Orientation = TkwPDFPrintOrientation::poAuto;
  TkwPDFPrintScaleMode ScaleMode = TkwPDFPrintScaleMode::smFit;
  int ScaleFactor = 100;  // percent, for smAdjust
  bool GrayShading = false;
  bool FitToPageWidth = false;
  QPageSize Paper = QPageSize(QPageSize::A4);
  QMarginsF Margins{0, 0, 0, 0};  // millimetres

  bool PrintAsImage() const { return FPrintAsImage; }
  void SetPrintAsImage(bool AValue) {
    FPrintAsImage = AValue;
    FPrintAsImageAssigned = true;
  }
  // Takes the settings of another printer page; PrintAsImage only while it
  // was never set explicitly here.
  void Assign(const TkwPDFViewerPrinterPage& ASource);

private:
  bool FPrintAsImage = false;
  bool FPrintAsImageAssigned = false;
};

class TkwPDFViewerReportLink : public QObject {
  Q_OBJECT
public:
  explicit TkwPDFViewerReportLink(TkwPDFPrintSource ASource, QObject* AParent = nullptr);
  // A view's pages (see kwPrintSourceOf).
  template <class V>
  explicit TkwPDFViewerReportLink(V* AView, QObject* AParent = nullptr)
      : TkwPDFViewerReportLink(kwPrintSourceOf(AView), AParent) {}

  TkwPDFViewerPrinterPage PrinterPage;
  // 1-based page numbers; empty: every page.
  std::vector<int> PagesToPrint;
  // The link's units per inch (content bounds and page scales are in them).
  static constexpr double kUnitsPerInch = 96;

  // 0 without a document; otherwise the pages to print.
  int PageCount() const;
  // The pages to print, 1-based.
  std::vector<int> PageNumbers() const;
  // Page information for a 1-based page number (throws when there is no such page).
  TkwPDFPrintPageInfo PageInfo(int APageNumber, const QRectF& AContentUnits) const;

  // Sets the printer up with the link's paper, margins and first orientation.
  void PreparePrinter(QPrinter& APrinter) const;
  // Prints the pages to print onto APrinter (the range and copies the printer
  // holds apply: a page range selects among them). On a PDF engine (files,
  // the print system's printers) pages are drawn straight; on the preview's
  // printer through bitmaps. False when the printer could not be started or
  // printing was canceled.
  bool Print(QPrinter& APrinter);
  // Prints given 0-based pages of the document (as page-range text to the
  // printer's range).
  bool PrintPages(QPrinter& APrinter, const std::vector<int>& APageIndexes);

  // Qt's print dialog, then printing; false when canceled.
  bool PrintDialog(QWidget* AParent);
  // Qt's print preview (which prints from its own toolbar).
  void Preview(QWidget* AParent);

  // What the last Print call did: pages drawn straight, pages drawn as bitmaps.
  int VectorPages() const { return FVectorPages; }
  int BitmapPages() const { return FBitmapPages; }
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  // Returns true to stop printing (checked between pages).
  std::function<bool()> CancelCallback;

private:
  QPageLayout::Orientation OrientationOf(int APageNumber) const;
  TkwPDFDocument* Document() const { return FSource.Document ? FSource.Document() : nullptr; }
  TkwPDFPrintSource FSource;
  int FVectorPages = 0;
  int FBitmapPages = 0;
  std::vector<std::string> FWarnings;
};

}  // namespace kw
