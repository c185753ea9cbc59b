// Registers every font of every page of each PDF named on the command line
// with a fresh font data storage per iteration: the program facade (repair
// or conversion), the registration with the platform or the substitute
// chosen, and the platform font. Driven by bench/register-fonts.sh, which
// sets the cost per font beside rendering a page with mutool.
#include <benchmark/benchmark.h>

#include <set>
#include <string>
#include <vector>

#include "engine/fonts/kwPDFFontDataStorage.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/model/kwPDFResources.h"

namespace {

void RegisterAllFonts(benchmark::State& AState, const std::string& APath) {
  kw::TkwPDFDocument document;
  document.LoadFromFile(APath);
  std::vector<kw::TkwPDFCustomFont*> fonts;
  std::set<kw::TkwPDFCustomFont*> seen;
  for (int i = 0; i < document.PageCount(); ++i)
    if (kw::TkwPDFResources* resources = document.PageInfo(i)->Resources())
      resources->Fonts().Enum([&](const std::string&, kw::TkwPDFObject* AObject) {
        if (auto* font = dynamic_cast<kw::TkwPDFCustomFont*>(AObject); font && seen.insert(font).second)
          fonts.push_back(font);
      });
  size_t registered = 0;
  for (auto _ : AState) {
    kw::TkwPDFFontDataStorage storage;
    registered = 0;
    for (kw::TkwPDFCustomFont* font : fonts) registered += storage.Add(font).Registrator != nullptr;
    benchmark::DoNotOptimize(registered);
  }
  AState.counters["fonts"] = double(fonts.size());
  AState.counters["registered"] = double(registered);
  AState.counters["per_font_ms"] = benchmark::Counter(double(fonts.size()) * 1000.0,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  for (int i = 1; i < argc; ++i)
    benchmark::RegisterBenchmark(argv[i], [path = std::string(argv[i])](benchmark::State& s) {
      RegisterAllFonts(s, path);
    })->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
