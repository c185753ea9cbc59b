// Corpus pages rendered against the test peers' renderings (pdftoppm, mutool
// draw): the first page of each document at 72 dpi, and pages deeper in the
// documents (up to eight spread through each, at 72 dpi, and at 150 dpi for
// the graphics, images, annotations and forms files). A pixel differs when
// its largest channel difference exceeds the threshold even allowing a
// one-pixel shift; a page passes when few enough pixels differ from at least
// one peer. Pages that still fall short are listed with their reason in
// render_fidelity_known.tsv (a first page by its path, a deeper one as
// PATH:PAGE, or PATH:PAGE@DPI above 72 dpi). The default run takes a fixed
// sample; the full run (PAGELARK_CORPUS_FULL=1) every document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"
#include "render_compare.h"

namespace {

using namespace kwtest::pagecompare;

// ---- the sample (the comparison's thresholds are in render_compare.h) ----
constexpr double kRequiredPassShare = 0.95;  // share of pages that must pass (first pages; deeper pages)
constexpr size_t kSampleStep = 12;         // the default run takes every 12th document
constexpr size_t kDeeperSampleStep = 10;   // ... and deeper pages of every 10th document with several
constexpr size_t kDeeperSamplePages = 2;   // ... two of its pages (the full run: up to kDeeperPages)
constexpr int kDeeperPages = 8;            // deeper pages spread through each document
constexpr int kHighDpi = 150;              // the resolution for the graphics-heavy folders

std::map<std::string, std::string> KnownDifferences() {
  std::map<std::string, std::string> known;
  std::ifstream in(std::string(PAGELARK_SOURCE_DIR) + "/tests/corpus/render_fidelity_known.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t tab = line.find('\t');
    known[line.substr(0, tab)] = tab == std::string::npos ? "" : line.substr(tab + 1);
  }
  return known;
}

// The pages of a document of APageCount pages that the deeper sweep takes:
// up to kDeeperPages spread evenly through pages 2..count (1-based).
std::vector<int> DeeperPages(int APageCount) {
  std::vector<int> pages;
  if (APageCount < 2) return pages;
  int span = APageCount - 1;
  if (span <= kDeeperPages) {
    for (int p = 2; p <= APageCount; ++p) pages.push_back(p);
    return pages;
  }
  for (int i = 0; i < kDeeperPages; ++i) {
    int p = 2 + int(std::lround(double(i) * (span - 1) / (kDeeperPages - 1)));
    if (pages.empty() || pages.back() != p) pages.push_back(p);
  }
  return pages;
}

bool IsGraphicsFolder(const std::string& APath) {
  for (const char* folder : {"graphics/", "images/", "annotations/", "forms/"})
    if (APath.rfind(folder, 0) == 0) return true;
  return false;
}

// Compares pages of corpus documents with the peers and keeps the tally.
class TPageComparer {
public:
  TPageComparer() : FWork(testing::TempDir() + "/pagelark-fidelity-" + std::to_string(getpid())) {
    std::filesystem::create_directories(FWork);
    FHavePdftoppm = kwtest::HasProgram("pdftoppm");
    FHaveMutool = kwtest::HasProgram("mutool");
    FKnown = KnownDifferences();
  }
  ~TPageComparer() { std::filesystem::remove_all(FWork); }
  bool HasPeers() const { return FHavePdftoppm || FHaveMutool; }

  // Compares APages (1-based) of a document at ADpi; AKey names each page in the known list.
  void Compare(const kwtest::TCorpusEntry& AEntry, const std::vector<int>& APages, int ADpi,
               const std::function<std::string(int)>& AKey) {
    std::string path = kwtest::CorpusDir() + "/" + AEntry.Path;
    std::string password = kwtest::UserPassword(AEntry);
    std::unique_ptr<kw::TkwPDFDocument> doc;
    std::string openFailure;
    try {
      doc = std::make_unique<kw::TkwPDFDocument>();
      std::u16string pw = kw::TkwPDFUtils::FromUTF8(password);
      doc->PasswordAttemptsLimit = 1;
      doc->OnGetPassword = [pw](kw::TkwPDFDocument&, std::u16string& APassword) {
        APassword = pw;
        return !pw.empty();
      };
      doc->LoadFromFile(path);
    } catch (const std::exception& e) {
      openFailure = e.what();
      doc.reset();
    }
    for (int pageNumber : APages) {
      // The peers' pictures; a page no peer renders has no oracle.
      std::vector<TImage> peers = PeerPictures(path, password, pageNumber, ADpi);
      if (peers.empty()) continue;
      TImage ours;
      std::string failure = openFailure;
      try {
        if (doc && pageNumber <= doc->WalkedPageCount()) {
          kw::platform::Bitmap bitmap;
          kw::TkwPDFPage& page = *doc->Pages().Items(pageNumber - 1);
          kw::TkwPDFDocumentExport::RenderPageAtScale(page, ADpi / 72.0 * page.UserUnit(),
                                                      kw::TkwPDFRotationAngle::ra0, bitmap);
          ours = FromBitmap(bitmap);
          page.Pack();
        }
      } catch (const std::exception& e) {
        failure = e.what();
      }
      ++Compared;
      double best = 1;
      for (const TImage& peer : peers) best = std::min(best, ours.Width ? DifferingShare(ours, peer) : 1.0);
      bool ok = best <= kMaxDifferingShare;
      Passed += ok;
      if (!ok) {
        std::string key = AKey(pageNumber);
        char line[512];
        std::snprintf(line, sizeof line, "%6.2f%%  %s %s\n", best * 100, key.c_str(), failure.c_str());
        Report << line;
        if (!FKnown.count(key)) Unexpected << line;
      }
    }
  }

  int Compared = 0, Passed = 0;
  std::ostringstream Report, Unexpected;

private:
  std::vector<TImage> PeerPictures(const std::string& APath, const std::string& APassword, int APage, int ADpi) {
    std::vector<TImage> peers;
    std::string page = std::to_string(APage), dpi = std::to_string(ADpi);
    if (FHavePdftoppm) {
      std::vector<std::string> args = {"pdftoppm", "-r", dpi, "-f", page, "-l", page, "-singlefile"};
      args.insert(args.begin(), kPeerLimits.begin(), kPeerLimits.end());
      if (!APassword.empty()) args.insert(args.end(), {"-upw", APassword});
      args.insert(args.end(), {APath, FWork + "/poppler"});
      TImage image;
      if (kwtest::RunCommand(args, kPeerSeconds).ExitCode == 0 && ReadPpm(FWork + "/poppler.ppm", image))
        peers.push_back(image);
      std::filesystem::remove(FWork + "/poppler.ppm");
    }
    if (FHaveMutool) {
      std::vector<std::string> args = {"mutool", "draw", "-q", "-r", dpi, "-o", FWork + "/mupdf.ppm"};
      args.insert(args.begin(), kPeerLimits.begin(), kPeerLimits.end());
      if (!APassword.empty()) args.insert(args.end(), {"-p", APassword});
      args.insert(args.end(), {APath, page});
      TImage image;
      if (kwtest::RunCommand(args, kPeerSeconds).ExitCode == 0 && ReadPpm(FWork + "/mupdf.ppm", image))
        peers.push_back(image);
      std::filesystem::remove(FWork + "/mupdf.ppm");
    }
    return peers;
  }

  std::string FWork;
  bool FHavePdftoppm = false, FHaveMutool = false;
  std::map<std::string, std::string> FKnown;
};

}  // namespace

TEST(CorpusRenderFidelity, FirstPagesMatchAPeer) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  TPageComparer comparer;
  if (!comparer.HasPeers()) GTEST_SKIP() << "no peer renderer installed";
  for (size_t i = 0; i < manifest.size(); ++i) {
    if (!kwtest::CorpusFull() && i % kSampleStep != 0) continue;
    comparer.Compare(manifest[i], {1}, 72, [&](int) { return manifest[i].Path; });
  }
  ASSERT_GT(comparer.Compared, 0);
  std::printf("fidelity: %d of %d first pages pass (%.1f %%)\n%s", comparer.Passed, comparer.Compared,
              100.0 * comparer.Passed / comparer.Compared, comparer.Report.str().c_str());
  // The share is the goal over the whole corpus; the sample only guards the list.
  if (kwtest::CorpusFull()) {
    EXPECT_GE(double(comparer.Passed), kRequiredPassShare * comparer.Compared) << comparer.Report.str();
  }
  EXPECT_TRUE(comparer.Unexpected.str().empty())
      << "pages that fall short and are not in render_fidelity_known.tsv:\n" << comparer.Unexpected.str();
}

TEST(CorpusRenderFidelity, DeeperPagesMatchAPeer) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  TPageComparer comparer;
  if (!comparer.HasPeers()) GTEST_SKIP() << "no peer renderer installed";
  size_t several = 0;
  for (const auto& entry : manifest) {
    int count = std::atoi(entry.Pages.c_str());
    std::vector<int> pages = DeeperPages(count);
    if (pages.empty()) {
      // A one-page file of the graphics folders is looked at closer instead.
      if (kwtest::CorpusFull() && count == 1 && IsGraphicsFolder(entry.Path)) pages = {1};
      else continue;
    } else if (!kwtest::CorpusFull()) {
      // The sample: two pages (the middle and the last one swept) of every tenth such document.
      if (several++ % kDeeperSampleStep != 0) continue;
      std::vector<int> sample = {pages[pages.size() / 2], pages.back()};
      sample.resize(std::min(kDeeperSamplePages, sample.size()));
      if (sample.size() == 2 && sample[0] == sample[1]) sample.pop_back();
      pages = sample;
    }
    auto key = [&](int ADpi) {
      return [&entry, ADpi](int APage) {
        return entry.Path + ":" + std::to_string(APage) + (ADpi == 72 ? "" : "@" + std::to_string(ADpi));
      };
    };
    if (pages != std::vector<int>{1}) comparer.Compare(entry, pages, 72, key(72));
    if (IsGraphicsFolder(entry.Path)) comparer.Compare(entry, pages, kHighDpi, key(kHighDpi));
  }
  ASSERT_GT(comparer.Compared, 0);
  std::printf("fidelity: %d of %d deeper pages pass (%.1f %%)\n%s", comparer.Passed, comparer.Compared,
              100.0 * comparer.Passed / comparer.Compared, comparer.Report.str().c_str());
  if (kwtest::CorpusFull()) {
    EXPECT_GE(double(comparer.Passed), kRequiredPassShare * comparer.Compared) << comparer.Report.str();
  }
  EXPECT_TRUE(comparer.Unexpected.str().empty())
      << "pages that fall short and are not in render_fidelity_known.tsv:\n" << comparer.Unexpected.str();
}
