// Prints a document through the report link into a PDF file (Qt's printer in
// PDF format, the way a print-to-file job runs), offscreen. Prints the time
// taken and how many pages went as vectors and as bitmaps. Not a test.
//   bench_print_pdf FILE OUTPUT [FIRST LAST] [--image]
// --image prints every page as a bitmap (the link's PrintAsImage).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <QApplication>
#include <QPrinter>

#include "app/viewer/kwPDFViewer.h"
#include "platform/graphics/kwPaintThreads.h"
#include "print/kwPSkwPDFViewerLnk.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  bool asImage = argc > 1 && std::string(argv[argc - 1]) == "--image";
  if (asImage) --argc;
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: bench_print_pdf FILE OUTPUT [FIRST LAST] [--image]\n");
    return 2;
  }
  kw::platform::EnsurePaintRuntime();
  auto start = std::chrono::steady_clock::now();
  kw::TkwPDFViewer viewer;
  try {
    viewer.LoadFromFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", argv[1], e.what());
    return 1;
  }
  kw::TkwPDFViewerReportLink link(&viewer);
  link.PrinterPage.SetPrintAsImage(asImage);
  if (argc == 5)
    for (int i = std::atoi(argv[3]); i <= std::atoi(argv[4]); ++i) link.PagesToPrint.push_back(i);
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromLocal8Bit(argv[2]));
  link.PreparePrinter(printer);
  bool ok = link.Print(printer);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %d pages (%d vector, %d bitmap) in %.0f ms\n", ok ? "printed" : "FAILED", link.PageCount(),
              link.VectorPages(), link.BitmapPages(), ms);
  return ok ? 0 : 1;
}
