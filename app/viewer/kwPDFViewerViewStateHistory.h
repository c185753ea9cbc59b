#pragma once
// The history of view states behind "previous view" and "next view": what was
// shown (page, scroll offsets, rotation, zoom) after each rotation, zoom,
// selection or scroll, with quick repeats of one kind merged.
#include <cstdint>
#include <vector>

#include <QPoint>

#include "app/viewer/kwPDFViewerTypes.h"

namespace kw {

struct TkwPDFViewerViewState {
  TkwPDFViewerViewStateChangeType FChangeType = TkwPDFViewerViewStateChangeType::vsctNone;
  int FCurrentPageIndex = 0;
  QPoint FScrollPosition;
  TkwPDFRotationAngle FRotationAngle = TkwPDFRotationAngle::ra0;
  int FZoomFactor = 100;
  TkwPDFViewerZoomMode FZoomMode = TkwPDFViewerZoomMode::pzmNone;
  // Day number and milliseconds of that day (local time) when taken.
  int64_t FDay = 0;
  int FMilliseconds = 0;

  // Equal in change type, rotation, zoom factor, zoom mode, page and scroll offsets.
  bool SameView(const TkwPDFViewerViewState& AOther) const;
};

class TkwPDFViewerViewStateHistory {
public:
  // Adds a state as the Part's rules say; no effect while locked.
  void Add(const TkwPDFViewerViewState& AState);
  // Replaces the history with one state (of type vsctNone).
  void Clear(const TkwPDFViewerViewState& AState);

  bool CanGoToPrev() const { return FCurrentViewStateIndex > 0; }
  bool CanGoToNext() const { return FCurrentViewStateIndex + 1 < int(FViewStateList.size()); }
  // Moves the current index and returns the state to apply (nullptr when it cannot).
  const TkwPDFViewerViewState* GoToPrev();
  const TkwPDFViewerViewState* GoToNext();

  void Lock() { ++FLockCount; }
  void Unlock() { if (FLockCount > 0) --FLockCount; }
  bool IsLocked() const { return FLockCount > 0; }

  int Count() const { return int(FViewStateList.size()); }
  int CurrentIndex() const { return FCurrentViewStateIndex; }
  const TkwPDFViewerViewState& Item(int AIndex) const { return FViewStateList.at(size_t(AIndex)); }

private:
  std::vector<TkwPDFViewerViewState> FViewStateList;
  int FCurrentViewStateIndex = -1;
  int FLockCount = 0;
};

}  // namespace kw
