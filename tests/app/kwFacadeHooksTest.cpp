// The window's ties to services that a document or viewer may or may not
// have: made when the member exists in the form the program uses, left out
// (the command disabled) when it does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/window/kwFacadeHooks.h"

using namespace kw;

namespace {

struct TDocumentWithoutSaving {};

struct TSavingDocument {
  std::string SavedTo;
  bool AllowRemoval = true, ResetModified = false;
  std::function<void(TSavingDocument&, int)> OnSaveProgress;
  void SaveToFile(const std::string& AFileName, bool AAllowSignatureRemoval, bool AResetModified) {
    SavedTo = AFileName;
    AllowRemoval = AAllowSignatureRemoval;
    ResetModified = AResetModified;
    if (OnSaveProgress) OnSaveProgress(*this, 50);
  }
};

struct TPlainViewer {};

struct TSearchingViewer {
  std::function<void(TSearchingViewer&, TSavingDocument&, int, int)> OnSearchProgress;
  std::function<void(TSearchingViewer&)> OnShowFindPanel, OnHideFindPanel;
};

}  // namespace

TEST(FacadeHooks, SavingIsUsedWhereTheDocumentCanWrite) {
  EXPECT_FALSE(kwDocumentCanSave<TDocumentWithoutSaving>);
  TDocumentWithoutSaving none;
  EXPECT_FALSE(kwSaveDocument(none, "x.pdf"));
  kwRelaySaveProgress(none, [](int) {});  // nothing to tie, nothing happens

  ASSERT_TRUE(kwDocumentCanSave<TSavingDocument>);
  TSavingDocument document;
  int progress = -1;
  kwRelaySaveProgress(document, [&](int APercent) { progress = APercent; });
  EXPECT_TRUE(kwSaveDocument(document, "out.pdf"));
  EXPECT_EQ(document.SavedTo, "out.pdf");
  EXPECT_FALSE(document.AllowRemoval);  // signatures are never dropped silently
  EXPECT_TRUE(document.ResetModified);
  EXPECT_EQ(progress, 50);
}

TEST(FacadeHooks, SearchEventsReachTheWindowWhereTheViewerHasThem) {
  TPlainViewer plain;
  EXPECT_FALSE(kwRelaySearchProgress(plain, [](int, int) {}));
  EXPECT_FALSE(kwRelayFindPanelVisibility(plain, [](bool) {}));

  TSearchingViewer viewer;
  TSavingDocument document;
  int page = -1, percent = -1;
  ASSERT_TRUE(kwRelaySearchProgress(viewer, [&](int APage, int APercent) {
    page = APage;
    percent = APercent;
  }));
  viewer.OnSearchProgress(viewer, document, 7, 42);
  EXPECT_EQ(page, 7);
  EXPECT_EQ(percent, 42);
  std::vector<bool> shown;
  ASSERT_TRUE(kwRelayFindPanelVisibility(viewer, [&](bool AShown) { shown.push_back(AShown); }));
  viewer.OnShowFindPanel(viewer);
  viewer.OnHideFindPanel(viewer);
  EXPECT_EQ(shown, std::vector<bool>({true, false}));
  // Letting go: the events stay callable and reach nothing.
  kwRelaySearchProgress(viewer, nullptr);
  viewer.OnSearchProgress(viewer, document, 1, 2);
  EXPECT_EQ(page, 7);
}
