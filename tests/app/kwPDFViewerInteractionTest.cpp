// The viewer's search on its worker (progress, cancelling, every match
// highlighted), selection by quick clicks and of images, link feedback and
// links to other files, the bookmark tree's open branches and the page it
// follows, the synchronous renderer and the frozen picture while loading;
// on the offscreen platform.
#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerBookmarkTree.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// APages A4 pages of text ("page text filler words" on each), "needle" on
// each page listed in ANeedles; a 2 × 1 red-and-blue image on page 1 when
// AImage is set (at 300..500 × 300..400).
std::vector<uint8_t> TextPages(int APages, const std::vector<int>& ANeedles = {}, bool AImage = false) {
  std::string kids, objects;
  for (int i = 0; i < APages; ++i) {
    bool needle = std::find(ANeedles.begin(), ANeedles.end(), i) != ANeedles.end();
    std::string text = "BT /F1 24 Tf 100 700 Td (page text filler words) Tj 0 -40 Td (a second line here) Tj ET\n";
    if (needle) text += "BT /F1 24 Tf 100 500 Td (the needle is here) Tj ET\n";
    if (AImage && i == 0) text += "q 200 0 0 100 300 300 cm /Im1 Do Q\n";
    int page = 1000 + 2 * i, content = page + 1;
    kids += std::to_string(page) + " 0 R ";
    objects += std::to_string(page) + " 0 obj\n<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(content) +
               " 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /Im1 6 0 R >> >> >>\nendobj\n" +
               std::to_string(content) + " 0 obj\n<< /Length @LENGTH >>\nstream\n" + text + "endstream\nendobj\n";
  }
  return kwtest::BuildPDFBytes(
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages) +
      " /MediaBox [0 0 595 842] >>\nendobj\n"
      "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n"
      "6 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8"
      " /Filter /ASCIIHexDecode /Length @LENGTH >>\nstream\nff00000000ff>\nendstream\nendobj\n" + objects);
}

struct TShownViewer {
  TkwPDFViewer Viewer;
  explicit TShownViewer(const std::vector<uint8_t>& AFile) {
    Viewer.ShowSearchMessages = false;
    Viewer.resize(900, 700);
    Viewer.show();
    Viewer.LoadFromStream(AFile);
    // The page tree is read on between events (the bookmarks wait for it).
    EXPECT_TRUE(QTest::qWaitFor([&] { return Viewer.ArePagesComplete(); }, 10000));
  }
  QPoint At(int APage, double AX, double AY) { return Viewer.PageToViewport(APage, AX, AY).toPoint(); }
};

// Runs the event loop until ADone or 10 s.
template <class F>
bool WaitFor(F ADone) {
  QElapsedTimer t;
  t.start();
  while (!ADone() && t.elapsed() < 10000) QTest::qWait(5);
  return ADone();
}

}  // namespace

TEST(ViewerSearch, RunsOnAWorkerReportingProgressUntilItEnds) {
  TShownViewer s(TextPages(60));
  TkwPDFViewer& v = s.Viewer;
  std::vector<int> percents;
  v.OnSearchProgress = [&](TkwPDFViewer&, TkwPDFDocument&, int, int APercent) { percents.push_back(APercent); };
  v.StartFind(u"absent");
  // The call returns at once; the search goes on while events are served.
  EXPECT_TRUE(v.IsSearching());
  ASSERT_TRUE(WaitFor([&] { return !v.IsSearching(); }));
  EXPECT_EQ(v.LastSearchStatus(), TkwPDFDocumentTextSearchStatus::tssNotFound);
  ASSERT_GE(percents.size(), 2u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_EQ(percents.back(), 100);
}

TEST(ViewerSearch, CancellingStopsTheWorkerAndTheProgramCanAbort) {
  TShownViewer s(TextPages(400, {399}));
  TkwPDFViewer& v = s.Viewer;
  int calls = 0;
  v.OnSearchProgress = [&](TkwPDFViewer&, TkwPDFDocument&, int, int) { ++calls; };
  v.StartFind(u"needle");
  v.CancelSearch();
  EXPECT_FALSE(v.IsSearching());
  EXPECT_EQ(v.LastSearchStatus(), TkwPDFDocumentTextSearchStatus::tssNotFound);
  EXPECT_EQ(v.CurrentPageIndex(), 0);
  int after = calls;
  QTest::qWait(50);
  EXPECT_EQ(calls, after);  // nothing more arrives from the cancelled search

  // The program's abort: the progress handler throws the silent abort.
  calls = 0;
  v.OnSearchProgress = [&](TkwPDFViewer&, TkwPDFDocument&, int, int APercent) {
    if (++calls == 1 && APercent < 100) throw EkwPDFAbortException();
  };
  v.StartFind(u"needle");
  ASSERT_TRUE(WaitFor([&] { return !v.IsSearching(); }));
  EXPECT_NE(v.LastSearchStatus(), TkwPDFDocumentTextSearchStatus::tssFound);
  // The next search starts anew and finds the match on the last page.
  v.OnSearchProgress = nullptr;
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  EXPECT_EQ(v.CurrentPageIndex(), 399);

  // Closing the document while a search runs stops it first.
  v.StartFind(u"absent");
  v.Clear();
  EXPECT_FALSE(v.IsSearching());
  EXPECT_FALSE(v.IsDocumentLoaded());
}

TEST(ViewerSearch, HighlightingAllResultsCollectsEveryMatchAndStepsThroughThem) {
  TShownViewer s(TextPages(5, {1, 3}));
  TkwPDFViewer& v = s.Viewer;
  v.OptionsFindPanel.HighlightSearchResults = true;
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  ASSERT_NE(v.SearchHighlights(), nullptr);
  EXPECT_EQ(v.SearchHighlights()->Ranges().size(), 2u);
  EXPECT_EQ(v.CurrentPageIndex(), 1);
  // Next and previous step through the collected matches without searching.
  v.StartFind(u"needle");
  EXPECT_FALSE(v.IsSearching());
  EXPECT_EQ(v.CurrentPageIndex(), 3);
  v.StartFind(u"needle", true);
  EXPECT_EQ(v.CurrentPageIndex(), 1);
  // Both matches are painted where they are visible.
  v.SetCurrentPageIndex(3);
  ASSERT_TRUE(WaitFor([&] {
    QImage shot = v.viewport()->grab().toImage();
    QColor c = shot.pixelColor(s.At(3, 150, 506));
    return c.red() > c.blue() + 40;
  }));
  // Another text searches again; closing the panel drops the highlights.
  EXPECT_EQ(v.FindText(u"absent"), TkwPDFDocumentTextSearchStatus::tssNotFound);
  EXPECT_EQ(v.SearchHighlights(), nullptr);
}

TEST(ViewerSearch, AfterTheLastMatchTheSearchSaysSoAndThenStartsOver) {
  TShownViewer s(TextPages(3, {2}));
  TkwPDFViewer& v = s.Viewer;
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFinished);
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  EXPECT_EQ(v.CurrentPageIndex(), 2);
}

TEST(ViewerSelection, QuickClicksSelectAWordALineAndThePage) {
  TShownViewer s(TextPages(2));
  TkwPDFViewer& v = s.Viewer;
  QPoint onText = s.At(0, 180, 706);  // inside "text" of "page text filler words" (it starts at 160)
  struct TCase {
    int Clicks;
    std::u16string Text;
  } cases[] = {{2, u"text"}, {3, u"page text filler words"}};
  for (const TCase& c : cases) {
    v.ClearSelection();
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // a fresh count
    for (int i = 0; i < c.Clicks; ++i) QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, onText);
    EXPECT_EQ(v.SelectedText(), c.Text) << c.Clicks << " clicks";
  }
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  for (int i = 0; i < 4; ++i) QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, onText);
  std::u16string page = v.SelectedText();
  EXPECT_NE(page.find(u"a second line here"), std::u16string::npos);
  EXPECT_NE(page.find(u"page text"), std::u16string::npos);
  // Clicks apart count one by one: a single click selects nothing.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, onText);
  QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, onText + QPoint(6, 0));
  EXPECT_TRUE(v.SelectedText().empty());
}

TEST(ViewerSelection, TheIBeamShowsOverTextOnceItsTextIsRecognized) {
  TShownViewer s(TextPages(2));
  TkwPDFViewer& v = s.Viewer;
  QPoint onText = s.At(0, 180, 706);
  ASSERT_TRUE(WaitFor([&] {
    QTest::mouseMove(v.viewport(), onText);
    return v.viewport()->cursor().shape() == Qt::IBeamCursor;
  }));
  EXPECT_TRUE(WaitFor([&] {
    QTest::mouseMove(v.viewport(), s.At(0, 400, 450));  // blank paper
    return v.viewport()->cursor().shape() != Qt::IBeamCursor;
  }));
}

TEST(ViewerSelection, DraggingPastTheBottomScrollsAndSelectsOn) {
  TShownViewer s(TextPages(3));
  TkwPDFViewer& v = s.Viewer;
  QPoint from = s.At(0, 95, 706);
  QTest::mousePress(v.viewport(), Qt::LeftButton, {}, from);
  QPoint below(from.x(), v.viewport()->height() - 2);
  QTest::mouseMove(v.viewport(), below);
  // The button stays down (Qt Test's move keeps the pressed buttons).
  int start = v.ScrollPosition().y();
  QTest::qWait(300);
  int scrolled = v.ScrollPosition().y();
  QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, below);
  EXPECT_GT(scrolled, start);
  EXPECT_NE(v.SelectedText().find(u"page text filler words"), std::u16string::npos);
}

TEST(ViewerSelection, AClickOnAnImageSelectsItAndCopiesItsPicture) {
  TShownViewer s(TextPages(1, {}, true));
  TkwPDFViewer& v = s.Viewer;
  QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, s.At(0, 350, 350));
  ASSERT_NE(v.ImageSelection(), nullptr);
  EXPECT_TRUE(v.HasSelection());
  QImage picture = v.SelectedImage();
  ASSERT_FALSE(picture.isNull());
  // The 2 × 1 bitmap placed 200 points wide is copied at its own resolution.
  EXPECT_EQ(picture.size(), QSize(2, 1));
  QColor left = picture.pixelColor(0, 0);
  QColor right = picture.pixelColor(1, 0);
  EXPECT_GT(left.red(), 200);
  EXPECT_GT(right.blue(), 200);
  QApplication::clipboard()->clear();
  v.CopyToClipboard();
  EXPECT_FALSE(QApplication::clipboard()->image().isNull());
  // A click on empty paper drops it.
  QTest::qWait(QApplication::doubleClickInterval() + 50);
  QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, s.At(0, 400, 450));
  EXPECT_FALSE(v.HasSelection());
}

TEST(ViewerRendering, OneProcessorRendersPagesWhenPainted) {
  TkwPDFViewer v;
  v.Renderer().SetSynchronous(true);
  v.resize(900, 700);
  v.show();
  v.LoadFromStream(TextPages(3, {}, true));
  // The first paint already holds the page: the image is there without waiting.
  QImage shot = v.viewport()->grab().toImage();
  QColor c = shot.pixelColor(v.PageToViewport(0, 350, 350).toPoint());
  EXPECT_GT(c.red(), 200);
  EXPECT_LT(c.blue(), 60);
  EXPECT_EQ(v.Renderer().Service().PendingCount(), 0);
  EXPECT_FALSE(v.Renderer().Service().IsBusy());
}

TEST(ViewerLoading, TheViewStaysFrozenWhileTheNextFileAsksForItsPassword) {
  std::string corpus = kwtest::CorpusDir();
  std::string file = corpus + "/encryption/rc4-40_R2_pdfminer.pdf";  // user password "baz"
  if (corpus.empty() || !std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
  TShownViewer s(TextPages(1, {}, true));
  TkwPDFViewer& v = s.Viewer;
  ASSERT_TRUE(WaitFor([&] { return v.Renderer().IsIdle(); }));
  QTest::qWait(20);
  QImage before = v.viewport()->grab().toImage();
  QImage during;
  v.OnGetPassword = [&](TkwPDFViewer&, std::u16string& APassword) {
    during = v.viewport()->grab().toImage();
    APassword = u"baz";
    return true;
  };
  v.LoadFromFile(file);
  ASSERT_FALSE(during.isNull());
  // The old page, dimmed: its red image is still there.
  QPoint p = s.Viewer.PageToViewport(0, 350, 350).toPoint();
  QColor was = before.pixelColor(p), shown = during.pixelColor(p);
  EXPECT_GT(was.red(), 200);
  EXPECT_GT(shown.red(), 200);
  EXPECT_LT(shown.blue(), 130);
}

namespace {

// One page with three links: GoToR (highlight "O"), Launch (default invert)
// and a GoTo with "/H /N"; an outline with an open and a closed branch.
std::vector<uint8_t> LinksAndOutline() {
  std::string kids, objects;
  for (int i = 0; i < 4; ++i) {
    kids += std::to_string(10 + i) + " 0 R ";
    objects += std::to_string(10 + i) + " 0 obj\n<< /Type /Page /Parent 2 0 R" +
               std::string(i == 0 ? " /Annots [30 0 R 31 0 R 32 0 R]" : "") + " >>\nendobj\n";
  }
  return kwtest::BuildPDFBytes(
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count 4 /MediaBox [0 0 595 842] >>\nendobj\n" + objects +
      "20 0 obj\n<< /Type /Outlines /First 21 0 R /Last 22 0 R /Count 3 >>\nendobj\n"
      "21 0 obj\n<< /Title (Open) /Parent 20 0 R /Next 22 0 R /First 23 0 R /Last 23 0 R /Count 1"
      " /Dest [10 0 R /Fit] >>\nendobj\n"
      "22 0 obj\n<< /Title (Closed) /Parent 20 0 R /Prev 21 0 R /First 24 0 R /Last 24 0 R /Count -1"
      " /Dest [12 0 R /Fit] >>\nendobj\n"
      "23 0 obj\n<< /Title (Open child) /Parent 21 0 R /Dest [11 0 R /Fit] >>\nendobj\n"
      "24 0 obj\n<< /Title (Closed child) /Parent 22 0 R /Dest [13 0 R /Fit] >>\nendobj\n"
      "30 0 obj\n<< /Type /Annot /Subtype /Link /Rect [50 700 250 750] /H /O"
      " /A << /S /GoToR /F (other.pdf) /D [0 /Fit] >> >>\nendobj\n"
      "31 0 obj\n<< /Type /Annot /Subtype /Link /Rect [300 700 500 750] /A << /S /Launch /F (tool.sh) >> >>\nendobj\n"
      "32 0 obj\n<< /Type /Annot /Subtype /Link /Rect [50 500 250 550] /H /N /Dest [11 0 R /Fit] >>\nendobj\n");
}

}  // namespace

TEST(ViewerLinks, PressedLinksShowTheirModeAndFileLinksGoToTheProgram) {
  TShownViewer s(LinksAndOutline());
  TkwPDFViewer& v = s.Viewer;
  std::vector<std::pair<std::u16string, TkwPDFViewerFileLinkKind>> asked;
  v.OnFileLinkClick = [&](TkwPDFViewer&, const std::u16string& AFile, TkwPDFViewerFileLinkKind AKind, bool&) {
    asked.emplace_back(AFile, AKind);
  };
  // The outline mode inverts the link's border.
  QPoint edge = s.At(0, 50.5, 725);
  QTest::mousePress(v.viewport(), Qt::LeftButton, {}, s.At(0, 150, 725));
  QImage outlined = v.viewport()->grab().toImage();
  QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, s.At(0, 150, 725));
  EXPECT_LT(std::min({outlined.pixelColor(edge).lightness(), outlined.pixelColor(edge + QPoint(1, 0)).lightness()}), 80);
  struct TCase {
    double X, Y;       // inside the link
    bool Inverted;     // the inside turns dark while pressed
  } cases[] = {{150, 725, false}, {400, 725, true}, {150, 525, false}};
  for (const TCase& c : cases) {
    QPoint p = s.At(0, c.X, c.Y);
    QTest::mousePress(v.viewport(), Qt::LeftButton, {}, p);
    QColor pressed = v.viewport()->grab().toImage().pixelColor(p);
    QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, p);
    QColor released = v.viewport()->grab().toImage().pixelColor(p);
    EXPECT_EQ(pressed.lightness() < 80, c.Inverted) << c.X << "," << c.Y;
    EXPECT_GT(released.lightness(), 200);
  }
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].first, u"other.pdf");
  EXPECT_EQ(asked[1].second, TkwPDFViewerFileLinkKind::flkRemoteGoTo);
  EXPECT_EQ(asked[2].first, u"tool.sh");
  EXPECT_EQ(asked[2].second, TkwPDFViewerFileLinkKind::flkLaunch);
  EXPECT_EQ(v.CurrentPageIndex(), 1);  // the /H /N link went to page 2
}

TEST(ViewerBookmarks, BranchesStartAsTheOutlineSaysAndTheSelectionFollowsThePage) {
  TShownViewer s(LinksAndOutline());
  TkwPDFViewer& v = s.Viewer;
  TkwPDFViewerBookmarkTree tree(&v);
  tree.resize(200, 300);
  tree.show();
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  QTreeWidgetItem* open = tree.topLevelItem(0);
  QTreeWidgetItem* closed = tree.topLevelItem(1);
  EXPECT_TRUE(open->isExpanded());
  EXPECT_FALSE(closed->isExpanded());
  struct TCase {
    int Page;
    QTreeWidgetItem* Selected;
  } cases[] = {{1, open->child(0)}, {0, open}, {3, closed}, {2, closed}};
  for (const TCase& c : cases) {
    v.SetCurrentPageIndex(c.Page);
    EXPECT_EQ(tree.currentItem(), c.Selected) << "page " << c.Page;
  }
  closed->setExpanded(true);
  v.SetCurrentPageIndex(0);
  v.SetCurrentPageIndex(3);
  EXPECT_EQ(tree.currentItem(), closed->child(0));
  EXPECT_EQ(v.CurrentPageIndex(), 3);  // following selects, it does not move the view
}
