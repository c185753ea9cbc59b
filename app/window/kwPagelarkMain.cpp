// pagelark: opens the PDF file named on the command line in a window.
#include <QApplication>
#include <QCommandLineParser>

#include "app/window/kwViewerWindow.h"
#include "platform/graphics/kwPaintThreads.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("pagelark");
  QApplication::setApplicationDisplayName("Pagelark");
  // Sets up what page drawing needs (the runtime folder) on the main thread.
  kw::platform::EnsurePaintRuntime();
  QCommandLineParser parser;
  parser.addHelpOption();
  parser.addPositionalArgument("file", QApplication::translate("main", "要打开的 PDF 文件"));
  parser.process(app);
  kw::TkwViewerWindow window;
  window.show();
  if (!parser.positionalArguments().isEmpty()) window.Open(parser.positionalArguments().first());
  return app.exec();
}
