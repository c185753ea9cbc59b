#include "app/viewer/kwPDFViewerViewStateHistory.h"

namespace kw {

bool TkwPDFViewerViewState::SameView(const TkwPDFViewerViewState& AOther) const {
  return FChangeType == AOther.FChangeType && FRotationAngle == AOther.FRotationAngle &&
         FZoomFactor == AOther.FZoomFactor && FZoomMode == AOther.FZoomMode &&
         FCurrentPageIndex == AOther.FCurrentPageIndex && FScrollPosition == AOther.FScrollPosition;
}

void TkwPDFViewerViewStateHistory::Add(const TkwPDFViewerViewState& AState) {
  if (IsLocked()) return;
  using T = TkwPDFViewerViewStateChangeType;
  if (FCurrentViewStateIndex >= 0 && FCurrentViewStateIndex < Count()) {
    const TkwPDFViewerViewState& current = FViewStateList[size_t(FCurrentViewStateIndex)];
    if (AState.SameView(current)) return;
    // A quick repeat of the same kind of change replaces the current state.
    bool mergeable = AState.FChangeType == T::vsctZooming || AState.FChangeType == T::vsctSelecting ||
                     AState.FChangeType == T::vsctScrolling;
    if (mergeable && current.FChangeType == AState.FChangeType && current.FDay == AState.FDay &&
        AState.FMilliseconds >= current.FMilliseconds && AState.FMilliseconds - current.FMilliseconds < 2001)
      --FCurrentViewStateIndex;
  }
  ++FCurrentViewStateIndex;
  if (FCurrentViewStateIndex < Count()) FViewStateList.resize(size_t(FCurrentViewStateIndex));
  if (FCurrentViewStateIndex > 0 && AState.SameView(FViewStateList[size_t(FCurrentViewStateIndex) - 1])) {
    --FCurrentViewStateIndex;
    return;
  }
  FViewStateList.push_back(AState);
}

void TkwPDFViewerViewStateHistory::Clear(const TkwPDFViewerViewState& AState) {
  FViewStateList.assign(1, AState);
  FViewStateList.front().FChangeType = TkwPDFViewerViewStateChangeType::vsctNone;
  FCurrentViewStateIndex = 0;
}

const TkwPDFViewerViewState* TkwPDFViewerViewStateHistory::GoToPrev() {
  if (!CanGoToPrev()) return nullptr;
  return &FViewStateList[size_t(--FCurrentViewStateIndex)];
}

const TkwPDFViewerViewState* TkwPDFViewerViewStateHistory::GoToNext() {
  if (!CanGoToNext()) return nullptr;
  return &FViewStateList[size_t(++FCurrentViewStateIndex)];
}

}  // namespace kw
