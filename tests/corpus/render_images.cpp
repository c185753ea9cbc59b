// Image decoding over the corpus: every image XObject (JPEG 2000 aside until
// its decoder exists) decodes with no exception escaping, and
// the 8-bit gray and RGB images, raw or JPEG, match `pdfimages -png`: equal
// for lossless data, within 2 per channel for JPEG. A fixed sample of files
// by default, every file with PAGELARK_CORPUS_FULL=1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/render/kwPDFImageDataStorage.h"
#include "platform/graphics/kwBitmap.h"
#include "platform/imaging/kwPicture.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

const std::set<std::string> kSample = {
    "images/dct-rgb-progressive_pdflatex.pdf",
    "images/dct-cmyk-adobe-inverted.pdf",
    "images/dct-ycck_photoshop.pdf",
    "images/dct-gray-rgb-cmyk_9p.pdf",
    "images/cmyk-image_py-pdf.pdf",
    "images/ccitt-g4-imagemask-decode.pdf",
    "images/ccitt-g4-indexed.pdf",
    "images/indexed-rgb.pdf",
    "images/indexed-1bit-gray-flate.pdf",
    "images/indexed-lab.pdf",
    "images/calrgb.pdf",
    "images/separation-image.pdf",
    "images/colorkey-mask.pdf",
    "images/stencil-and-explicit-masks.pdf",
    "images/png-predictors-16bpc_12p.pdf",
    "images/filters-lzw-runlength-flate-dct.pdf",
    "images/filter-ascii85.pdf",
    "images/filter-lzw.pdf",
    "images/jbig2-pdfbox.pdf",
    "images/jpx-rgb_pdfa1b-balloon.pdf",
};

struct TOpened {
  TkwPDFRef<TkwPDFDocumentRepository> Repository;
  bool Ok = false;
};

TOpened Open(const std::string& APath, const std::string& APassword) {
  std::ifstream in(APath, std::ios::binary);
  TkwBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TOpened result{TkwPDFRef<TkwPDFDocumentRepository>(new TkwPDFDocumentRepository(std::move(data)))};
  try {
    const std::u16string password = TkwPDFUtils::FromUTF8(APassword);
    result.Repository->Open(1, [&](std::u16string& AValue) {
      AValue = password;
      return !password.empty();
    });
    result.Ok = true;
  } catch (const std::exception&) {
  }
  return result;
}

std::string FilterNames(TkwPDFDictionary* D) {
  std::string out;
  TkwPDFBase* filter = D->GetObject("Filter");
  if (auto* name = kwAsName(filter)) out = name->Value();
  if (auto* list = kwAsArray(filter))
    for (auto& e : list->Elements())
      if (auto* name = kwAsName(e.get())) out += name->Value() + " ";
  return out;
}

// The image XObject with that number, or null.
TkwPDFDocumentImageRef ImageObject(TkwPDFDocumentRepository& ARepository, int32_t ANumber) {
  TkwPDFStream* stream = nullptr;
  try {
    stream = kwAsStream(ARepository.GetObject(ANumber));
  } catch (const std::exception&) {
    return nullptr;
  }
  if (!stream || stream->Dictionary()->GetName("Subtype") != "Image") return nullptr;
  TkwPDFDocumentImageRef image(new TkwPDFDocumentImage(ARepository.Parent()));
  image->Read(stream->Dictionary());
  return image;
}

}  // namespace

TEST(CorpusImages, EveryImageDecodesWithoutEscaping) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  const std::string dir = kwtest::CorpusDir();
  int decoded = 0, undrawable = 0, unreadable = 0;
  for (const auto& entry : manifest) {
    if (!kwtest::CorpusFull() && !kSample.count(entry.Path)) continue;
    TOpened opened = Open(dir + "/" + entry.Path, kwtest::UserPassword(entry));
    if (!opened.Ok) continue;
    std::vector<int32_t> numbers = opened.Repository->References().Keys();
    std::sort(numbers.begin(), numbers.end());
    for (int32_t n : numbers) {
      TkwPDFDocumentImageRef image;
      try {
        image = ImageObject(*opened.Repository, n);
      } catch (const EkwPDFAbortException&) {
        ++unreadable;  // e.g. too short a Decode array: the Do paints nothing
        continue;
      } catch (const EkwPDFException&) {
        ++unreadable;
        continue;
      }
      if (!image) continue;
      const std::string filters = FilterNames(image->StreamDictionary());
      if (filters.find("JPX") != std::string::npos) continue;
      // At most 600 pixels a side, as a page view would ask.
      TkwPDFImageParameters request{std::min(image->Width(), 600), std::min(image->Height(), 600), true};
      TkwPDFDecodedImageRef bitmap;
      EXPECT_NO_THROW(bitmap = TkwPDFImageDataStorage::GetImage(*image, request)) << entry.Path << " object " << n;
      bitmap ? ++decoded : ++undrawable;
    }
    for (const std::string& w : TkwPDFImageDataStorage::Of(opened.Repository.get())->Warnings())
      std::printf("  %s: %s\n", entry.Path.c_str(), w.c_str());
  }
  std::printf("images decoded: %d, undrawable: %d, unreadable dictionaries: %d\n", decoded, undrawable, unreadable);
  EXPECT_GT(decoded, 0);
}

TEST(CorpusImages, EightBitGrayAndRgbMatchPdfimages) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  if (!kwtest::HasProgram("pdfimages")) GTEST_SKIP() << "pdfimages not installed";
  const std::string dir = kwtest::CorpusDir();
  const auto tmp = std::filesystem::temp_directory_path() / ("pagelark-images-" + std::to_string(getpid()));
  std::filesystem::create_directories(tmp);
  int compared = 0, comparedJpeg = 0;
  for (const auto& entry : manifest) {
    if (!kwtest::CorpusFull() && !kSample.count(entry.Path)) continue;
    if (!kwtest::UserPassword(entry).empty() || entry.Path.find("encryption/") == 0) continue;
    const std::string path = dir + "/" + entry.Path;
    auto list = kwtest::RunCommand({"pdfimages", "-list", path}, 120);
    if (list.ExitCode != 0) continue;
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    if (kwtest::RunCommand({"pdfimages", "-png", path, (tmp / "img").string()}, 300).ExitCode != 0) continue;
    TOpened opened = Open(path, "");
    if (!opened.Ok) continue;

    std::istringstream lines(list.Output);
    std::string line;
    std::set<int32_t> seen;
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
      if (!(f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object)) continue;
      if (type != "image" || (color != "gray" && color != "rgb") || bpc != "8" || (enc != "image" && enc != "jpeg"))
        continue;
      const int32_t number = std::atoi(object.c_str());
      if (number <= 0 || !seen.insert(number).second) continue;
      TkwPDFDocumentImageRef image;
      try {
        image = ImageObject(*opened.Repository, number);
      } catch (const std::exception&) {
        continue;
      }
      // pdfimages writes the samples as stored: only device spaces without a Decode array compare.
      if (!image || !image->ColorSpace() || image->StreamDictionary()->Contains("Decode") ||
          !image->ColorKeyMask().empty())
        continue;
      const std::string space = image->ColorSpace()->GetTypeName();
      if (space != "DeviceGray" && space != "DeviceRGB") continue;
      char name[32];
      std::snprintf(name, sizeof name, "img-%03d.png", std::atoi(num.c_str()));
      platform::Bitmap png;
      try {
        png = platform::Picture::LoadFile((tmp / name).string()).Pixels().ConvertTo(platform::PixelFormat::Argb32);
      } catch (const std::exception&) {
        continue;
      }
      const TkwImageSize size{image->Width(), image->Height()};
      if (png.Width() != size.Width || png.Height() != size.Height) continue;
      TkwPDFImageRowSourcePtr rows;
      ASSERT_NO_THROW(rows = TkwPDFImageDecoder::CreateColorSource(*image, size)) << entry.Path << " " << number;
      const int tolerance = enc == "jpeg" ? 2 : 0;
      std::vector<uint8_t> row(rows->RowBytes());
      int worst = 0, worstX = 0, worstY = 0;
      for (int y = 0; y < size.Height && rows->ReadRow(row.data()); ++y) {
        const uint8_t* theirs = png.ScanLine(y);  // blue, green, red, alpha
        for (int x = 0; x < size.Width; ++x)
          for (int c = 0; c < 3; ++c) {
            int d = std::abs(int(row[size_t(x) * size_t(rows->Channels()) + size_t(c)]) - int(theirs[x * 4 + 2 - c]));
            if (d > worst) worst = d, worstX = x, worstY = y;
          }
      }
      EXPECT_LE(worst, tolerance) << entry.Path << " object " << number << " (" << enc << ") at " << worstX << ","
                                  << worstY;
      ++compared;
      if (enc == "jpeg") ++comparedJpeg;
    }
  }
  std::filesystem::remove_all(tmp);
  std::printf("images compared with pdfimages: %d (%d JPEG)\n", compared, comparedJpeg);
  if (kwtest::CorpusFull()) {
    EXPECT_GE(compared, 19);
    EXPECT_GE(comparedJpeg, 5);
  } else {
    EXPECT_EQ(compared, 19);
    EXPECT_EQ(comparedJpeg, 5);
  }
}

TEST(CorpusImages, JpegImagesMatchTheirLosslessTwins) {
  // The file holds each picture twice per colour space, raw and as JPEG: gray
  // (objects 30 and 28), RGB (24 and 22) and CMYK (18 and 16, a JPEG with an
  // Adobe segment whose values are the ink as stored).
  const std::string dir = kwtest::CorpusDir();
  if (dir.empty()) GTEST_SKIP() << "corpus not present";
  TOpened opened = Open(dir + "/images/dct-gray-rgb-cmyk_9p.pdf", "");
  ASSERT_TRUE(opened.Ok);
  for (auto [raw, jpeg] : {std::pair{30, 28}, std::pair{24, 22}, std::pair{18, 16}}) {
    auto a = ImageObject(*opened.Repository, raw);
    auto b = ImageObject(*opened.Repository, jpeg);
    ASSERT_TRUE(a && b);
    const TkwImageSize size{a->Width(), a->Height()};
    std::string error;
    auto da = TkwPDFImageDecoder::Decode(*a, size, error);
    auto db = TkwPDFImageDecoder::Decode(*b, size, error);
    ASSERT_TRUE(da && db) << error;
    double total = 0;
    for (int y = 0; y < size.Height; ++y)
      for (int x = 0; x < size.Width * 4; ++x) total += std::abs(int(da->ScanLine(y)[x]) - int(db->ScanLine(y)[x]));
    const double mean = total / (double(size.Width) * size.Height * 4);
    // JPEG loses detail at the stripes' edges; an inverted or misread picture differs by 100 and more.
    EXPECT_LT(mean, 12.0) << "objects " << raw << " and " << jpeg;
    std::printf("objects %d and %d: mean difference %.2f\n", raw, jpeg, mean);
  }
}
