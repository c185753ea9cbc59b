#pragma once
// The ready-made viewer commands: each targets one viewer, carries its
// caption, hint and shortcut, and recomputes its enabled and checked state
// whenever the viewer's state changes.
#include <QAction>
#include <QPointer>

#include "app/viewer/kwPDFViewer.h"

namespace kw {

class TkwPDFViewerAction : public QAction {
  Q_OBJECT
public:
  TkwPDFViewerAction(TkwPDFViewer* AViewer, const QString& ACaption, const QString& AHint, QObject* AParent);
  TkwPDFViewer* Viewer() const { return FViewer; }
  // Enabled exactly while the viewer can be used and a document is loaded,
  // unless a command says otherwise.
  virtual bool IsEnabled() const;
  virtual bool IsChecked() const { return false; }
  virtual void Execute() = 0;
  void UpdateState();

protected:
  QPointer<TkwPDFViewer> FViewer;
};

// Declares a command; the extra arguments are the overrides it has beyond Execute.
#define KW_PDF_VIEWER_ACTION(NAME, ...)                             \
  class NAME : public TkwPDFViewerAction {                          \
  public:                                                           \
    explicit NAME(TkwPDFViewer* AViewer, QObject* AParent = nullptr); \
    void Execute() override;                                        \
    __VA_ARGS__                                                     \
  };

KW_PDF_VIEWER_ACTION(TkwPDFViewerOpenDocument, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerCloseDocument)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToFirstPage, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToPrevPage, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToNextPage, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToLastPage, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomIn, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomOut, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomActualSize, bool IsChecked() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomToPageLevel, bool IsChecked() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomFitWidth, bool IsChecked() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerRotateClockwise)
KW_PDF_VIEWER_ACTION(TkwPDFViewerRotateCounterClockwise)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToPrevView, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToNextView, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerSelectTool, bool IsChecked() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerHandTool, bool IsChecked() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerSelectAll, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerCopy, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerFind, bool IsEnabled() const override; bool IsChecked() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerShowPrintForm, bool IsEnabled() const override;)
KW_PDF_VIEWER_ACTION(TkwPDFViewerDarkMode, bool IsEnabled() const override; bool IsChecked() const override;)

#undef KW_PDF_VIEWER_ACTION

// The fixed zoom steps "10%" … "500%".
class TkwPDFViewerZoomTo : public TkwPDFViewerAction {
public:
  TkwPDFViewerZoomTo(TkwPDFViewer* AViewer, int AZoomFactor, QObject* AParent = nullptr);
  bool IsChecked() const override;
  void Execute() override;
  int ZoomFactor() const { return FZoomFactor; }

private:
  int FZoomFactor;
};

// One of each command for a viewer, in the order a toolbar shows them.
QList<TkwPDFViewerAction*> kwCreateViewerActions(TkwPDFViewer* AViewer, QObject* AParent);
// The zoom steps of TkwPDFViewerZoomTo.
const QList<int>& kwViewerZoomSteps();

}  // namespace kw
