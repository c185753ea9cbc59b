// Decodes one image XObject of a PDF: at its full size, at a reduced size
// (JPEG through DCT scaling, then the engine's scaler) and at full size
// followed by scaling to the reduced size, which is what the reduced path
// saves. Driven by bench/image-decode.sh, which times djpeg and pdfimages.
//   bench_image_decode FILE OBJECT TARGET_WIDTH [benchmark options]
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/render/kwPDFImageDecoder.h"
#include "engine/render/kwPDFImageScaler.h"

namespace {

using namespace kw;

struct TBitmapRows : TkwPDFImageRowSource {
  explicit TBitmapRows(const TkwPDFDecodedImage& AImage)
      : TkwPDFImageRowSource(AImage.Width, AImage.Height, 4), FImage(AImage) {}
  bool ReadRow(uint8_t* ARow) override {
    if (FRow >= FHeight) return false;
    std::copy_n(FImage.ScanLine(FRow++), RowBytes(), ARow);
    return true;
  }
  const TkwPDFDecodedImage& FImage;
  int FRow = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FILE OBJECT TARGET_WIDTH\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  TkwBytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TkwPDFRef<TkwPDFDocumentRepository> repository(new TkwPDFDocumentRepository(std::move(file)));
  repository->Open();
  auto* stream = kwAsStream(repository->GetObject(std::atoi(argv[2])));
  if (!stream) return 1;
  TkwPDFDocumentImageRef image(new TkwPDFDocumentImage(repository->Parent()));
  image->Read(stream->Dictionary());
  // The image's own size, within the decoded-bitmap ceiling.
  const TkwImageSize full = TkwPDFImageDecoder::DecodedSize(*image, {});
  const int targetWidth = std::atoi(argv[3]);
  const TkwImageSize reduced{targetWidth, std::max(1, int(int64_t(full.Height) * targetWidth / full.Width))};

  auto decode = [image](benchmark::State& AState, TkwImageSize ASize) {
    for (auto _ : AState) {
      std::string error;
      auto bitmap = TkwPDFImageDecoder::Decode(*image, ASize, error);
      if (!bitmap) AState.SkipWithError(error.c_str());
      benchmark::DoNotOptimize(bitmap);
    }
  };
  benchmark::RegisterBenchmark("full", [&](benchmark::State& s) { decode(s, full); })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("reduced", [&](benchmark::State& s) { decode(s, reduced); })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("full_then_scaled", [&](benchmark::State& s) {
    for (auto _ : s) {
      std::string error;
      auto bitmap = TkwPDFImageDecoder::Decode(*image, full, error);
      if (!bitmap) {
        s.SkipWithError(error.c_str());
        continue;
      }
      TkwPDFImageScaler scaler(std::make_unique<TBitmapRows>(*bitmap), reduced.Width, reduced.Height);
      std::vector<uint8_t> row(scaler.RowBytes());
      while (scaler.ReadRow(row.data())) benchmark::DoNotOptimize(row.data());
    }
  })->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
