// The first page of corpus documents rendered at 72 dpi against the test
// peers' renderings (pdftoppm, mutool draw). A pixel differs when its largest
// channel difference exceeds the threshold even allowing a one-pixel shift;
// a page passes when few enough pixels differ from at least one peer.
// Pages that still fall short are listed with their reason in
// render_fidelity_known.tsv. The default run takes a fixed sample; the full
// run (PAGELARK_CORPUS_FULL=1) every document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

// ---- the thresholds, in one place ----
constexpr int kChannelThreshold = 96;     // a pixel differs above this channel difference
constexpr double kMaxDifferingShare = 0.02;  // a page passes with at most this share of differing pixels
constexpr int kSizeTolerance = 2;          // page sizes may differ by this many pixels
constexpr double kRequiredPassShare = 0.95;  // share of first pages that must pass
constexpr size_t kSampleStep = 12;         // the default run takes every 12th document
// Peers run with a memory ceiling and a time limit: some files send them into endless work.
const std::vector<std::string> kPeerLimits = {"prlimit", "--as=1500000000", "--"};
constexpr int kPeerSeconds = 60;

struct TImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rgb;
  const uint8_t* At(int X, int Y) const { return &Rgb[(size_t(Y) * size_t(Width) + size_t(X)) * 3]; }
};

bool ReadPpm(const std::string& APath, TImage& AImage) {
  std::ifstream in(APath, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  if (!(in >> magic >> AImage.Width >> AImage.Height >> maxValue) || magic != "P6" || maxValue != 255) return false;
  in.get();
  if (AImage.Width <= 0 || AImage.Height <= 0 || AImage.Width > 20000 || AImage.Height > 20000) return false;
  AImage.Rgb.resize(size_t(AImage.Width) * size_t(AImage.Height) * 3);
  return bool(in.read(reinterpret_cast<char*>(AImage.Rgb.data()), std::streamsize(AImage.Rgb.size())));
}

TImage FromBitmap(const kw::platform::Bitmap& ABitmap) {
  TImage image;
  image.Width = ABitmap.Width();
  image.Height = ABitmap.Height();
  image.Rgb.resize(size_t(image.Width) * size_t(image.Height) * 3);
  for (int y = 0; y < image.Height; ++y) {
    const uint8_t* row = ABitmap.ScanLine(y);
    for (int x = 0; x < image.Width; ++x) {
      uint8_t* p = &image.Rgb[(size_t(y) * size_t(image.Width) + size_t(x)) * 3];
      p[0] = row[x * 4 + 2], p[1] = row[x * 4 + 1], p[2] = row[x * 4];
    }
  }
  return image;
}

// The share of our pixels that differ from the peer's (1 when the sizes disagree).
double DifferingShare(const TImage& AOurs, const TImage& APeer) {
  if (std::abs(AOurs.Width - APeer.Width) > kSizeTolerance || std::abs(AOurs.Height - APeer.Height) > kSizeTolerance)
    return 1;
  int w = std::min(AOurs.Width, APeer.Width), h = std::min(AOurs.Height, APeer.Height);
  size_t differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t* o = AOurs.At(x, y);
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx) {
          int px = x + dx, py = y + dy;
          if (px < 0 || py < 0 || px >= w || py >= h) continue;
          const uint8_t* p = APeer.At(px, py);
          int d = std::max({std::abs(o[0] - p[0]), std::abs(o[1] - p[1]), std::abs(o[2] - p[2])});
          matched = d <= kChannelThreshold;
        }
      differing += !matched;
    }
  return double(differing) / double(std::max(1, w * h));
}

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

}  // namespace

TEST(CorpusRenderFidelity, FirstPagesMatchAPeer) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  bool havePdftoppm = kwtest::HasProgram("pdftoppm"), haveMutool = kwtest::HasProgram("mutool");
  if (!havePdftoppm && !haveMutool) GTEST_SKIP() << "no peer renderer installed";
  const std::string dir = kwtest::CorpusDir();
  std::string work = testing::TempDir() + "/pagelark-fidelity-" + std::to_string(getpid());
  std::filesystem::create_directories(work);
  auto known = KnownDifferences();
  int compared = 0, passed = 0;
  std::ostringstream report, unexpected;
  for (size_t i = 0; i < manifest.size(); ++i) {
    const auto& entry = manifest[i];
    if (!kwtest::CorpusFull() && i % kSampleStep != 0) continue;
    std::string path = dir + "/" + entry.Path;
    std::string password = kwtest::UserPassword(entry);
    // The peers' pictures; a document no peer renders has no oracle.
    std::vector<TImage> peers;
    if (havePdftoppm) {
      std::vector<std::string> args = {"pdftoppm", "-r", "72", "-f", "1", "-l", "1", "-singlefile"};
      args.insert(args.begin(), kPeerLimits.begin(), kPeerLimits.end());
      if (!password.empty()) args.insert(args.end(), {"-upw", password});
      args.insert(args.end(), {path, work + "/poppler"});
      TImage image;
      if (kwtest::RunCommand(args, kPeerSeconds).ExitCode == 0 && ReadPpm(work + "/poppler.ppm", image)) peers.push_back(image);
      std::filesystem::remove(work + "/poppler.ppm");
    }
    if (haveMutool) {
      std::vector<std::string> args = {"mutool", "draw", "-q", "-r", "72", "-o", work + "/mupdf.ppm"};
      args.insert(args.begin(), kPeerLimits.begin(), kPeerLimits.end());
      if (!password.empty()) args.insert(args.end(), {"-p", password});
      args.insert(args.end(), {path, "1"});
      TImage image;
      if (kwtest::RunCommand(args, kPeerSeconds).ExitCode == 0 && ReadPpm(work + "/mupdf.ppm", image)) peers.push_back(image);
      std::filesystem::remove(work + "/mupdf.ppm");
    }
    if (peers.empty()) continue;
    TImage ours;
    std::string failure;
    try {
      kw::TkwPDFDocument doc;
      std::u16string pw = kw::TkwPDFUtils::FromUTF8(password);
      doc.PasswordAttemptsLimit = 1;
      doc.OnGetPassword = [&](kw::TkwPDFDocument&, std::u16string& APassword) {
        APassword = pw;
        return !pw.empty();
      };
      doc.LoadFromFile(path);
      if (doc.WalkedPageCount() > 0) {
        kw::platform::Bitmap bitmap;
        kw::TkwPDFPage& page = *doc.Pages().Items(0);
        kw::TkwPDFDocumentExport::RenderPageAtScale(page, page.UserUnit(), kw::TkwPDFRotationAngle::ra0, bitmap);
        ours = FromBitmap(bitmap);
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    ++compared;
    double best = 1;
    for (const TImage& peer : peers) best = std::min(best, ours.Width ? DifferingShare(ours, peer) : 1.0);
    bool ok = best <= kMaxDifferingShare;
    passed += ok;
    if (!ok) {
      char line[512];
      std::snprintf(line, sizeof line, "%6.2f%%  %s %s\n", best * 100, entry.Path.c_str(), failure.c_str());
      report << line;
      if (!known.count(entry.Path)) unexpected << line;
    }
  }
  std::filesystem::remove_all(work);
  ASSERT_GT(compared, 0);
  std::printf("fidelity: %d of %d first pages pass (%.1f %%)\n%s", passed, compared, 100.0 * passed / compared,
              report.str().c_str());
  // The share is the goal over the whole corpus; the sample only guards the list.
  if (kwtest::CorpusFull()) {
    EXPECT_GE(double(passed), kRequiredPassShare * compared) << report.str();
  }
  EXPECT_TRUE(unexpected.str().empty()) << "pages that fall short and are not in render_fidelity_known.tsv:\n"
                                        << unexpected.str();
}
