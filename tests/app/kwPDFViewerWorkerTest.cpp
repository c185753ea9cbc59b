// The viewer's worker thread: jobs in order off the user-interface thread,
// results delivered back on it, and nothing delivered after a cancel.
#include <QApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "app/viewer/kwPDFViewerWorker.h"

using namespace kw;

TEST(ViewerWorker, DeliversInOrderOnTheUserInterfaceThreadAndDropsWhatACancelOvertook) {
  TkwPDFViewerWorker worker;
  std::vector<int> delivered;
  bool onUiThread = true;
  for (int job = 0; job < 3; ++job) {
    worker.Post([&, job](const TkwPDFViewerWorker::TCanceled&) {
      EXPECT_NE(QThread::currentThread(), qApp->thread());
      std::vector<int> result(1000, job);  // made here, read there
      worker.Deliver([&, result] {
        onUiThread = onUiThread && QThread::currentThread() == qApp->thread();
        delivered.push_back(result.back());
      });
    });
  }
  worker.WaitIdle();
  EXPECT_TRUE(delivered.empty());  // not before the event loop runs
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 3; }, 5000));
  EXPECT_EQ(delivered, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(onUiThread);

  // A job that delivered and then was cancelled: what it delivered is dropped.
  std::atomic<bool> sent{false};
  worker.Post([&](const TkwPDFViewerWorker::TCanceled& ACanceled) {
    worker.Deliver([&] { delivered.push_back(99); });
    sent = true;
    while (!ACanceled()) QThread::msleep(1);
  });
  // Waits without running the event loop, so the delivery is still queued.
  for (int i = 0; i < 5000 && !sent; ++i) QThread::msleep(1);
  ASSERT_TRUE(sent);
  worker.CancelAll(true);
  worker.Post([&](const TkwPDFViewerWorker::TCanceled&) { worker.Deliver([&] { delivered.push_back(4); }); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.size() == 4; }, 5000));
  EXPECT_EQ(delivered.back(), 4);
  QTest::qWait(20);
  EXPECT_EQ(delivered.size(), 4u);
}
