// The find panel over the document's search and the text selection, on the offscreen platform.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerActions.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

// Three A4 pages: "alpha" on page 1, "needle" on page 3 near the bottom,
// "Needle" on page 2.
std::vector<uint8_t> TextFile() {
  auto page = [](int ANumber, int AContents) {
    return std::to_string(ANumber) + " 0 obj\n<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(AContents) +
           " 0 R /Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n";
  };
  auto stream = [](int ANumber, const std::string& AText, int AY) {
    return std::to_string(ANumber) + " 0 obj\n<< /Length @LENGTH >>\nstream\nBT /F1 24 Tf 100 " + std::to_string(AY) +
           " Td (" + AText + ") Tj ET\nendstream\nendobj\n";
  };
  return kwtest::BuildPDFBytes(
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [10 0 R 11 0 R 12 0 R] /Count 3 /MediaBox [0 0 595 842] >>\nendobj\n"
      "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n" +
      stream(20, "alpha", 700) + stream(21, "Needle", 700) + stream(22, "a needle here", 100) + page(10, 20) +
      page(11, 21) + page(12, 22));
}

}  // namespace

TEST(ViewerFind, FindMovesToTheMatchAndWrapsWithTheCaseOption) {
  TkwPDFViewer v;
  v.resize(900, 700);
  v.show();
  v.LoadFromStream(TextFile());
  QList<TkwPDFViewerAction*> actions = kwCreateViewerActions(&v, &v);
  TkwPDFViewerAction* find = nullptr;
  for (TkwPDFViewerAction* a : actions)
    if (dynamic_cast<TkwPDFViewerFind*>(a)) find = a;
  ASSERT_TRUE(find && find->isEnabled());
  find->trigger();
  EXPECT_TRUE(v.IsFindPanelVisible());

  // Without case: page 2's "Needle" first, then page 3's "needle" scrolled into view.
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  EXPECT_EQ(v.CurrentPageIndex(), 1);
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  EXPECT_EQ(v.CurrentPageIndex(), 2);
  QPointF match = v.PageToViewport(2, 150, 110);
  EXPECT_TRUE(v.viewport()->rect().contains(match.toPoint()));
  // The highlight is painted over the match.
  QImage shot = v.viewport()->grab().toImage();
  QColor c = shot.pixelColor(v.PageToViewport(2, 150, 104).toPoint());
  EXPECT_GT(c.red(), c.blue() + 40) << c.name().toStdString();

  // With case only page 3 matches; after it the search says there is no
  // further match, then finds it again from the start.
  v.OptionsFindPanel.CaseSensitive = true;
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  EXPECT_EQ(v.CurrentPageIndex(), 2);
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFinished);
  EXPECT_EQ(v.FindText(u"needle"), TkwPDFDocumentTextSearchStatus::tssFound);
  EXPECT_EQ(v.CurrentPageIndex(), 2);
  EXPECT_EQ(v.FindText(u"absent"), TkwPDFDocumentTextSearchStatus::tssNotFound);

  find->trigger();
  EXPECT_FALSE(v.IsFindPanelVisible());
  find->trigger();
  QTest::keyClick(v.findChild<QLineEdit*>(), Qt::Key_Escape);
  EXPECT_FALSE(v.IsFindPanelVisible());
}

TEST(ViewerSelection, DragSelectsTextAndCtrlCCopiesIt) {
  TkwPDFViewer v;
  v.resize(900, 700);
  v.show();
  v.LoadFromStream(TextFile());
  QApplication::clipboard()->clear();
  // From before "alpha" on page 1 to the middle of it: "al" (24-pt Helvetica: a ≈ 13.3, l ≈ 5.3 points).
  QPoint from = v.PageToViewport(0, 95, 708).toPoint();
  QPoint to = v.PageToViewport(0, 120, 708).toPoint();
  QTest::mousePress(v.viewport(), Qt::LeftButton, {}, from);
  QTest::mouseMove(v.viewport(), to);
  QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, to);
  ASSERT_TRUE(v.HasSelection());
  EXPECT_EQ(v.SelectedText(), u"al");
  QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "al");
  QApplication::clipboard()->clear();
  QList<TkwPDFViewerAction*> actions = kwCreateViewerActions(&v, &v);
  for (TkwPDFViewerAction* a : actions)
    if (dynamic_cast<TkwPDFViewerCopy*>(a)) {
      ASSERT_TRUE(a->isEnabled());
      a->trigger();
    }
  EXPECT_EQ(QApplication::clipboard()->text(), "al");
  // The selection is painted.
  QImage shot = v.viewport()->grab().toImage();
  QColor c = shot.pixelColor(v.PageToViewport(0, 101, 712).toPoint());
  EXPECT_GT(c.blue(), c.red() + 40) << c.name().toStdString();

  // Select All through its command takes every page.
  for (TkwPDFViewerAction* a : actions)
    if (dynamic_cast<TkwPDFViewerSelectAll*>(a)) {
      ASSERT_TRUE(a->isEnabled());
      a->trigger();
    }
  std::u16string all = v.SelectedText();
  EXPECT_NE(all.find(u"alpha"), std::u16string::npos);
  EXPECT_NE(all.find(u"a needle here"), std::u16string::npos);
  // A click elsewhere drops it.
  QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, v.PageToViewport(0, 400, 300).toPoint());
  EXPECT_TRUE(v.SelectedText().empty());
}
