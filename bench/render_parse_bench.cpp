// Content-stream parsing over the largest page streams of the corpus, and
// evaluation of a sampled and a calculator function.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/content/kwPDFCommand.h"
#include "engine/content/kwPDFFunction.h"

using namespace kw;

namespace {

std::string CorpusDir() {
  if (const char* dir = std::getenv("PAGELARK_CORPUS")) return dir;
  for (const char* candidate : {"../shared/corpus", "../../shared/corpus", "/work/shared/corpus"})
    if (std::filesystem::is_directory(candidate)) return candidate;
  return {};
}

// The largest content streams of the corpus (a page's streams joined).
const std::vector<TkwBytes>& LargestStreams() {
  static std::vector<TkwBytes> streams = [] {
    std::vector<TkwBytes> all;
    std::string dir = CorpusDir();
    if (dir.empty()) return all;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
      if (entry.path().extension() != ".pdf") continue;
      try {
        TkwPDFDocument document;
        document.LoadFromFile(entry.path().string());
        for (int i = 0; i < document.PageCount() && i < 50; ++i) {
          TkwBytes data = document.PageInfo(i)->Data()->CommandsData();
          if (data.size() > 100000) all.push_back(std::move(data));
        }
      } catch (...) {
      }
    }
    std::sort(all.begin(), all.end(), [](const TkwBytes& a, const TkwBytes& b) { return a.size() > b.size(); });
    if (all.size() > 8) all.resize(8);
    return all;
  }();
  return streams;
}

void BM_ParseLargestContentStreams(benchmark::State& state) {
  const auto& streams = LargestStreams();
  if (streams.empty()) {
    state.SkipWithError("corpus not found (set PAGELARK_CORPUS)");
    return;
  }
  int64_t bytes = 0;
  size_t commands = 0;
  for (auto _ : state) {
    for (const auto& data : streams) {
      TkwPDFCommandList list;
      list.Parse(nullptr, data, nullptr);
      commands += list.Count();
      bytes += static_cast<int64_t>(data.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["streams"] = static_cast<double>(streams.size());
  benchmark::DoNotOptimize(commands);
}
BENCHMARK(BM_ParseLargestContentStreams)->Unit(benchmark::kMillisecond);

TkwPDFFunctionRef MakeFunction(const std::string& ADictionary, const TkwBytes& AData) {
  TkwBytes text(ADictionary.begin(), ADictionary.end());
  TkwPDFStructureParser parser(nullptr, text);
  TkwPDFBaseRef object = parser.ReadObject();
  TkwPDFRef<TkwPDFStream> stream(new TkwPDFStream(AData, kwAsDictionary(object.get())));
  return TkwPDFCustomFunction::Parse(nullptr, stream.get());
}

void BM_SampledFunction(benchmark::State& state) {
  // Two inputs, three outputs, 16 × 16 grid of 8-bit samples.
  TkwBytes samples(16 * 16 * 3);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<uint8_t>(i * 7);
  TkwPDFFunctionRef f = MakeFunction(
      "<</FunctionType 0 /Domain [0 1 0 1] /Range [0 1 0 1 0 1] /Size [16 16] /BitsPerSample 8>>", samples);
  std::vector<double> out;
  double in[2] = {0, 0};
  int64_t n = 0;
  for (auto _ : state) {
    in[0] = (n % 997) / 997.0;
    in[1] = (n % 991) / 991.0;
    f->CreateTransformedComponents(in, out);
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_SampledFunction);

void BM_CalculatorFunction(benchmark::State& state) {
  const std::string program = "{ dup 0.5 gt { 1 exch sub } if dup dup mul exch sqrt 2 copy add 3 1 roll }";
  TkwPDFFunctionRef f = MakeFunction("<</FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 2 0 1]>>",
                                     TkwBytes(program.begin(), program.end()));
  std::vector<double> out;
  double in[1] = {0};
  int64_t n = 0;
  for (auto _ : state) {
    in[0] = (n % 997) / 997.0;
    f->CreateTransformedComponents(in, out);
    benchmark::DoNotOptimize(out.data());
    ++n;
  }
  state.SetItemsProcessed(n);
}
BENCHMARK(BM_CalculatorFunction);

}  // namespace

BENCHMARK_MAIN();
