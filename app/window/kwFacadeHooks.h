#pragma once
// The window's ties to services of the document and the viewer that not every
// build has yet: writing a document (SaveToFile with its save progress) and
// the viewer's find events (search progress, find panel shown and hidden).
// Each tie is made when the member exists and is left out when it does not,
// so the commands that need it are disabled instead of pretending to work.
#include <functional>
#include <string>
#include <tuple>
#include <utility>

namespace kw {

// True when documents of type D can be written to a file.
template <class D>
constexpr bool kwDocumentCanSave = requires(D& ADocument, const std::string& AFileName) {
  ADocument.SaveToFile(AFileName, false, true);
};

// Writes ADocument to AFileName (signatures kept, the modified mark reset);
// false when the facade cannot write.
template <class D>
bool kwSaveDocument(D& ADocument, const std::string& AFileName) {
  if constexpr (kwDocumentCanSave<D>) {
    ADocument.SaveToFile(AFileName, /*AAllowSignatureRemoval=*/false, /*AResetModified=*/true);
    return true;
  } else {
    return false;
  }
}

// Sends the document's save progress (percent) to ARelay, where it reports one.
template <class D>
void kwRelaySaveProgress(D& ADocument, std::function<void(int)> ARelay) {
  auto handler = [ARelay = std::move(ARelay)](D&, int APercent) {
    if (ARelay) ARelay(APercent);
  };
  if constexpr (requires { ADocument.OnSaveProgress = handler; }) ADocument.OnSaveProgress = handler;
}

// Sends the viewer's search progress (page index, percent) to ARelay.
template <class V>
bool kwRelaySearchProgress(V& AViewer, std::function<void(int, int)> ARelay) {
  // The event names its senders first (the viewer, the document); the page
  // index and the percentage are its last two arguments.
  auto handler = [ARelay = std::move(ARelay)](auto&&... AArgs) {
    constexpr size_t count = sizeof...(AArgs);
    static_assert(count >= 2, "the search progress carries a page index and a percentage");
    auto args = std::forward_as_tuple(AArgs...);
    if (ARelay) ARelay(int(std::get<count - 2>(args)), int(std::get<count - 1>(args)));
  };
  if constexpr (requires { AViewer.OnSearchProgress = handler; }) {
    AViewer.OnSearchProgress = handler;
    return true;
  } else {
    return false;
  }
}

// Tells AShown when the viewer's find panel is shown (true) or hidden (false).
template <class V>
bool kwRelayFindPanelVisibility(V& AViewer, std::function<void(bool)> AShown) {
  auto shown = [AShown](auto&&...) {
    if (AShown) AShown(true);
  };
  auto hidden = [AShown](auto&&...) {
    if (AShown) AShown(false);
  };
  if constexpr (requires { AViewer.OnShowFindPanel = shown; AViewer.OnHideFindPanel = hidden; }) {
    AViewer.OnShowFindPanel = shown;
    AViewer.OnHideFindPanel = hidden;
    return true;
  } else {
    return false;
  }
}

}  // namespace kw
