// Pages of one document interpreted from four threads at once: the threads
// share the document's store, fonts, forms, images and resources, each with
// its own interpreter. Every thread runs every page (starting at a different
// page, so that different pages run at the same time and share what they
// use), and each run must record exactly what a single-threaded run of a
// fresh copy of the document records. Build with -DPAGELARK_SANITIZE=thread
// to have the races, not only their effects, reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "../render/kwRecordingInterpreter.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFResources.h"
#include "support/kwPDFTemplate.h"

namespace {

constexpr int kThreads = 4;

// Documents whose pages share fonts (simple, composite, Type 3), forms and
// images; with PAGELARK_CORPUS_FULL every page, else the first few.
const char* const kDocuments[] = {
    "realworld/us-constitution_19p.pdf",
    "realworld/uml-data-model_19p.pdf",
    "realworld/itu-t81-jpeg-spec_186p_type3.pdf",
    "realworld/geotopo-lecture_117p.pdf",
    "realworld/cnbook-chinese_429p.pdf",
    "images/dct-gray-rgb-cmyk_9p.pdf",
};

std::vector<std::string> RunPage(kw::TkwPDFDocument& ADocument, int AIndex) {
  kwtest::TRecordingInterpreter interpreter;
  kw::TkwPDFExportParameters parameters;
  interpreter.Export(*ADocument.PageInfo(AIndex), parameters);
  return std::move(interpreter.Log);
}

}  // namespace

TEST(CorpusThreads, FourThreadsRecordWhatOneThreadRecords) {
  const std::string dir = kwtest::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "corpus not present";
  const int pageLimit = kwtest::CorpusFull() ? INT32_MAX : 16;
  int documents = 0, pages = 0;
  size_t records = 0;
  int sharedObjects = 0;
  for (const char* name : kDocuments) {
    const std::string path = dir + "/" + name;
    // Four threads first, over a fresh document, so that fonts, forms,
    // images and the process-wide caches are made while the other threads
    // look for them.
    kw::TkwPDFDocument shared;
    ASSERT_NO_THROW(shared.LoadFromFile(path)) << name;
    const int count = std::min(shared.WalkedPageCount(), pageLimit);
    std::vector<std::vector<std::vector<std::string>>> got(kThreads, std::vector<std::vector<std::string>>(count));
    std::vector<std::string> failures(kThreads);
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        ++ready;
        while (ready < kThreads) std::this_thread::yield();  // start together
        try {
          for (int k = 0; k < count; ++k) {
            int i = (k + t * count / kThreads) % count;
            got[t][i] = RunPage(shared, i);
          }
        } catch (const std::exception& e) {
          failures[t] = e.what();
        }
      });
    for (std::thread& thread : threads) thread.join();

    // A numbered font or XObject is one model object, whichever page and
    // thread made it first: every page's entry holds the object published
    // in the repository.
    for (int i = 0; i < count; ++i) {
      kw::TkwPDFResources* resources = shared.PageInfo(i)->Resources();
      if (!resources) continue;
      for (kw::TkwPDFObjectList* list : {&resources->Fonts(), &resources->XObjects()})
        for (const auto& [key, entry] : list->Entries()) {
          kw::TkwPDFObject* object = list->Get(key);
          if (!object || !kw::TkwPDFUtils::IsIntegerValid(object->Number())) continue;
          EXPECT_EQ(object, shared.Repository().TryGetResolvedObject(object->Number()))
              << name << " page " << i + 1 << " /" << key;
          ++sharedObjects;
        }
    }

    // The reference: one thread, a document of its own.
    kw::TkwPDFDocument single;
    ASSERT_NO_THROW(single.LoadFromFile(path)) << name;
    ASSERT_EQ(single.WalkedPageCount(), shared.WalkedPageCount()) << name;
    std::vector<std::vector<std::string>> expected(count);
    for (int i = 0; i < count; ++i) expected[i] = RunPage(single, i);

    for (int t = 0; t < kThreads; ++t) {
      EXPECT_EQ(failures[t], "") << name << " thread " << t;
      for (int i = 0; i < count; ++i) EXPECT_EQ(got[t][i], expected[i]) << name << " page " << i + 1 << " thread " << t;
    }
    for (const auto& log : expected) records += log.size();
    ++documents;
    pages += count;
  }
  std::printf("%d documents, %d pages, %zu device calls per run, %d threads, %d shared objects\n", documents, pages,
              records, kThreads, sharedObjects);
  EXPECT_EQ(documents, static_cast<int>(std::size(kDocuments)));
  EXPECT_GE(pages, 80);
  EXPECT_GE(records, 5000u);
  EXPECT_GE(sharedObjects, 100);
}
