// Following links and bookmarks in the viewer, on the offscreen platform.
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerBookmarkTree.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Three A4 pages. Page 1 has a link to page 3 at (100, 400) with /XYZ
// (the point y = 700 at the top), and a URI link; page 2 a "NextPage"
// named action. The outline: "Second" → page 2 (Fit), "Third" → page 3.
// The opening action goes to page 2.
std::vector<uint8_t> LinkedFile(bool AOpenAction) {
  std::string open = AOpenAction ? " /OpenAction [11 0 R /Fit]" : "";
  return kwtest::BuildPDFBytes(
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R" + open + " >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 /MediaBox [0 0 595 842] >>\nendobj\n"
      "3 0 obj\n<< /Length @LENGTH >>\nstream\n0 0 1 rg 100 100 300 300 re f\nendstream\nendobj\n"
      "10 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 3 0 R /Annots [30 0 R 31 0 R] >>\nendobj\n"
      "11 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 3 0 R /Annots [32 0 R] >>\nendobj\n"
      "12 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>\nendobj\n"
      "20 0 obj\n<< /Type /Outlines /First 21 0 R /Last 22 0 R /Count 2 >>\nendobj\n"
      "21 0 obj\n<< /Title (Second) /Parent 20 0 R /Next 22 0 R /Dest [11 0 R /Fit] >>\nendobj\n"
      "22 0 obj\n<< /Title (Third) /Parent 20 0 R /Prev 21 0 R /A << /S /GoTo /D [12 0 R /XYZ null 842 null] >> >>\nendobj\n"
      "30 0 obj\n<< /Type /Annot /Subtype /Link /Rect [50 700 250 750] /Border [0 0 0] /Dest [12 0 R /XYZ 0 700 null] >>\nendobj\n"
      "31 0 obj\n<< /Type /Annot /Subtype /Link /Rect [300 700 500 750] /Border [0 0 0]"
      " /A << /S /URI /URI (https://example.org/a) >> >>\nendobj\n"
      "32 0 obj\n<< /Type /Annot /Subtype /Link /Rect [50 700 250 750] /Border [0 0 0]"
      " /A << /S /Named /N /NextPage >> >>\nendobj\n");
}

struct TShownViewer {
  TkwPDFViewer Viewer;
  explicit TShownViewer(bool AOpenAction = false) {
    Viewer.resize(900, 700);
    Viewer.show();
    Viewer.LoadFromStream(LinkedFile(AOpenAction));
  }
  // The viewport point of a page point.
  QPoint At(int APage, double AX, double AY) { return Viewer.PageToViewport(APage, AX, AY).toPoint(); }
  void Click(QPoint APoint) { QTest::mouseClick(Viewer.viewport(), Qt::LeftButton, {}, APoint); }
};

}  // namespace

TEST(ViewerNavigation, PagePointsAndViewportPixelsMapBothWays) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  for (int turns = 0; turns < 4; ++turns) {
    QRect r = v.PageRectInViewport(0);
    QPointF top = v.PageToViewport(0, 0, 842);
    QPointF bottom = v.PageToViewport(0, 595, 0);
    QRectF mapped = QRectF(top, bottom).normalized();
    EXPECT_NEAR(mapped.width(), r.width(), 1.5) << turns;
    EXPECT_NEAR(mapped.height(), r.height(), 1.5) << turns;
    int page;
    double x, y;
    ASSERT_TRUE(v.ViewportToPage(v.PageToViewport(0, 120, 300).toPoint(), page, x, y));
    EXPECT_EQ(page, 0);
    EXPECT_NEAR(x, 120, 1.5);
    EXPECT_NEAR(y, 300, 1.5);
    v.RotateClockwise();
  }
}

TEST(ViewerNavigation, ClickingALinkMovesToItsDestinationAndBackReturns) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  QPoint link = s.At(0, 150, 725);
  ASSERT_NE(v.LinkAt(link), nullptr);
  EXPECT_EQ(v.LinkAt(s.At(0, 150, 600)), nullptr);
  // The hand cursor over the link, the plain one beside it.
  QTest::mouseMove(v.viewport(), link);
  EXPECT_EQ(v.viewport()->cursor().shape(), Qt::PointingHandCursor);
  QTest::mouseMove(v.viewport(), s.At(0, 150, 600));
  EXPECT_EQ(v.viewport()->cursor().shape(), Qt::ArrowCursor);

  QPoint start = v.ScrollPosition();
  s.Click(link);
  EXPECT_EQ(v.CurrentPageIndex(), 2);
  // y = 700 on page 3 is at the top of the view.
  EXPECT_NEAR(v.PageToViewport(2, 0, 700).y(), 0, 2);
  EXPECT_EQ(v.ZoomFactorPercent(), 100);
  ASSERT_TRUE(v.CanGoToPrevView());
  v.GoToPrevView();
  EXPECT_EQ(v.CurrentPageIndex(), 0);
  EXPECT_EQ(v.ScrollPosition(), start);
}

TEST(ViewerNavigation, UriLinksGoToTheProgramAndNamedActionsTurnPages) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  std::u16string clicked;
  v.OnHyperlinkClick = [&](TkwPDFViewer&, const std::u16string& AURI, bool& AHandled) {
    clicked = AURI;
    AHandled = true;
  };
  QPoint uri = s.At(0, 400, 725);
  QTest::mouseMove(v.viewport(), uri);
  EXPECT_EQ(v.viewport()->toolTip(), "https://example.org/a");
  s.Click(uri);
  EXPECT_EQ(clicked, u"https://example.org/a");
  EXPECT_EQ(v.CurrentPageIndex(), 0);

  v.SetCurrentPageIndex(1);
  s.Click(s.At(1, 150, 725));  // NextPage
  EXPECT_EQ(v.CurrentPageIndex(), 2);
}

TEST(ViewerNavigation, PressingOnALinkAndLettingGoElsewhereDoesNothing) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  QTest::mousePress(v.viewport(), Qt::LeftButton, {}, s.At(0, 150, 725));
  QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, s.At(0, 150, 500));
  EXPECT_EQ(v.CurrentPageIndex(), 0);
}

TEST(ViewerNavigation, BookmarkTreeShowsTheOutlineAndClicksMoveTheViewer) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  TkwPDFViewerBookmarkTree tree(&v);
  tree.resize(200, 300);
  tree.show();
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), "Second");
  EXPECT_EQ(tree.topLevelItem(1)->text(0), "Third");

  QRect third = tree.visualItemRect(tree.topLevelItem(1));
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, third.center());
  EXPECT_EQ(v.CurrentPageIndex(), 2);
  EXPECT_NEAR(v.PageToViewport(2, 0, 842).y(), 0, 2);

  QRect second = tree.visualItemRect(tree.topLevelItem(0));
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(v.CurrentPageIndex(), 1);
  EXPECT_EQ(v.ZoomMode(), TkwPDFViewerZoomMode::pzmPages);  // /Fit

  v.Clear();
  EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(ViewerNavigation, TheOpeningActionIsCarriedOutOnLoad) {
  TShownViewer s(true);
  EXPECT_EQ(s.Viewer.CurrentPageIndex(), 1);
  EXPECT_EQ(s.Viewer.ZoomMode(), TkwPDFViewerZoomMode::pzmPages);
  EXPECT_FALSE(s.Viewer.CanGoToPrevView());  // the history starts there
}
