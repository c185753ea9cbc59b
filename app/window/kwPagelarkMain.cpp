// pagelark: the main window; a file named on the command line is opened in it.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "app/window/kwRibbonIcons.h"
#include "app/window/uPDFViewer.h"
#include "platform/graphics/kwPaintThreads.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("pagelark");
  QApplication::setApplicationDisplayName("Pagelark Viewer");
  QApplication::setDesktopFileName("pagelark");
  QApplication::setWindowIcon(kw::kwApplicationIcon());
  // Sets up what page drawing needs (the runtime folder) on the main thread.
  kw::platform::EnsurePaintRuntime();
  QCommandLineParser parser;
  parser.setApplicationDescription(QApplication::translate("main", "Pagelark PDF 阅读器"));
  parser.addHelpOption();
  parser.addPositionalArgument("file", QApplication::translate("main", "要打开的 PDF 文件"), "[file]");
  parser.process(app);
  kw::TfrmPDFViewer window;
  window.show();
  // The file opens once the window is laid out, so its pages fit the window.
  const QStringList files = parser.positionalArguments();
  if (!files.isEmpty()) QTimer::singleShot(0, &window, [&window, file = files.first()] { window.OpenFile(file); });
  return app.exec();
}
