// Opens each PDF named on the command line and decodes every stream in it
// (decryption and every byte filter, image codecs left encoded), as
// `pagelark-cli object --decoded` does one stream at a time. Driven by
// bench/decode-streams.sh, which times qpdf on the same files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/model/kwPDFDocumentRepository.h"

namespace {

void DecodeAllStreams(benchmark::State& AState, const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  const kw::TkwBytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t decoded = 0;
  for (auto _ : AState) {
    kw::TkwPDFRef<kw::TkwPDFDocumentRepository> repository(new kw::TkwPDFDocumentRepository(file));
    repository->Open();
    decoded = 0;
    std::vector<int32_t> numbers = repository->References().Keys();
    std::sort(numbers.begin(), numbers.end());
    for (int32_t n : numbers) {
      kw::TkwPDFStream* stream = nullptr;
      try {
        stream = kw::kwAsStream(repository->GetObject(n));
        if (stream) decoded += stream->UncompressData(true, true).size();
      } catch (const std::exception&) {
      }
    }
    benchmark::DoNotOptimize(decoded);
  }
  AState.counters["decoded_bytes"] = double(decoded);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i)
    benchmark::RegisterBenchmark(argv[i], [path = std::string(argv[i])](benchmark::State& s) {
      DecodeAllStreams(s, path);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
