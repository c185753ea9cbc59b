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

// Declares a command with its own enabling, checking and execution.
#define KW_PDF_VIEWER_ACTION(NAME)                                  \
  class NAME : public TkwPDFViewerAction {                          \
  public:                                                           \
    explicit NAME(TkwPDFViewer* AViewer, QObject* AParent = nullptr); \
    bool IsEnabled() const override;                                \
    bool IsChecked() const override;                                \
    void Execute() override;                                        \
  };

KW_PDF_VIEWER_ACTION(TkwPDFViewerOpenDocument)
KW_PDF_VIEWER_ACTION(TkwPDFViewerCloseDocument)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToFirstPage)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToPrevPage)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToNextPage)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToLastPage)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomIn)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomOut)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomActualSize)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomToPageLevel)
KW_PDF_VIEWER_ACTION(TkwPDFViewerZoomFitWidth)
KW_PDF_VIEWER_ACTION(TkwPDFViewerRotateClockwise)
KW_PDF_VIEWER_ACTION(TkwPDFViewerRotateCounterClockwise)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToPrevView)
KW_PDF_VIEWER_ACTION(TkwPDFViewerGoToNextView)
KW_PDF_VIEWER_ACTION(TkwPDFViewerSelectTool)
KW_PDF_VIEWER_ACTION(TkwPDFViewerHandTool)
KW_PDF_VIEWER_ACTION(TkwPDFViewerSelectAll)
KW_PDF_VIEWER_ACTION(TkwPDFViewerFind)
KW_PDF_VIEWER_ACTION(TkwPDFViewerShowPrintForm)
KW_PDF_VIEWER_ACTION(TkwPDFViewerDarkMode)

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
