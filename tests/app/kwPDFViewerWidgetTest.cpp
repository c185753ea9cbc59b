// The viewer control driven like a user would, on the offscreen platform:
// loading, painting, zooming, paging, rotating, the history, the hand tool,
// the dark mode, the thumbnails, the repair notice and the password prompt.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/viewer/kwPDFDocumentPageThumbnailViewer.h"
#include "app/viewer/kwPDFViewer.h"
#include "app/viewer/kwPDFViewerActions.h"
#include "app/viewer/kwPDFViewerPageRenderer.h"
#include "app/viewer/kwPDFViewerPasswordDialog.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

const std::string kSample = PAGELARK_SOURCE_DIR "/resources/samples/pagelark-sample.pdf";

bool WaitRendered(TkwPDFDocumentCustomViewer& AViewer, int APage, double AFactor) {
  return QTest::qWaitFor([&] { return AViewer.Renderer().Storage().HasBitmap(APage, AFactor); }, 20000);
}

bool WaitRendered(TkwPDFViewer& AViewer, int APage) {
  return WaitRendered(AViewer, APage, AViewer.ZoomFactor() / 100.0);
}

template <class A>
A* Find(const QList<TkwPDFViewerAction*>& AActions) {
  for (TkwPDFViewerAction* a : AActions)
    if (auto* found = dynamic_cast<A*>(a)) return found;
  return nullptr;
}

// Colours within a small tolerance (antialiasing, colour rounding).
::testing::AssertionResult Near(QColor AActual, QColor AExpected, int ATolerance = 6) {
  if (std::abs(AActual.red() - AExpected.red()) <= ATolerance &&
      std::abs(AActual.green() - AExpected.green()) <= ATolerance &&
      std::abs(AActual.blue() - AExpected.blue()) <= ATolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << AActual.name().toStdString() << " is not " << AExpected.name().toStdString();
}

// A pixel of the view at a point of page APage given in PDF points (from the
// lower left of an A4 page), at the current zoom, unrotated.
QColor ViewPixel(TkwPDFViewer& AViewer, int APage, double AX, double AY) {
  QImage shot = AViewer.viewport()->grab().toImage();
  QRect r = AViewer.PageRectInViewport(APage);
  double k = r.width() / 595.0;
  QPoint p(r.left() + int(AX * k), r.top() + int((842 - AY) * k));
  EXPECT_TRUE(shot.rect().contains(p)) << "the point is not on screen";
  return shot.pixelColor(p);
}

struct TShownViewer {
  TkwPDFViewer Viewer;
  TShownViewer() {
    Viewer.resize(900, 700);
    Viewer.show();
  }
};

// A file of APages pages, each with a rectangle (to have something to draw).
std::vector<uint8_t> ManyPages(int APages) {
  std::string kids, objects;
  for (int i = 0; i < APages; ++i) {
    kids += std::to_string(10 + i) + " 0 R ";
    objects += std::to_string(10 + i) + " 0 obj\n<< /Type /Page /Parent 2 0 R /Contents 3 0 R >>\nendobj\n";
  }
  return kwtest::BuildPDFBytes("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                               "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(APages) +
                               " /MediaBox [0 0 595 842] >>\nendobj\n"
                               "3 0 obj\n<< /Length @LENGTH >>\nstream\n0 0 1 rg 100 100 300 300 re f\nendstream\nendobj\n" +
                               objects);
}

}  // namespace

TEST(ViewerWidget, LoadsTheSampleAndPaintsItsFirstPage) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  bool loaded = false;
  v.OnDocumentLoaded = [&](TkwPDFViewer&, TkwPDFDocument& ADocument, const TkwPDFDocumentLoadInfo&) {
    loaded = ADocument.PageCount() == 3;
  };
  v.LoadFromFile(kSample);
  EXPECT_TRUE(loaded);
  EXPECT_TRUE(v.IsDocumentLoaded());
  EXPECT_FALSE(v.IsDocumentRepaired());
  EXPECT_EQ(v.CurrentPageIndex(), 0);
  EXPECT_EQ(v.ZoomFactorPercent(), 100);
  ASSERT_TRUE(WaitRendered(v, 0));
  QRect r = v.PageRectInViewport(0);
  EXPECT_EQ(r.width(), 793);  // 595 pt at 96 dpi
  EXPECT_TRUE(Near(ViewPixel(v, 0, 20, 830), QColor(41, 74, 122)));  // the title band
  EXPECT_TRUE(Near(ViewPixel(v, 0, 500, 400), Qt::white));
  QImage shot = v.viewport()->grab().toImage();
  EXPECT_FALSE(Near(shot.pixelColor(r.left() - 6, r.top() + 50), Qt::white, 20));  // the desk around the page
  // The third page is not wanted yet (two rows ahead): nothing parsed or rendered for it.
  EXPECT_FALSE(v.Renderer().Storage().IsWanted(2));
  v.Clear();
  EXPECT_FALSE(v.IsDocumentLoaded());
  EXPECT_EQ(v.Renderer().Storage().ContainerCount(), 0);
}

TEST(ViewerWidget, PagesNotYetRenderedCanBeDrawnByTheApplication) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  std::vector<int> asked;
  v.OnCustomDrawPreRenderPage = [&](TkwPDFDocumentCustomViewer&, QPainter& APainter,
                                    const TkwPDFPreRenderPageInfo& AInfo, bool& ADone) {
    asked.push_back(AInfo.PageIndex);
    EXPECT_EQ(AInfo.Thumbnail, nullptr);  // nothing rendered yet
    EXPECT_EQ(AInfo.ScaleFactor, 1.0);
    APainter.fillRect(AInfo.PageRect, Qt::red);
    ADone = true;
  };
  v.LoadFromFile(kSample);
  v.Renderer().Stop();  // keep the pages unrendered
  QImage shot = v.viewport()->grab().toImage();
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), 0);
  EXPECT_EQ(shot.pixelColor(v.PageRectInViewport(0).center()), QColor(Qt::red));
}

TEST(ViewerWidget, ZoomKeepsToItsLimitsAndStepsAndTheCommandsFollow) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  QList<TkwPDFViewerAction*> actions = kwCreateViewerActions(&v, &v);
  auto* zoomIn = Find<TkwPDFViewerZoomIn>(actions);
  auto* zoomOut = Find<TkwPDFViewerZoomOut>(actions);
  auto* fitWidth = Find<TkwPDFViewerZoomFitWidth>(actions);
  auto* actual = Find<TkwPDFViewerZoomActualSize>(actions);
  EXPECT_FALSE(zoomIn->isEnabled());  // nothing loaded
  EXPECT_TRUE(Find<TkwPDFViewerOpenDocument>(actions)->isEnabled());
  v.LoadFromFile(kSample);
  EXPECT_EQ(zoomIn->text(), QString("放大"));
  EXPECT_TRUE(actual->isChecked());
  v.SetZoomFactor(700);
  EXPECT_EQ(v.ZoomFactorPercent(), 500);
  EXPECT_FALSE(zoomIn->isEnabled());
  v.SetZoomFactor(3);
  EXPECT_EQ(v.ZoomFactorPercent(), 10);
  EXPECT_FALSE(zoomOut->isEnabled());
  zoomIn->trigger();
  EXPECT_EQ(v.ZoomFactorPercent(), 20);
  // Ctrl + wheel: a forward notch zooms in, a backward one out.
  QPoint centre = v.viewport()->rect().center();
  QWheelEvent forward(centre, v.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v.viewport(), &forward);
  EXPECT_EQ(v.ZoomFactorPercent(), 30);
  QWheelEvent backward(centre, v.viewport()->mapToGlobal(centre), QPoint(), QPoint(0, -240), Qt::NoButton,
                       Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(v.viewport(), &backward);
  EXPECT_EQ(v.ZoomFactorPercent(), 20);
  // Fit width follows the window until the zoom is set directly.
  fitWidth->trigger();
  EXPECT_TRUE(fitWidth->isChecked());
  int fitted = v.ZoomFactorPercent();
  EXPECT_EQ(fitted, v.PreviewLayout().PageWidthZoom(v.viewport()->size(), TkwPDFRotationAngle::ra0));
  v.resize(600, 700);
  EXPECT_LT(v.ZoomFactorPercent(), fitted);
  Find<TkwPDFViewerZoomTo>(actions)->trigger();  // "10%"
  EXPECT_EQ(v.ZoomFactorPercent(), 10);
  EXPECT_FALSE(fitWidth->isChecked());
  // The page is re-rendered at the new zoom once zooming has paused.
  EXPECT_TRUE(WaitRendered(v, 0));
}

TEST(ViewerWidget, PagingRotationAndTheViewHistory) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  QList<TkwPDFViewerAction*> actions = kwCreateViewerActions(&v, &v);
  v.LoadFromFile(kSample);
  auto* next = Find<TkwPDFViewerGoToNextPage>(actions);
  auto* prevView = Find<TkwPDFViewerGoToPrevView>(actions);
  auto* nextView = Find<TkwPDFViewerGoToNextView>(actions);
  EXPECT_TRUE(next->isEnabled());
  EXPECT_FALSE(prevView->isEnabled());
  Find<TkwPDFViewerGoToLastPage>(actions)->trigger();
  EXPECT_EQ(v.CurrentPageIndex(), 2);
  EXPECT_FALSE(next->isEnabled());
  QTest::keyClick(v.viewport(), Qt::Key_Home);
  EXPECT_EQ(v.CurrentPageIndex(), 0);
  v.SetCurrentPageIndex(1);
  EXPECT_EQ(v.verticalScrollBar()->value(), v.PreviewLayout().PageRect(1).top());
  Find<TkwPDFViewerRotateClockwise>(actions)->trigger();
  EXPECT_EQ(v.RotationAngle(), TkwPDFRotationAngle::raMinus90);
  QRect r = v.PageRectInViewport(0);
  EXPECT_GT(r.width(), r.height());  // the portrait page lies on its side
  EXPECT_EQ(v.CurrentPageIndex(), 1);
  ASSERT_TRUE(WaitRendered(v, 1));
  // Back: the rotation is undone.
  ASSERT_TRUE(prevView->isEnabled());
  prevView->trigger();
  EXPECT_EQ(v.RotationAngle(), TkwPDFRotationAngle::ra0);
  EXPECT_EQ(v.CurrentPageIndex(), 1);
  EXPECT_TRUE(nextView->isEnabled());
  // Scrolling now discards the forward states.
  v.verticalScrollBar()->setValue(v.verticalScrollBar()->value() + 300);
  EXPECT_FALSE(nextView->isEnabled());
  // The keyboard scrolls like desktop viewers.
  int before = v.verticalScrollBar()->value();
  QTest::keyClick(v.viewport(), Qt::Key_Space);
  EXPECT_GT(v.verticalScrollBar()->value(), before);
  QTest::keyClick(v.viewport(), Qt::Key_End);
  EXPECT_EQ(v.CurrentPageIndex(), 2);
}

TEST(ViewerWidget, HandToolDragsTheView) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  QList<TkwPDFViewerAction*> actions = kwCreateViewerActions(&v, &v);
  v.LoadFromFile(kSample);
  v.SetZoomFactor(200);
  auto* hand = Find<TkwPDFViewerHandTool>(actions);
  auto* select = Find<TkwPDFViewerSelectTool>(actions);
  EXPECT_TRUE(select->isChecked());
  hand->trigger();
  EXPECT_TRUE(v.HandTool());
  EXPECT_FALSE(select->isChecked());
  QPoint start = v.ScrollPosition();
  QPoint p(400, 400);
  QTest::mousePress(v.viewport(), Qt::LeftButton, {}, p);
  QTest::mouseMove(v.viewport(), p - QPoint(100, 150));
  QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, p - QPoint(100, 150));
  EXPECT_EQ(v.ScrollPosition(), start + QPoint(100, 150));
  select->trigger();  // a click on the unchecked select tool turns the hand off
  EXPECT_FALSE(v.HandTool());
}

TEST(ViewerWidget, DarkModeInvertsLightnessAndKeepsHuesAndImages) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  v.LoadFromFile(kSample);
  v.SetDarkMode(true);
  ASSERT_TRUE(WaitRendered(v, 0));
  EXPECT_TRUE(Near(ViewPixel(v, 0, 500, 400), Qt::black));
  EXPECT_TRUE(Near(ViewPixel(v, 0, 20, 830), QColor(133, 166, 214)));  // the dark blue band, light blue
  // Image pixels (where the image-only pass painted) keep their colours.
  QImage page(4, 1, QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  page.setPixelColor(1, 0, QColor(200, 30, 30));
  page.setPixelColor(3, 0, QColor(10, 10, 10));
  QImage images(4, 1, QImage::Format_ARGB32_Premultiplied);
  images.fill(Qt::transparent);
  images.setPixelColor(3, 0, QColor(10, 10, 10));
  kwApplyDarkMode(page, images);
  EXPECT_EQ(page.pixelColor(0, 0), QColor(Qt::black));
  EXPECT_EQ(page.pixelColor(1, 0), QColor(225, 55, 55));  // lightness 0.45 → 0.55, still red
  EXPECT_EQ(page.pixelColor(3, 0), QColor(10, 10, 10));
}

TEST(ViewerWidget, ScrollingFarAheadRendersOnlyTheRowsLandedOn) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  v.LoadFromStream(ManyPages(60));
  ASSERT_EQ(v.PageCount(), 60);
  v.SetCurrentPageIndex(30);
  ASSERT_TRUE(WaitRendered(v, 30));
  EXPECT_TRUE(QTest::qWaitFor([&] { return v.Renderer().IsIdle(); }, 5000));
  // Pages 0-1 at most before the jump, then 29-31: never the pages passed over.
  EXPECT_LE(v.Renderer().RenderedCount(), 6);
  EXPECT_FALSE(v.Renderer().Storage().IsWanted(15));
}

TEST(ViewerWidget, ThumbnailsRenderAndClickingOneMovesTheViewer) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  TkwPDFDocumentPageThumbnailViewer thumbnails(&v);
  thumbnails.resize(200, 800);
  thumbnails.show();
  v.LoadFromFile(kSample);
  ASSERT_TRUE(WaitRendered(thumbnails, 0, 160));
  QRect r = thumbnails.PageRectInViewport(0);
  EXPECT_EQ(r.width(), 160);
  QTest::mouseClick(thumbnails.viewport(), Qt::LeftButton, {}, thumbnails.PageRectInViewport(1).center());
  EXPECT_EQ(v.CurrentPageIndex(), 1);
  v.Clear();  // the thumbnails let go of the document first
  EXPECT_EQ(thumbnails.Document(), nullptr);
}

TEST(ViewerWidget, ARepairedFileSaysSo) {
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  kwtest::TPDFOptions options;
  options.AppendXRef = false;  // no cross-reference: read by the recovery scan
  v.LoadFromStream(kwtest::BuildPDFBytes(
      "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
      "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
      "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n",
      options));
  EXPECT_TRUE(v.IsDocumentRepaired());
  auto* notice = v.findChild<QLabel*>("RepairNotice");
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  v.LoadFromFile(kSample);
  EXPECT_FALSE(notice->isVisible());
}

TEST(ViewerWidget, PasswordPromptAllowsThreeAttempts) {
  std::string corpus = kwtest::CorpusDir();
  std::string file = corpus + "/encryption/rc4-40_R2_pdfminer.pdf";  // user password "baz"
  if (corpus.empty() || !std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
  TShownViewer s;
  TkwPDFViewer& v = s.Viewer;
  // The dialog itself: a wrong password, then the right one.
  std::vector<QString> answers{"wrong", "baz"};
  int asked = 0;
  QTimer typist;
  QObject::connect(&typist, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<TkwPDFViewerPasswordDialogForm*>(QApplication::activeModalWidget());
    if (!dialog) return;
    EXPECT_EQ(dialog->windowTitle(), QString("输入密码"));
    EXPECT_TRUE(dialog->PasswordEdit()->text().isEmpty());  // empty each time
    EXPECT_EQ(dialog->PasswordEdit()->echoMode(), QLineEdit::Password);
    if (asked < int(answers.size())) {
      dialog->PasswordEdit()->setText(answers[size_t(asked++)]);
      dialog->accept();
    } else {
      dialog->reject();
    }
  });
  typist.start(20);
  v.LoadFromFile(file);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(v.IsDocumentLoaded());
  // Cancelling the prompt ends the load with the engine's message; the viewer is empty.
  answers.clear();
  asked = 0;
  try {
    v.LoadFromFile(file);
    ADD_FAILURE() << "loaded without a password";
  } catch (const EkwPDFEncryptionException& e) {
    EXPECT_STREQ(e.what(), "您提供的密码不正确.");
  }
  EXPECT_FALSE(v.IsDocumentLoaded());
  typist.stop();
  // Through the event: three wrong answers and the load fails.
  int calls = 0;
  v.OnGetPassword = [&](TkwPDFViewer&, std::u16string& APassword) {
    ++calls;
    APassword = u"nope";
    return true;
  };
  EXPECT_THROW(v.LoadFromFile(file), EkwPDFEncryptionException);
  EXPECT_EQ(calls, 3);
}

TEST(ViewerBackgroundService, CancelsByHandleAndDeliversOnTheUserInterfaceThread) {
  TkwPDFBackgroundService service;
  std::atomic<bool> release{false};
  std::vector<int> completed, canceled;
  bool onUiThread = true;
  QObject::connect(&service, &TkwPDFBackgroundService::RenderingComplete, [&](int APage, QImage, double) {
    onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    completed.push_back(APage);
  });
  QObject::connect(&service, &TkwPDFBackgroundService::RenderingCanceled, [&](int APage, double) {
    onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
    canceled.push_back(APage);
  });
  auto work = [&](const std::function<bool()>&) {
    while (!release) QThread::msleep(1);
    return QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
  };
  service.Add(1, 1.0, work);
  auto second = service.Add(2, 1.0, work);
  service.Add(3, 1.0, work);
  EXPECT_EQ(service.PendingCount(), 3);  // one running, two waiting: one at a time
  service.Cancel(second);
  release = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return completed.size() == 2; }, 5000));
  EXPECT_EQ(completed, (std::vector<int>{1, 3}));
  EXPECT_EQ(canceled, std::vector<int>{2});
  EXPECT_TRUE(onUiThread);
  // A running task told to stop ends as cancelled.
  release = false;
  service.Add(4, 1.0, [&](const std::function<bool()>& ACanceled) {
    while (!ACanceled()) QThread::msleep(1);
    return QImage(2, 2, QImage::Format_ARGB32_Premultiplied);
  });
  service.CancelPage(4);
  ASSERT_TRUE(QTest::qWaitFor([&] { return canceled.size() == 2; }, 5000));
  EXPECT_EQ(canceled.back(), 4);
}
