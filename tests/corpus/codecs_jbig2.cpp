// Every JBIG2 image of the corpus (image XObjects and soft masks) decodes
// through the image pipeline's JBIG2Decode codec to the bitmap pdfimages
// writes for it (its PBM output), or where poppler's decoder reads a stream
// differently, to jbig2dec's reading of the same stream.
// The files known to hold JBIG2 images by default, every file with
// PAGELARK_CORPUS_FULL=1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/base/kwPDFObjects.h"
#include "engine/content/kwPDFColorSpace.h"
#include "engine/document/kwPDFModelRegistration.h"
#include "engine/filters/kwPDFImageFilters.h"
#include "engine/filters/kwPDFStreamFilter.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/render/kwPDFImageCodecs.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

const std::set<std::string> kJBIG2Files = {
    "images/jbig2-globals_pdfminer.pdf",
    "images/jbig2-globals_ocrmypdf.pdf",
    "images/jbig2-devicen-bad.pdf",
    "images/jbig2-symbol-huffman-no-globals.pdf",
    "images/jbig2-generic-no-globals_scan-2col.pdf",
    "images/jbig2-pdfbox.pdf",
    "realworld/scanned/cardinal-jbig2_4p.pdf",
    "realworld/scanned/vicksburg-ia-scan-ocr_6p.pdf",
    "realworld/scanned/jbig2-scan_8p.pdf",
};

// A PBM (P4) file: width, height and rows of 1 = black.
struct TPbm {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Rows;
  bool Black(int AX, int AY) const {
    return (Rows[size_t(AY) * size_t((Width + 7) / 8) + size_t(AX / 8)] >> (7 - AX % 8)) & 1;
  }
};

bool ReadPbm(const std::string& APath, TPbm& APbm) {
  std::ifstream in(APath, std::ios::binary);
  std::string magic;
  in >> magic >> APbm.Width >> APbm.Height;
  in.get();
  if (!in || magic != "P4") return false;
  APbm.Rows.assign(size_t((APbm.Width + 7) / 8) * size_t(APbm.Height), 0);
  in.read(reinterpret_cast<char*>(APbm.Rows.data()), std::streamsize(APbm.Rows.size()));
  return bool(in);
}

}  // namespace

TEST(CorpusJBIG2, EveryImageMatchesPdfimages) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  if (!kwtest::HasProgram("pdfimages")) GTEST_SKIP() << "pdfimages not installed";
  kwRegisterModelClasses();
  auto codec = TkwPDFImageCodecRegistry::Find("JBIG2Decode");
  ASSERT_TRUE(codec);
  const auto tmp = std::filesystem::temp_directory_path() / ("pagelark-jbig2-" + std::to_string(getpid()));
  int compared = 0, byJbig2dec = 0;
  for (const auto& entry : manifest) {
    if (!kwtest::CorpusFull() && !kJBIG2Files.count(entry.Path)) continue;
    if (!kwtest::UserPassword(entry).empty() || entry.Path.find("encryption/") == 0) continue;
    const std::string path = kwtest::CorpusDir() + "/" + entry.Path;
    const auto list = kwtest::RunCommand({"pdfimages", "-list", path}, 120);
    if (list.ExitCode != 0 || list.Output.find("jbig2") == std::string::npos) continue;
    std::filesystem::remove_all(tmp);
    std::filesystem::create_directories(tmp);
    ASSERT_EQ(kwtest::RunCommand({"pdfimages", path, (tmp / "img").string()}, 300).ExitCode, 0) << entry.Path;
    std::ifstream in(path, std::ios::binary);
    TkwPDFRef<TkwPDFDocumentRepository> repository(
        new TkwPDFDocumentRepository(TkwBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
    repository->Open(1, [](std::u16string&) { return false; });

    std::istringstream lines(list.Output);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream f(line);
      std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
      if (!(f >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >> object)) continue;
      if (enc != "jbig2") continue;
      SCOPED_TRACE(entry.Path + " image " + num);
      // A soft mask is listed under its parent image's number.
      TkwPDFStream* stream = kwAsStream(repository->GetObject(std::atoi(object.c_str())));
      ASSERT_TRUE(stream);
      if (type == "smask") stream = kwAsStream(stream->Dictionary()->GetObject("SMask"));
      ASSERT_TRUE(stream);
      TkwPDFDocumentImageRef image(new TkwPDFDocumentImage(repository->Parent()));
      image->Read(stream->Dictionary());
      TkwPDFStreamFilters filters = TkwPDFStreamFilters::Create(*stream->Dictionary());
      ASSERT_GT(filters.Count(), 0u);
      const TkwBytes data = filters.Decode(image->EncodedData(), true, kwPDFStreamOutputLimit);
      TkwPDFImageRowSourcePtr rows;
      ASSERT_NO_THROW(rows = codec->CreateSource(data, *filters.Items().back(), *image, 0, 0));
      char name[32];
      std::snprintf(name, sizeof name, "img-%03d.pbm", std::atoi(num.c_str()));
      TPbm theirs;
      ASSERT_TRUE(ReadPbm((tmp / name).string(), theirs));
      ASSERT_EQ(rows->Width(), theirs.Width);
      ASSERT_EQ(rows->Height(), theirs.Height);
      // pdfimages writes the gray value (after Decode) as PBM, dark = 1,
      // and the samples after Decode for masks and other colour spaces.
      const bool flipped = !image->DecodeRanges().empty() && image->DecodeRanges()[0].FMin > image->DecodeRanges()[0].FMax;
      const bool gray = !image->HasMask() && image->ColorSpace() && image->ColorSpace()->GetTypeName() == "DeviceGray";
      std::vector<uint8_t> ours(size_t(theirs.Width) * size_t(theirs.Height));  // 1 for JBIG2 black
      std::vector<uint8_t> row(rows->RowBytes());
      for (int y = 0; y < theirs.Height && rows->ReadRow(row.data()); ++y)
        for (int x = 0; x < theirs.Width; ++x) ours[size_t(y) * size_t(theirs.Width) + size_t(x)] = row[size_t(x)] == 0;
      auto differences = [&](const TPbm& AOracle, bool ABlackIsOne) {
        int n = 0;
        for (int y = 0; y < AOracle.Height; ++y)
          for (int x = 0; x < AOracle.Width; ++x)
            n += (ours[size_t(y) * size_t(AOracle.Width) + size_t(x)] != 0) != (AOracle.Black(x, y) == ABlackIsOne);
        return n;
      };
      // PDF sample 0 is JBIG2 black; pdfimages' PBM bit is 1 for a dark gray, or for a sample of 1.
      const bool pbmOneIsBlack = gray ? !flipped : flipped;
      int diff = differences(theirs, pbmOneIsBlack);
      if (diff != 0 && kwtest::HasProgram("jbig2dec")) {
        // Where poppler's decoder gives up on a stream, jbig2dec is the oracle.
        const std::string in = (tmp / "stream.jb2").string(), glob = (tmp / "globals.jb2").string(),
                          out = (tmp / "jbig2dec.pbm").string();
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        std::vector<std::string> args = {"jbig2dec", "-e", "-t", "pbm", "-o", out};
        auto* filter = dynamic_cast<TkwPDFJBIG2DecodeFilter*>(filters.Items().back().get());
        if (filter && filter->GlobalSegments()) {
          const TkwBytes& g = filter->GlobalSegments()->Data();
          std::ofstream(glob, std::ios::binary).write(reinterpret_cast<const char*>(g.data()), std::streamsize(g.size()));
          args.push_back(glob);
        }
        args.push_back(in);
        TPbm reference;
        if (kwtest::RunCommand(args).ExitCode == 0 && ReadPbm(out, reference) && reference.Width == theirs.Width &&
            reference.Height == theirs.Height) {
          diff = differences(reference, true);
          ++byJbig2dec;
        }
      }
      EXPECT_EQ(diff, 0);
      ++compared;
    }
  }
  std::filesystem::remove_all(tmp);
  std::printf("JBIG2 images compared: %d (%d of them with jbig2dec where pdfimages disagrees)\n", compared, byJbig2dec);
  if (!kwtest::CorpusFull()) {
    EXPECT_GE(compared, 20);
  }
}
