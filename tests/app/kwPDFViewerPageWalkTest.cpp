// Opening a document with many pages: the first page is laid out (and can be
// painted) before the page tree has been read; pages not reached yet take
// the last known page's size and are corrected as the tree is read, without
// moving the page the user looks at.
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include "app/viewer/kwPDFViewer.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// APages pages under nodes of 10 (the root's Count says ADeclared): A4
// portrait, except the pages listed in ALandscape.
std::vector<uint8_t> Pages(int APages, int ADeclared, const std::vector<int>& ALandscape = {}) {
  std::string nodes, objects;
  int nodeCount = (APages + 9) / 10;
  for (int n = 0; n < nodeCount; ++n) {
    std::string kids;
    for (int i = n * 10; i < std::min(APages, n * 10 + 10); ++i) {
      bool wide = std::find(ALandscape.begin(), ALandscape.end(), i) != ALandscape.end();
      kids += std::to_string(1000 + i) + " 0 R ";
      objects += std::to_string(1000 + i) + " 0 obj\n<< /Type /Page /Contents 3 0 R" +
                 (wide ? std::string(" /MediaBox [0 0 842 595]") : std::string()) + " >>\nendobj\n";
    }
    nodes += std::to_string(10 + n) + " 0 R ";
    objects += std::to_string(10 + n) + " 0 obj\n<< /Type /Pages /Kids [" + kids + "] >>\nendobj\n";
  }
  return kwtest::BuildPDFBytes("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                               "2 0 obj\n<< /Type /Pages /Kids [" + nodes + "] /Count " + std::to_string(ADeclared) +
                               " /MediaBox [0 0 595 842] >>\nendobj\n"
                               "3 0 obj\n<< /Length @LENGTH >>\nstream\n0 0 1 rg 100 100 300 300 re f\nendstream\nendobj\n" +
                               objects);
}

struct TShownViewer {
  TkwPDFViewer Viewer;
  TShownViewer() {
    Viewer.resize(900, 700);
    Viewer.show();
  }
  bool WaitComplete() { return QTest::qWaitFor([&] { return Viewer.ArePagesComplete(); }, 10000); }
};

}  // namespace

TEST(ViewerPageWalk, TheFirstPageIsLaidOutBeforeTheTreeIsReadAndSizesAreCorrectedLater) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  v.LoadFromStream(Pages(300, 300, {150, 299}));
  // Only the first pages have been read; every page is laid out.
  ASSERT_FALSE(v.Document()->IsPageTreeWalked());
  EXPECT_LT(v.Document()->WalkPagesFurther(0), 300);
  EXPECT_FALSE(v.ArePagesComplete());
  EXPECT_EQ(v.PageCount(), 300);
  EXPECT_EQ(v.PageRectInViewport(0).width(), 793);  // 595 pt at 96 dpi
  // The landscape pages are not known yet: they look like the first page.
  EXPECT_EQ(v.PreviewLayout().PageRect(299).width(), 793);
  QRect first = v.PageRectInViewport(0);

  ASSERT_TRUE(s.WaitComplete());
  EXPECT_TRUE(v.Document()->IsPageTreeWalked());
  EXPECT_EQ(v.PageCount(), 300);
  EXPECT_EQ(v.PreviewLayout().PageRect(299).width(), 1123);  // 842 pt
  EXPECT_EQ(v.PreviewLayout().PageRect(150).height(), 793);
  EXPECT_EQ(v.PreviewLayout().PageRect(149).width(), 793);
  EXPECT_EQ(v.PageRectInViewport(0).top(), first.top());
  EXPECT_EQ(v.CurrentPageIndex(), 0);
  EXPECT_FALSE(v.IsDocumentRepaired());
}

TEST(ViewerPageWalk, APageShownWhileTheTreeIsReadStaysInView) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  // Landscape pages before page 200 make the pages above it shorter than estimated.
  std::vector<int> wide;
  for (int i = 20; i < 120; ++i) wide.push_back(i);
  v.LoadFromStream(Pages(300, 300, wide));
  v.SetCurrentPageIndex(200);
  int offset = v.PageRectInViewport(200).top();
  ASSERT_TRUE(s.WaitComplete());
  EXPECT_EQ(v.CurrentPageIndex(), 200);
  EXPECT_NEAR(v.PageRectInViewport(200).top(), offset, 1);
  EXPECT_EQ(v.PreviewLayout().PageRect(50).width(), 1123);
}

TEST(ViewerPageWalk, ARootCountThatLiesIsCorrectedWhenTheTreeHasBeenRead) {
  struct TCase {
    int Pages, Declared;
  } cases[] = {{40, 45}, {60, 40}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Pages) + " pages, Count " + std::to_string(c.Declared));
    TShownViewer s;
    TkwPDFViewer& v = s.Viewer;
    v.LoadFromStream(Pages(c.Pages, c.Declared));
    EXPECT_EQ(v.PageCount(), c.Declared);
    ASSERT_TRUE(s.WaitComplete());
    EXPECT_EQ(v.PageCount(), c.Pages);
    EXPECT_EQ(v.PreviewLayout().PageCount(), c.Pages);
    EXPECT_TRUE(v.IsDocumentRepaired());  // the warning about the count
    v.SetCurrentPageIndex(c.Pages - 1);
    EXPECT_EQ(v.CurrentPageIndex(), c.Pages - 1);
  }
}
