// pagelark-cli text: the recognized text of pages in reading order, a form
// feed after each page; pagelark-cli search: every match of a text with its
// page, rectangle and line.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

#include "engine/base/kwPDFTextEncoding.h"
#include "engine/text/kwPDFPageTextRecognition.h"
#include "engine/text/kwPDFSelection.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {
namespace {

// A page's text as the common text tools print it: one line a line, "\n"
// after each line, a form feed after the page.
std::string PageText(TkwPDFPage& APage) {
  TkwPDFRecognizedContentRef content = kwGetRecognizedContent(APage);
  std::string out;
  for (const TkwPDFTextLineRef& line : content->Lines().Items()) {
    std::u16string text = TkwPDFRecognizedTextUtils::ConvertToString(*line);
    if (text.empty()) continue;
    out += TkwPDFTextEncoding::ToUTF8(text);
    out += '\n';
  }
  out += '\f';
  return out;
}

int ThreadCount(const TArgs& AArgs) {
  if (AArgs.Has("--threads")) {
    std::string value = AArgs.Get("--threads");
    if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < 1)
      throw TUsageError{"bad thread count: " + value};
    return std::stoi(value);
  }
  return 1;
}

std::string FormatNumber(double AValue) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.2f", AValue);
  return buf;
}

}  // namespace

int RunText(const TArgs& AArgs) {
  if (AArgs.Positional.size() != 1) throw TUsageError{"text needs FILE"};
  TDocumentPtr document = OpenDocument(AArgs);
  int count = 0;
  std::vector<int> pages = FindSelectedPages(AArgs, *document, count);
  std::ofstream file;
  std::ostream* out = &std::cout;
  if (AArgs.Has("-o") && AArgs.Get("-o") != "-") {
    file.open(AArgs.Get("-o"), std::ios::binary);
    if (!file) throw EkwPDFFileException("Cannot write file: " + AArgs.Get("-o"));
    out = &file;
  }
  // Pages are recognized on --threads threads and written in order. On one
  // thread each page is packed once its text is taken, which bounds memory;
  // packing also drops the shared resources' lists, which other threads may
  // be reading, so with several threads only the recognized text is released.
  std::vector<std::string> texts(pages.size());
  std::vector<char> done(pages.size(), 0);
  std::mutex lock;
  std::condition_variable ready;
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  int threads = std::min<int>(ThreadCount(AArgs), static_cast<int>(std::max<size_t>(pages.size(), 1)));
  bool packPages = threads == 1;
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < pages.size();) {
      std::string text;
      try {
        TkwPDFPage* page = document->PageInfo(pages[i]);
        text = PageText(*page);
        if (packPages)
          page->Pack();
        else
          kwPackRecognizedContent(*page);
      } catch (...) {
        std::lock_guard guard(lock);
        if (!failure) failure = std::current_exception();
        next = pages.size();
      }
      std::lock_guard guard(lock);
      texts[i] = std::move(text);
      done[i] = 1;
      ready.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (int t = 1; t < threads; ++t) workers.emplace_back(work);
  std::thread writer([&] {
    for (size_t i = 0; i < pages.size(); ++i) {
      std::string text;
      {
        std::unique_lock guard(lock);
        ready.wait(guard, [&] { return done[i] || failure; });
        if (failure) return;
        text.swap(texts[i]);
      }
      out->write(text.data(), static_cast<std::streamsize>(text.size()));
    }
  });
  work();
  for (std::thread& w : workers) w.join();
  {
    std::lock_guard guard(lock);
    ready.notify_all();
  }
  writer.join();
  if (failure) std::rethrow_exception(failure);
  out->flush();
  return ecOK;
}

int RunSearch(const TArgs& AArgs) {
  if (AArgs.Positional.size() != 2) throw TUsageError{"search needs FILE and TEXT"};
  TDocumentPtr document = OpenDocument(AArgs);
  TkwPDFDocumentTextSearchOptions options;
  options.CaseSensitive = AArgs.Has("--case-sensitive");
  options.WholeWords = AArgs.Has("--whole-words");
  options.IgnoreDiacritics = !AArgs.Has("--exact-diacritics");
  bool backward = AArgs.Has("--backward");
  options.Direction = backward ? TkwPDFDocumentTextSearchDirection::tsdBackward : TkwPDFDocumentTextSearchDirection::tsdForward;
  std::u16string text = TkwPDFTextEncoding::FromUTF8(AArgs.Positional[1]);
  int start = backward ? std::max(document->WalkedPageCount() - 1, 0) : 0;
  while (true) {
    TkwPDFDocumentTextSearchResult result = document->FindText(text, options, start);
    if (result.Status != TkwPDFDocumentTextSearchStatus::tssFound) break;
    const TkwPDFPageTextRange& range = result.Range;
    TkwPDFPage* page = document->PageInfo(range.PageIndex);
    TkwPDFRecognizedContentRef content = kwGetRecognizedContent(*page);
    TkwPDFTextHighlight highlight({range});
    // The match's rectangle in the page's own coordinates (y up).
    TkwPDFRectangle box;
    bool first = true;
    for (const TkwPDFOrientedRect& r : highlight.PageRects(*content, range.PageIndex)) {
      TkwPDFRectangle b = r.BoundingBox();
      box = first ? b : box.Union(b);
      first = false;
    }
    TkwPDFRectangle bounds = page->Bounds();
    float dx = std::min(bounds.FLeft, bounds.FRight), dy = std::min(bounds.FBottom, bounds.FTop);
    std::u16string lineText;
    for (const TkwPDFTextLineRef& line : content->Lines().Items()) {
      bool holds = false;
      for (const TkwPDFTextWordPartRef& part : line->WordParts()) holds = holds || part->WordIndex() == range.StartPosition.WordIndex;
      if (holds) {
        lineText = TkwPDFRecognizedTextUtils::ConvertToString(*line);
        break;
      }
    }
    std::cout << range.PageIndex + 1 << '\t' << FormatNumber(box.FLeft + dx) << ' ' << FormatNumber(box.FBottom + dy)
              << ' ' << FormatNumber(box.FRight + dx) << ' ' << FormatNumber(box.FTop + dy) << '\t'
              << TkwPDFTextEncoding::ToUTF8(lineText) << '\n';
  }
  return ecOK;
}

}  // namespace kw::cli
