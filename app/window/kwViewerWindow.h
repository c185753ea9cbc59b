#pragma once
// The program's window until the full main window exists: the viewer with
// its commands in a toolbar, the navigation pane with the page thumbnails and
// the bookmarks, and a status bar with the page, the zoom and the repair notice.
#include <QMainWindow>

class QLabel;

namespace kw {

class TkwPDFViewer;
class TkwPDFDocumentPageThumbnailViewer;

class TkwViewerWindow : public QMainWindow {
  Q_OBJECT
public:
  explicit TkwViewerWindow(QWidget* AParent = nullptr);
  TkwPDFViewer* Viewer() const { return FViewer; }
  // Opens a file; shows the error and returns false when it cannot.
  bool Open(const QString& AFileName);

private:
  void UpdateStatus();
  // Asks before opening the address of a clicked link.
  void OpenLink(const QString& AURI);

  TkwPDFViewer* FViewer;
  TkwPDFDocumentPageThumbnailViewer* FThumbnails;
  QLabel* FPageLabel;
  QLabel* FZoomLabel;
};

}  // namespace kw
