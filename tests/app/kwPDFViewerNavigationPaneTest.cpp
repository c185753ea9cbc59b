// The navigation pane: which page buttons show, the pane's states as the
// buttons and loading change them, and the bookmarks page's tools (expanding
// the current bookmark, the options menu, hiding the pane after use).
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "app/viewer/kwPDFDocumentPageThumbnailViewer.h"
#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerBookmarksPage.h"
#include "app/viewer/kwPDFViewerNavigationPane.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

using TKind = TkwPDFViewerNavigationPageKind;
using TState = TkwPDFViewerNavigationPaneState;

// Four A4 pages; with AOutline the bookmarks A (closed; under it A1, closed,
// and under that A1a) and B, leading to pages 1, 2, 3 and 4; APageMode is the
// catalog's /PageMode when given.
std::vector<uint8_t> Document(bool AOutline, const std::string& APageMode = "") {
  std::string kids, objects;
  for (int i = 0; i < 4; ++i) {
    kids += std::to_string(100 + i) + " 0 R ";
    objects += std::to_string(100 + i) + " 0 obj\n<< /Type /Page /Parent 2 0 R >>\nendobj\n";
  }
  std::string outline =
      "20 0 obj\n<< /Type /Outlines /First 21 0 R /Last 24 0 R /Count 2 >>\nendobj\n"
      "21 0 obj\n<< /Title (A) /Parent 20 0 R /Next 24 0 R /First 22 0 R /Last 22 0 R /Count -2"
      " /Dest [100 0 R /Fit] >>\nendobj\n"
      "22 0 obj\n<< /Title (A1) /Parent 21 0 R /First 23 0 R /Last 23 0 R /Count -1 /Dest [101 0 R /Fit] >>\nendobj\n"
      "23 0 obj\n<< /Title (A1a) /Parent 22 0 R /Dest [102 0 R /Fit] >>\nendobj\n"
      "24 0 obj\n<< /Title (B) /Parent 20 0 R /Prev 21 0 R /Dest [103 0 R /XYZ 0 842 0] >>\nendobj\n";
  return kwtest::BuildPDFBytes(std::string("1 0 obj\n<< /Type /Catalog /Pages 2 0 R") +
                               (AOutline ? " /Outlines 20 0 R" : "") +
                               (APageMode.empty() ? "" : " /PageMode " + APageMode) + " >>\nendobj\n" +
                               "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count 4 /MediaBox [0 0 595 842] >>\nendobj\n" +
                               (AOutline ? outline : std::string()) + objects);
}

// The pane beside the viewer in a splitter, as the main window has it.
struct TShownPane {
  QSplitter Splitter;
  TkwPDFViewer* Viewer;
  TkwPDFViewerNavigationPane* Pane;
  TShownPane() {
    Viewer = new TkwPDFViewer;
    Pane = new TkwPDFViewerNavigationPane(Viewer, &Splitter);
    Splitter.addWidget(Pane);
    Splitter.addWidget(Viewer);
    Splitter.resize(1100, 700);
    Splitter.show();
  }
  void Load(bool AOutline, const std::string& APageMode = "") {
    Viewer->LoadFromStream(Document(AOutline, APageMode));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer->ArePagesComplete(); }, 10000));
  }
  void Click(TKind AKind) { QTest::mouseClick(Pane->PageButton(AKind), Qt::LeftButton); }
  bool Shows(TKind AKind) { return Pane->PageButton(AKind)->isVisible(); }
  QTreeWidgetItem* Item(const char* ATitle) {
    auto found = Pane->Bookmarks()->Tree()->findItems(ATitle, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  void ClickItem(QTreeWidgetItem* AItem) {
    TkwPDFViewerBookmarkTree* tree = Pane->Bookmarks()->Tree();
    tree->scrollToItem(AItem);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(AItem).center());
  }
};

}  // namespace

TEST(ViewerNavigationPane, PageButtonsFollowTheDocumentAndTheOptions) {
  TShownPane s;
  EXPECT_TRUE(s.Pane->VisiblePages().empty());  // no document
  s.Load(false);
  EXPECT_TRUE(s.Shows(TKind::npkThumbnails));
  EXPECT_FALSE(s.Shows(TKind::npkBookmarks));
  s.Load(true);
  EXPECT_EQ(s.Pane->VisiblePages(), (std::vector<TKind>{TKind::npkThumbnails, TKind::npkBookmarks}));
  s.Pane->Options.Thumbnails = TkwPDFViewerNavigationPageVisible::nvFalse;
  s.Pane->Rebuild();
  EXPECT_EQ(s.Pane->VisiblePages(), (std::vector<TKind>{TKind::npkBookmarks}));
  s.Pane->Options.Thumbnails = TkwPDFViewerNavigationPageVisible::nvDefault;
  s.Pane->Options.Bookmarks = TkwPDFViewerNavigationPageVisible::nvTrue;
  s.Load(false);
  EXPECT_TRUE(s.Shows(TKind::npkBookmarks));
  s.Pane->Options.Visible = false;
  s.Pane->Rebuild();
  EXPECT_TRUE(s.Pane->VisiblePages().empty());
  s.Pane->Options.Visible = true;
  s.Pane->Rebuild();
  s.Viewer->Clear();
  EXPECT_TRUE(s.Pane->VisiblePages().empty());
}

TEST(ViewerNavigationPane, TheDocumentsPageModeOpensItsPage) {
  struct TCase {
    bool Outline;
    const char* Mode;
    bool Open;
    TKind Page;
  };
  for (const TCase& c : {TCase{true, "/UseOutlines", true, TKind::npkBookmarks},
                         TCase{true, "/UseThumbs", true, TKind::npkThumbnails},
                         TCase{false, "/UseOutlines", false, TKind::npkThumbnails},  // no bookmarks page to show
                         TCase{true, "/UseNone", false, TKind::npkThumbnails},
                         TCase{true, "(UseOutlines)", false, TKind::npkThumbnails}}) {  // not a name
    SCOPED_TRACE(c.Mode);
    TShownPane s;
    s.Load(c.Outline, c.Mode);
    QCoreApplication::processEvents();
    EXPECT_EQ(s.Pane->State() != TState::wsMinimized, c.Open);
    if (c.Open) {
      EXPECT_EQ(s.Pane->ActivePage(), c.Page);
    }
  }
}

TEST(ViewerNavigationPane, OpeningThePageLaysThePagesOutForTheNarrowerViewer) {
  TShownPane s;
  s.Splitter.resize(1400, 700);
  s.Load(true, "/UseOutlines");
  QCoreApplication::processEvents();
  ASSERT_NE(s.Pane->State(), TState::wsMinimized);
  QRect page = s.Viewer->PageRectInViewport(0);
  int view = s.Viewer->viewport()->width();
  ASSERT_LT(page.width(), view);
  EXPECT_NEAR(page.left(), view - page.right() - 1, 2);  // centred, nothing cut off
  EXPECT_EQ(s.Viewer->horizontalScrollBar()->maximum(), 0);
}

TEST(ViewerNavigationPane, ButtonsOpenMinimizeAndRestoreThePane) {
  TShownPane s;
  EXPECT_FALSE(s.Pane->HasActivePage());
  EXPECT_EQ(s.Pane->State(), TState::wsMinimized);
  s.Load(true);
  int strip = s.Pane->width();
  // The bookmarks button twice: open, then collapsed to the strip.
  s.Click(TKind::npkBookmarks);
  EXPECT_EQ(s.Pane->ActivePage(), TKind::npkBookmarks);
  EXPECT_EQ(s.Pane->State(), TState::wsNormal);
  EXPECT_TRUE(s.Pane->Bookmarks()->isVisible());
  EXPECT_GE(s.Pane->width(), s.Pane->PageSize());
  s.Click(TKind::npkBookmarks);
  EXPECT_EQ(s.Pane->State(), TState::wsMinimized);
  EXPECT_FALSE(s.Pane->Bookmarks()->isVisible());
  EXPECT_LE(s.Pane->width(), strip);
  // Another page while minimized opens it; the same one again restores.
  s.Click(TKind::npkThumbnails);
  EXPECT_EQ(s.Pane->ActivePage(), TKind::npkThumbnails);
  EXPECT_EQ(s.Pane->State(), TState::wsNormal);
  EXPECT_TRUE(s.Pane->Thumbnails()->isVisible());
  QTest::mouseClick(s.Pane->MaximizeButton(), Qt::LeftButton);
  EXPECT_EQ(s.Pane->State(), TState::wsMaximized);
  EXPECT_FALSE(s.Viewer->isVisible());  // the page covers the viewer
  s.Click(TKind::npkThumbnails);
  EXPECT_EQ(s.Pane->State(), TState::wsMinimized);
  EXPECT_TRUE(s.Viewer->isVisible());
  s.Click(TKind::npkThumbnails);
  EXPECT_EQ(s.Pane->State(), TState::wsMaximized);  // the state before minimizing
  s.Pane->SetState(TState::wsNormal);
  // Loading another document minimizes a pane that has an active page.
  s.Load(true);
  EXPECT_EQ(s.Pane->State(), TState::wsMinimized);
  EXPECT_TRUE(s.Pane->HasActivePage());
  // A page not shown cannot be selected; without an active page the pane stays minimized.
  s.Load(false);
  s.Pane->SelectPage(TKind::npkBookmarks);
  EXPECT_FALSE(s.Pane->HasActivePage());
  s.Pane->SetState(TState::wsNormal);
  EXPECT_EQ(s.Pane->State(), TState::wsMinimized);
}

TEST(ViewerNavigationPane, HideAfterUseClosesThePaneWhenABookmarkIsUsed) {
  TShownPane s;
  s.Load(true);
  TkwPDFViewerBookmarksPage* page = s.Pane->Bookmarks();
  for (bool hide : {false, true}) {
    SCOPED_TRACE(hide ? "hide after use" : "stay open");
    s.Viewer->SetCurrentPageIndex(0);
    s.Pane->SelectPage(TKind::npkBookmarks);
    s.Pane->SetState(TState::wsNormal);
    page->SetHideAfterUse(hide);
    s.ClickItem(s.Item("B"));
    EXPECT_EQ(s.Viewer->CurrentPageIndex(), 3);
    EXPECT_EQ(s.Pane->State(), hide ? TState::wsMinimized : TState::wsNormal);
  }
  // The options menu switches it, with its check mark.
  page->SetHideAfterUse(false);
  page->PopulateOptionsMenu();
  QAction* hide = nullptr;
  for (QAction* a : page->OptionsMenu()->actions())
    if (a->text() == "使用后隐藏") hide = a;
  ASSERT_NE(hide, nullptr);
  EXPECT_FALSE(hide->isChecked());
  hide->trigger();
  EXPECT_TRUE(page->HideAfterUse());
}

TEST(ViewerNavigationPane, TheExpandButtonOpensTheCurrentBookmarkOneLevel) {
  TShownPane s;
  s.Load(true);
  s.Pane->SelectPage(TKind::npkBookmarks);
  s.Pane->SetState(TState::wsNormal);
  TkwPDFViewerBookmarksPage* page = s.Pane->Bookmarks();
  QToolButton* expand = page->ExpandButton();
  QTreeWidgetItem* a = s.Item("A");
  QTreeWidgetItem* a1 = s.Item("A1");
  ASSERT_TRUE(a && a1);
  // The tree follows page 1 to bookmark A, closed with children.
  EXPECT_EQ(page->Tree()->currentItem(), a);
  EXPECT_FALSE(a->isExpanded());
  EXPECT_TRUE(expand->isEnabled());
  QTest::mouseClick(expand, Qt::LeftButton);
  EXPECT_TRUE(a->isExpanded());
  EXPECT_FALSE(a1->isExpanded());  // one level only
  EXPECT_FALSE(expand->isEnabled());
  EXPECT_EQ(s.Viewer->CurrentPageIndex(), 0);  // expanding does not go anywhere
  // A bookmark without children cannot be expanded.
  page->Tree()->setCurrentItem(s.Item("B"));
  EXPECT_FALSE(expand->isEnabled());
  page->Tree()->setCurrentItem(a1);
  EXPECT_TRUE(expand->isEnabled());

  // The options menu: its captions as the tree's state says.
  struct TCase {
    bool AnyExpanded;
    const char* TopLevel;
  } cases[] = {{true, "折叠顶级书签"}, {false, "展开顶级书签"}};
  for (const TCase& c : cases) {
    a->setExpanded(c.AnyExpanded);
    page->PopulateOptionsMenu();
    QStringList captions;
    for (QAction* action : page->OptionsMenu()->actions())
      if (!action->isSeparator()) captions << action->text();
    EXPECT_EQ(captions, (QStringList{"展开当前书签", c.TopLevel, "使用后隐藏", "文本大小", "转到书签"}));
  }
  // Its top-level item expands A again; the text size changes the tree's font.
  page->PopulateOptionsMenu();
  page->OptionsMenu()->actions()[2]->trigger();
  EXPECT_TRUE(a->isExpanded());
  int medium = QFontInfo(a->font(0)).pixelSize();
  page->Tree()->SetTextSize(TkwPDFViewerBookmarkTextSize::btsLarge);
  EXPECT_GT(QFontInfo(a->font(0)).pixelSize(), medium);
}
