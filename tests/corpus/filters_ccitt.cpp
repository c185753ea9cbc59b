// CCITT fax streams of the corpus decoded by the engine against mutool's
// decoding of the same streams (mutool decodes fax data to bytes; qpdf does
// not). Rows are compared without the padding bits after the last column.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "engine/model/kwPDFDocumentRepository.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

TEST(CorpusFilters, CCITTMatchesMutool) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  if (!kwtest::HasProgram("mutool")) GTEST_SKIP() << "mutool not installed";
  const std::string dir = kwtest::CorpusDir();
  int compared = 0;
  for (const auto& entry : manifest) {
    if (entry.Path.rfind("images/", 0) != 0 && !kwtest::CorpusFull()) continue;
    const std::string path = dir + "/" + entry.Path;
    std::ifstream in(path, std::ios::binary);
    TkwBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TkwPDFRef<TkwPDFDocumentRepository> repository(new TkwPDFDocumentRepository(std::move(data)));
    try {
      repository->Open();
    } catch (const std::exception&) {
      continue;
    }
    std::vector<int32_t> numbers = repository->References().Keys();
    std::sort(numbers.begin(), numbers.end());
    for (int32_t n : numbers) {
      TkwPDFStream* stream = nullptr;
      try {
        stream = kwAsStream(repository->GetObject(n));
      } catch (const std::exception&) {
        continue;
      }
      if (!stream) continue;
      TkwPDFDictionary* dict = stream->Dictionary();
      auto* filter = kwAsName(dict->GetObject("Filter"));
      if (auto* list = kwAsArray(dict->GetObject("Filter")); list && list->Count() == 1)
        filter = kwAsName(list->GetElement(0));
      if (!filter || (filter->Value() != "CCITTFaxDecode" && filter->Value() != "CCF")) continue;
      auto peer = kwtest::RunCommand({"mutool", "show", "-b", path, std::to_string(n)}, 120);
      if (peer.ExitCode != 0) continue;
      const TkwBytes ours = stream->UncompressData();
      // The width from the parameters (default 1728).
      int32_t columns = 1728;
      TkwPDFBase* parms = dict->GetObject("DecodeParms");
      if (auto* list = kwAsArray(parms); list && list->Count() > 0) parms = list->GetElement(0);
      if (auto* p = kwAsDictionary(parms)) columns = p->GetInteger("Columns", 1728);
      const size_t rowBytes = (size_t(columns) + 7) / 8;
      ++compared;
      ASSERT_EQ(ours.size(), peer.Output.size()) << entry.Path << " object " << n;
      const uint8_t lastMask = uint8_t(0xFF00 >> (columns % 8 == 0 ? 8 : columns % 8));
      size_t differing = 0;
      for (size_t i = 0; i < ours.size(); ++i) {
        const uint8_t mask = (i % rowBytes == rowBytes - 1) ? lastMask : 0xFF;
        if ((ours[i] ^ uint8_t(peer.Output[i])) & mask) ++differing;
      }
      EXPECT_EQ(differing, 0u) << entry.Path << " object " << n;
    }
  }
  EXPECT_GT(compared, 0);
}
