// A scripted run of the viewer on the offscreen platform: opens a document,
// measures the time until its first page is painted and until every page is
// laid out (the page tree read to its end), jumps to the middle and
// scrolls through 50 pages at 100 %, waiting for each screenful to be
// rendered. Prints the times, the longest time the user-interface thread was
// busy for one scroll step, and the peak memory. Not a test.
//   bench_viewer_scroll FILE [PAGES]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "app/viewer/kwPDFViewer.h"
#include "platform/graphics/kwPaintThreads.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point AFrom, Clock::time_point ATo) {
  return std::chrono::duration<double, std::milli>(ATo - AFrom).count();
}

bool VisibleRendered(kw::TkwPDFViewer& AViewer);

// Waits for the screenful to be rendered; says so when it takes too long.
void AwaitRendered(kw::TkwPDFViewer& AViewer) {
  if (!QTest::qWaitFor([&] { return VisibleRendered(AViewer); }, 60000))
    std::fprintf(stderr, "page %d not rendered within a minute\n", AViewer.CurrentPageIndex() + 1);
}

bool VisibleRendered(kw::TkwPDFViewer& AViewer) {
  auto& storage = AViewer.Renderer().Storage();
  QRect view(AViewer.ScrollPosition(), AViewer.viewport()->size());
  for (int page : AViewer.PreviewLayout().VisiblePages(view))
    if (!storage.HasBitmap(page, AViewer.ZoomFactor() / 100.0)) return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  kw::platform::EnsurePaintRuntime();
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_viewer_scroll FILE [PAGES]\n");
    return 2;
  }
  int pages = argc > 2 ? std::atoi(argv[2]) : 50;
  // The engine's part of opening, alone (this also brings the file into the
  // system's cache, as for any second opening).
  double engineOpen = 0;
  try {
    auto t = Clock::now();
    kw::TkwPDFDocument document;
    document.LoadFromFile(argv[1]);
    engineOpen = Ms(t, Clock::now());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot open: %s\n", e.what());
    return 1;
  }
  kw::TkwPDFViewer viewer;
  viewer.resize(1000, 800);
  viewer.show();
  QApplication::processEvents();

  auto start = Clock::now();
  try {
    viewer.LoadFromFile(argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "cannot open: %s\n", e.what());
    return 1;
  }
  auto loaded = Clock::now();
  AwaitRendered(viewer);
  viewer.viewport()->repaint();
  auto firstPainted = Clock::now();
  // The page tree is read on between events after the first page is shown.
  if (!QTest::qWaitFor([&] { return viewer.ArePagesComplete(); }, 60000))
    std::fprintf(stderr, "the pages were not all laid out within a minute\n");
  auto complete = Clock::now();

  viewer.SetCurrentPageIndex(viewer.PageCount() / 2);
  AwaitRendered(viewer);
  int from = viewer.CurrentPageIndex();

  // Scroll in steps of half a screen; after each step the interface thread's
  // work (the scroll and its repaint) is timed, then rendering is awaited.
  auto scrollStart = Clock::now();
  std::vector<double> steps;
  int rendered = viewer.Renderer().RenderedCount();
  QScrollBar* bar = viewer.verticalScrollBar();
  while (viewer.CurrentPageIndex() < std::min(viewer.PageCount() - 1, from + pages) && bar->value() < bar->maximum()) {
    auto t = Clock::now();
    bar->setValue(bar->value() + viewer.viewport()->height() / 2);
    viewer.viewport()->repaint();
    steps.push_back(Ms(t, Clock::now()));
    AwaitRendered(viewer);
  }
  auto scrollEnd = Clock::now();
  rendered = viewer.Renderer().RenderedCount() - rendered;

  std::sort(steps.begin(), steps.end());
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("document: %s (%d pages)\n", argv[1], viewer.PageCount());
  std::printf("open: %.1f ms (the engine alone %.1f ms), first page painted: %.1f ms, every page laid out: %.1f ms\n",
              Ms(start, loaded), engineOpen, Ms(start, firstPainted), Ms(start, complete));
  std::printf("scroll: pages %d-%d in %zu steps, %d pages rendered, total %.1f ms (%.1f ms a page)\n", from + 1,
              viewer.CurrentPageIndex() + 1, steps.size(), rendered, Ms(scrollStart, scrollEnd),
              Ms(scrollStart, scrollEnd) / std::max(1, viewer.CurrentPageIndex() - from));
  if (!steps.empty())
    std::printf("interface thread per scroll step: median %.2f ms, max %.2f ms\n", steps[steps.size() / 2],
                steps.back());
  std::printf("cache: %d current bitmaps, second level %.1f MiB\n", viewer.Renderer().Storage().ContainerCount(),
              viewer.Renderer().Storage().Thumbnails().Size() / 1048576.0);
  std::printf("peak memory: %.1f MiB\n", usage.ru_maxrss / 1024.0);
  return 0;
}
