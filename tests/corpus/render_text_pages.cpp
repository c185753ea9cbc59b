// Text pages deep inside corpus documents rendered at 150 dpi against the
// test peers' renderings (pdftoppm, mutool draw), by the same measure as the
// fidelity test (render_compare.h).
// The pages are chosen for their text: fonts without a program, vertical and
// right-to-left writing, CJK fonts, Type 3 fonts, music and dense columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "engine/document/kwPDFDocument.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/model/kwPDFPage.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"
#include "render_compare.h"

namespace {

using namespace kwtest::pagecompare;

constexpr int kDpi = 150;

struct TPageCase {
  const char* Path;
  int Page;  // 1-based
};

const TPageCase kPages[] = {
    {"fonts/truetype-nonembedded_arial-times.pdf", 9},     // TrueType fonts without programs
    {"realworld/walden-linearized_249p.pdf", 37},          // Georgia without a program, a wide substitute
    {"text/vertical-cjk_pdfjs.pdf", 3},                    // vertical writing
    {"text/multicolumn-3col_federal-register.pdf", 11},    // dense small text
    {"text/rtl-arabic_amiri-documentation.pdf", 2},        // Arabic
    {"text/cjk-korean_debian-refcard.pdf", 2},             // Korean CID fonts
    {"realworld/itu-t81-jpeg-spec_186p_type3.pdf", 159},   // Type 3 fonts
    {"realworld/cnbook-chinese_429p.pdf", 63},             // Chinese CID fonts
    {"realworld/lilypond-notation_930p.pdf", 267},         // music fonts
    {"realworld/ptex-pldoc_270p.pdf", 40},                 // Japanese typesetting
};

}  // namespace

TEST(CorpusRenderTextPages, DeepTextPagesMatchAPeer) {
  if (kwtest::CorpusManifest().empty()) GTEST_SKIP() << "corpus not present";
  bool havePdftoppm = kwtest::HasProgram("pdftoppm"), haveMutool = kwtest::HasProgram("mutool");
  if (!havePdftoppm && !haveMutool) GTEST_SKIP() << "no peer renderer installed";
  const std::string dir = kwtest::CorpusDir();
  std::string work = testing::TempDir() + "/pagelark-text-pages-" + std::to_string(getpid());
  std::filesystem::create_directories(work);
  int compared = 0;
  std::ostringstream failures;
  for (const TPageCase& c : kPages) {
    std::string path = dir + "/" + c.Path;
    if (!std::filesystem::exists(path)) continue;
    std::string page = std::to_string(c.Page), dpi = std::to_string(kDpi);
    std::vector<TImage> peers;
    if (havePdftoppm) {
      std::vector<std::string> args = {"pdftoppm", "-r", dpi, "-f", page, "-l", page, "-singlefile", path, work + "/p"};
      args.insert(args.begin(), kPeerLimits.begin(), kPeerLimits.end());
      TImage image;
      if (kwtest::RunCommand(args, kPeerSeconds).ExitCode == 0 && ReadPpm(work + "/p.ppm", image)) peers.push_back(image);
      std::filesystem::remove(work + "/p.ppm");
    }
    if (haveMutool) {
      std::vector<std::string> args = {"mutool", "draw", "-q", "-r", dpi, "-o", work + "/m.ppm", path, page};
      args.insert(args.begin(), kPeerLimits.begin(), kPeerLimits.end());
      TImage image;
      if (kwtest::RunCommand(args, kPeerSeconds).ExitCode == 0 && ReadPpm(work + "/m.ppm", image)) peers.push_back(image);
      std::filesystem::remove(work + "/m.ppm");
    }
    if (peers.empty()) continue;
    TImage ours;
    std::string failure;
    try {
      kw::TkwPDFDocument doc;
      doc.LoadFromFile(path);
      if (c.Page <= doc.Pages().Count()) {
        kw::platform::Bitmap bitmap;
        kw::TkwPDFPage& p = *doc.Pages().Items(c.Page - 1);
        kw::TkwPDFDocumentExport::RenderPageAtScale(p, p.UserUnit() * kDpi / 72.0, kw::TkwPDFRotationAngle::ra0,
                                                    bitmap);
        ours = FromBitmap(bitmap);
      }
    } catch (const std::exception& e) {
      failure = e.what();
    }
    ++compared;
    double best = 1;
    for (const TImage& peer : peers) best = std::min(best, ours.Width ? DifferingShare(ours, peer) : 1.0);
    std::printf("%6.2f%%  %s page %d\n", best * 100, c.Path, c.Page);
    if (best > kMaxDifferingShare) failures << c.Path << " page " << c.Page << ": " << best * 100 << " % " << failure << "\n";
  }
  std::filesystem::remove_all(work);
  if (compared == 0) GTEST_SKIP() << "none of the pages is in the corpus";
  EXPECT_TRUE(failures.str().empty()) << failures.str();
}
