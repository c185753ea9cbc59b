// Decoded stream data against qpdf: for every stream whose filters qpdf
// decodes (everything but the image codecs), `pagelark-cli object FILE N
// --decoded` prints the same bytes as `qpdf --show-object=N
// --filtered-stream-data`. A fixed sample of files by default, every file
// with PAGELARK_CORPUS_FULL=1.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"
#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

using namespace kw;

namespace {

const std::set<std::string> kSample = {
    "images/filter-lzw.pdf",
    "images/filter-ascii85.pdf",
    "images/filters-lzw-runlength-flate-dct.pdf",
    "images/indexed-rgb.pdf",
    "forms/all-field-kinds_pdfminer.pdf",
    "xref/broken/damaged-stream-length.pdf",
    "encryption/rc4-40_R2_user-view_owner-master.pdf",
    "encryption/rc4-128_R3_libreoffice.pdf",
    "encryption/aes-128_R4_metadata-unencrypted.pdf",
    "encryption/nontrivial-crypt-filter.pdf",
    "encryption/aes-256_R5_pdfminer.pdf",
    "encryption/aes-256_R6_pdfbox.pdf",
    "encryption/encrypted-attachments-only_R6.pdf",
};

bool IsImageFilter(const std::string& AName) {
  static const std::set<std::string> names = {"DCTDecode", "DCT", "JPXDecode", "JBIG2Decode", "CCITTFaxDecode", "CCF"};
  return names.count(AName) != 0;
}

// Object numbers of the streams of a file whose filters are all byte
// filters, as our own reader lists them.
std::vector<int32_t> ByteStreams(const std::string& APath, const std::string& APassword) {
  std::ifstream in(APath, std::ios::binary);
  TkwBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TkwPDFRef<TkwPDFDocumentRepository> repository(new TkwPDFDocumentRepository(std::move(data)));
  std::vector<int32_t> out;
  try {
    const std::u16string password = TkwPDFUtils::FromUTF8(APassword);
    repository->Open(1, [&](std::u16string& AValue) {
      AValue = password;
      return !password.empty();
    });
  } catch (const std::exception&) {
    return out;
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
    // The reader keeps object and cross-reference streams to itself.
    const std::string type = stream->Dictionary()->GetName("Type");
    if (type == "ObjStm" || type == "XRef") continue;
    bool image = false;
    TkwPDFBase* filter = stream->Dictionary()->GetObject("Filter");
    if (auto* name = kwAsName(filter)) image = IsImageFilter(name->Value());
    if (auto* list = kwAsArray(filter))
      for (auto& e : list->Elements())
        if (auto* name = kwAsName(e.get())) image = image || IsImageFilter(name->Value());
    if (!image) out.push_back(n);
  }
  return out;
}

}  // namespace

TEST(CorpusFilters, DecodedStreamsMatchQpdf) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  if (!kwtest::HasProgram("qpdf")) GTEST_SKIP() << "qpdf not installed";
  const std::string dir = kwtest::CorpusDir();
  int compared = 0;
  size_t sampled = 0;
  for (const auto& entry : manifest) {
    if (!kwtest::CorpusFull() && !kSample.count(entry.Path)) continue;
    sampled += kSample.count(entry.Path);
    int comparedInFile = 0;
    // Two cross-reference sections that disagree on purpose: which object 7
    // is meant is the reader's choice, not a matter of decoding.
    if (entry.Path == "xref/broken/dual-startxref.pdf") continue;
    const std::string path = dir + "/" + entry.Path;
    const std::string password = kwtest::UserPassword(entry);
    for (int32_t n : ByteStreams(path, password)) {
      std::vector<std::string> peer = {"qpdf", "--decode-level=specialized", "--show-object=" + std::to_string(n),
                                       "--filtered-stream-data", path};
      if (!password.empty()) peer.insert(peer.begin() + 1, "--password=" + password);
      auto expected = kwtest::RunCommand(peer, 120);
      // qpdf exits with 3 when it warns (a repaired stream length, say) and still
      // prints what it decoded: that is compared too. 2 means it decoded nothing.
      if (expected.ExitCode != 0 && expected.ExitCode != 3) continue;
      std::vector<std::string> ours = {PAGELARK_CLI, "object", path, std::to_string(n), "--decoded"};
      if (!password.empty()) ours.insert(ours.end(), {"--password", password});
      auto actual = kwtest::RunCommand(ours, 120);
      ++compared;
      ++comparedInFile;
      EXPECT_EQ(actual.ExitCode, 0) << entry.Path << " object " << n << ": " << actual.Errors;
      EXPECT_TRUE(actual.Output == expected.Output)
          << entry.Path << " object " << n << ": " << actual.Output.size() << " bytes, qpdf "
          << expected.Output.size();
    }
    // A sample file is in the sample for its streams: one that compares none was skipped.
    if (kSample.count(entry.Path)) {
      EXPECT_GT(comparedInFile, 0) << entry.Path << ": no stream compared";
    }
  }
  if (!kwtest::CorpusFull()) {
    EXPECT_EQ(sampled, kSample.size());
  }
  EXPECT_GE(compared, static_cast<int>(sampled));
}
