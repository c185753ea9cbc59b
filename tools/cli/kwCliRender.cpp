// pagelark-cli render: pages to PNG or PPM files named like pdftoppm's,
// rendered in parallel with one device per thread.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFPage.h"
#include "engine/document/kwPDFDocumentExport.h"
#include "engine/render/kwPDFImageDataStorage.h"
#include "platform/graphics/kwPaintThreads.h"
#include "platform/imaging/kwPngFileWriter.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {
namespace {

double ParseNumber(const TArgs& AArgs, const std::string& AName, double ADefault, double AMin, double AMax) {
  if (!AArgs.Has(AName)) return ADefault;
  std::string text = AArgs.Get(AName);
  try {
    size_t used = 0;
    double v = std::stod(text, &used);
    if (used == text.size() && std::isfinite(v) && v >= AMin && v <= AMax) return v;
  } catch (const std::exception&) {
  }
  throw TUsageError{"bad value for " + AName + ": " + text};
}

// Writes a binary PPM straight from the premultiplied 32-bit page (opaque).
void WritePpm(const platform::Bitmap& ABitmap, const std::string& APath) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(APath.c_str(), "wb"), std::fclose);
  if (!file) throw std::runtime_error("cannot write " + APath);
  int w = ABitmap.Width(), h = ABitmap.Height();
  std::fprintf(file.get(), "P6\n%d %d\n255\n", w, h);
  std::vector<uint8_t> row(size_t(w) * 3);
  // Four pixels (0xAARRGGBB words) become twelve bytes R G B in three stores.
  auto four = [](const uint32_t* AIn, uint8_t* AOut) {
    uint32_t q0 = __builtin_bswap32(AIn[0]) >> 8, q1 = __builtin_bswap32(AIn[1]) >> 8;
    uint32_t q2 = __builtin_bswap32(AIn[2]) >> 8, q3 = __builtin_bswap32(AIn[3]) >> 8;
    uint32_t words[3] = {q0 | (q1 << 24), (q1 >> 8) | (q2 << 16), (q2 >> 16) | (q3 << 8)};
    std::memcpy(AOut, words, 12);
  };
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = reinterpret_cast<const uint32_t*>(ABitmap.ScanLine(y));
    uint8_t* out = row.data();
    int x = 0;
    // Sixteen pixels at a time, tested for white (most of a page) as eight
    // 64-bit words.
    for (; x + 16 <= w; x += 16, out += 48) {
      uint64_t words[8];
      std::memcpy(words, src + x, sizeof words);
      uint64_t all = words[0] & words[1] & words[2] & words[3] & words[4] & words[5] & words[6] & words[7];
      if (all == ~uint64_t(0)) {
        std::memset(out, 0xFF, 48);
        continue;
      }
      for (int i = 0; i < 16; i += 4) {
        const uint32_t* in = src + x + i;
        if ((in[0] & in[1] & in[2] & in[3]) == 0xFFFFFFFFu)
          std::memset(out + i * 3, 0xFF, 12);
        else
          four(in, out + i * 3);
      }
    }
    for (; x + 4 <= w; x += 4, out += 12) four(src + x, out);
    for (; x < w; ++x, out += 3) {
      uint32_t p = src[x];
      out[0] = uint8_t(p >> 16), out[1] = uint8_t(p >> 8), out[2] = uint8_t(p);
    }
    if (std::fwrite(row.data(), 1, row.size(), file.get()) != row.size())
      throw std::runtime_error("cannot write " + APath);
  }
}

// Decoded images kept between pages. Each page is rendered once, so only
// what pages share (a logo, a background) is worth keeping, not every page's
// scans: the viewer's large cache would grow by each page's images.
constexpr uint64_t kSharedImageCacheBytes = uint64_t(16) << 20;

TkwPDFRotationAngle RotationOption(const TArgs& AArgs) {
  std::string r = AArgs.Get("--rotate", "0");
  if (r == "0") return TkwPDFRotationAngle::ra0;
  if (r == "90") return TkwPDFRotationAngle::raMinus90;  // clockwise, as the page's own Rotate
  if (r == "180") return TkwPDFRotationAngle::ra180;
  if (r == "270") return TkwPDFRotationAngle::raPlus90;
  throw TUsageError{"bad value for --rotate: " + r};
}

}  // namespace

int RunRender(const TArgs& AArgs) {
  if (!AArgs.Has("-o")) throw TUsageError{"render needs -o PREFIX"};
  std::string prefix = AArgs.Get("-o");
  if (AArgs.Has("--dpi") && AArgs.Has("--zoom")) throw TUsageError{"--dpi and --zoom exclude each other"};
  double dpi = AArgs.Has("--zoom") ? ParseNumber(AArgs, "--zoom", 100, 1, 10000) * 72 / 100
                                   : ParseNumber(AArgs, "--dpi", 150, 1, 7200);
  std::string format = AArgs.Get("--format", "png");
  if (format != "png" && format != "ppm") throw TUsageError{"bad value for --format: " + format};
  TkwPDFRotationAngle angle = RotationOption(AArgs);
  int threads = int(ParseNumber(AArgs, "--threads", std::max(1u, std::thread::hardware_concurrency()), 1, 64));
  TDocumentPtr document = OpenDocument(AArgs);
  TkwPDFImageDataStorage::Of(&document->Repository())->SetCapacity(kSharedImageCacheBytes);
  int count = 0;
  std::vector<int> pages = FindSelectedPages(AArgs, *document, count);
  int digits = int(std::to_string(std::max(count, 1)).size());
  if (!platform::EnsurePaintRuntime()) throw std::runtime_error("cannot start the drawing runtime");
  bool warnings = AArgs.Has("--warnings");

  std::atomic<size_t> next{0};
  std::mutex lock;
  std::string failure;
  platform::RunPaintJobs(std::min<int>(threads, std::max<size_t>(pages.size(), 1)), [&](int) {
    platform::Bitmap bitmap;  // one page buffer per thread, reused
    for (size_t i = next++; i < pages.size(); i = next++) {
      int index = pages[i];
      char number[16];
      std::snprintf(number, sizeof number, "%0*d", digits, index + 1);
      std::string path = prefix + "-" + number + "." + format;
      try {
        TkwPDFPage* page = document->Pages().Items(index);
        if (!page) throw std::runtime_error("no page " + std::to_string(index + 1));
        TkwPDFDocumentExport::RenderPageAtScale(*page, dpi / 72.0 * page->UserUnit(), angle, bitmap, nullptr);
        // Each page is rendered once: its parsed content goes at once, so
        // memory does not grow with the number of pages.
        page->Pack();
        // The mapped file's pages it read (fonts, images, contents) come back
        // from the file when another page needs them.
        document->Repository().DropReadFilePages();
        if (format == "ppm") WritePpm(bitmap, path);
        else if (!platform::WritePngFile(bitmap, path))  // row by row: no copy of the page
          throw std::runtime_error("cannot write " + path);
      } catch (const std::exception& e) {
        std::lock_guard guard(lock);
        if (failure.empty()) failure = "page " + std::to_string(index + 1) + ": " + e.what();
      }
    }
  });
  if (warnings) {
    // The document's one list: what opening, the fonts, the images, the
    // filters and the drawing of the pages repaired or skipped.
    PrintWarnings(std::cerr, *document);
  }
  if (!failure.empty()) {
    std::cerr << failure << "\n";
    return ecError;
  }
  return ecOK;
}

int RunExport(const TArgs& AArgs) {
  bool png = AArgs.Has("--png"), tiff = AArgs.Has("--tiff");
  if (png == tiff) throw TUsageError{"export needs one of --png DIR and --tiff FILE"};
  double zoom = ParseNumber(AArgs, "--zoom", 100, 10, 500) / 100;
  TDocumentPtr document = OpenDocument(AArgs);
  if (!platform::EnsurePaintRuntime()) throw std::runtime_error("cannot start the drawing runtime");
  if (png) {
    TkwPDFDocumentExport::ExportToBitmaps(*document, AArgs.Get("--png"), AArgs.Get("--prefix", "Image_"), zoom,
                                          TkwPDFRotationAngle::ra0);
    return ecOK;
  }
  if (!TkwPDFDocumentExport::ExportToTIFF(*document, AArgs.Get("--tiff"), zoom, TkwPDFRotationAngle::ra0)) {
    std::cerr << "cannot write " << AArgs.Get("--tiff") << "\n";
    return ecError;
  }
  return ecOK;
}

}  // namespace kw::cli
