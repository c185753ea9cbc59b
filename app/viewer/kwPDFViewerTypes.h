#pragma once
// The viewer's enumerations and option sets, shared by the layout, the
// history, the renderer and the widgets.
#include <cstdint>
#include <string>

#include "engine/model/kwPDFPageTreeObject.h"

namespace kw {

enum class TkwPDFViewerZoomMode { pzmNone, pzmPageWidth, pzmPages };
enum class TkwPDFViewerPageLayout { plDefault, plSinglePageContinuous };
enum class TkwPDFViewerViewStateChangeType { vsctNone, vsctRotation, vsctZooming, vsctSelecting, vsctScrolling };
enum class TkwPDFViewerFindPanelDisplayMode { fpdmManual, fpdmAlways, fpdmNever };

struct TkwPDFViewerOptionsBehavior {
  int RenderContentDelay = 100;  // ms, clamped to 50..1000 where used
  bool ShowHints = true;
};

struct TkwPDFViewerOptionsView {
  TkwPDFViewerPageLayout PageLayout = TkwPDFViewerPageLayout::plDefault;
  bool HighlightCurrentPage = true;
  // Lightness of text and vector art inverted, images and hues kept.
  bool DarkMode = false;
};

struct TkwPDFViewerOptionsForm {
  bool AllowEdit = false;
  bool FocusRect = true;
};

struct TkwPDFViewerOptionsSelection {
  bool Annotations = true, Images = true, Text = true;
};

struct TkwPDFViewerOptionsZoom {
  int ZoomFactor = 100;
  int MinZoomFactor = 10, MaxZoomFactor = 500;
  int ZoomStep = 10;
  TkwPDFViewerZoomMode ZoomMode = TkwPDFViewerZoomMode::pzmNone;
};

struct TkwPDFViewerOptionsFindPanel {
  TkwPDFViewerFindPanelDisplayMode DisplayMode = TkwPDFViewerFindPanelDisplayMode::fpdmManual;
  int AnimationTime = 200;
  bool HighlightSearchResults = false;
  bool ClearSearchStringOnClose = false;
  bool CaseSensitive = false, WholeWords = false;
  std::u16string SearchString;
};

// The view rotation after turning by ADelta degrees (-90 clockwise, +90
// counter-clockwise).
TkwPDFRotationAngle kwRotateViewAngle(TkwPDFRotationAngle AAngle, int ADelta);
// Two render factors are equal within 0.0001 absolute or relative to the smaller.
bool kwSameRenderFactor(double A, double B);
// The scroll offset that keeps AAnchor (client pixels) on the same document
// point when the zoom goes from APrevZoom to ANewZoom.
int kwAnchoredScrollOffset(int AOldOffset, int AAnchor, double APrevZoom, double ANewZoom);

}  // namespace kw
