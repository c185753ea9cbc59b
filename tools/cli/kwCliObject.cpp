#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>

#include "engine/base/kwPDFUtils.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {
namespace {

// The object store of a file whose document cannot be built (no catalog, an
// unreadable page tree): its objects are still there to be read one by one.
TkwPDFRef<TkwPDFDocumentRepository> OpenObjectsOnly(const TArgs& AArgs) {
  const std::string& path = AArgs.Positional[0];
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EkwPDFFileException("Cannot open file: " + path);
  TkwBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TkwPDFRef<TkwPDFDocumentRepository> repository(new TkwPDFDocumentRepository(std::move(data)));
  bool offered = false;
  const bool hasPassword = AArgs.Has("--password");
  const std::u16string password = TkwPDFUtils::FromUTF8(AArgs.Get("--password"));
  repository->OpenObjects(1, [&](std::u16string& APassword) {
    if (!hasPassword || offered) return false;
    offered = true;
    APassword = password;
    return true;
  });
  return repository;
}

}  // namespace

int RunObject(const TArgs& AArgs) {
  if (AArgs.Positional.size() < 2) throw TUsageError{"object needs FILE and NUM"};
  char* end = nullptr;
  long number = std::strtol(AArgs.Positional[1].c_str(), &end, 10);
  if (*end != 0 || number < 0 || number > INT32_MAX) throw TUsageError{"NUM must be an object number"};
  TDocumentPtr document;
  TkwPDFRef<TkwPDFDocumentRepository> store;
  try {
    document = OpenDocument(AArgs);
  } catch (const EkwPDFEncryptionException&) {
    throw;
  } catch (const EkwPDFException&) {
    store = OpenObjectsOnly(AArgs);
  }
  TkwPDFDocumentRepository& repository = document ? document->Repository() : *store;
  TkwPDFBase* object = repository.GetObject(static_cast<int32_t>(number));
  // An object stream is kept decoded into its elements; show the stream.
  if (auto* objects = dynamic_cast<TkwPDFReaderObjectStream*>(object)) object = objects->Stream();
  TkwPDFBaseRef found;
  if (!object) {
    // Not listed in the cross-reference data (a cross-reference stream, for
    // one): look for its header in the file.
    int64_t offset;
    if (repository.Parser().TryFindObjectOffset(static_cast<int32_t>(number), 0, offset)) {
      try {
        found = repository.Parser().ReadObject(offset);
      } catch (const EkwPDFAbortException&) {
      }
      object = found.get();
    }
  }
  if (!object) throw EkwPDFException("Object " + std::to_string(number) + " not found");
  auto* stream = kwAsStream(object);
  if (AArgs.Has("--raw") || AArgs.Has("--decoded")) {
    if (!stream) throw EkwPDFException("Object " + std::to_string(number) + " is not a stream");
    // Cross-reference streams are never encrypted.
    bool decrypt = stream->Dictionary()->GetName("Type") != "XRef";
    TkwBytes data = AArgs.Has("--raw") ? stream->Data() : stream->UncompressData(decrypt, true);
    std::cout.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return ecOK;
  }
  std::cout << number << " " << std::max(0, object->Generation()) << " obj\n";
  std::cout << kwPDFToString(stream ? stream->Dictionary() : object);
  if (stream) std::cout << "\nstream (" << stream->Data().size() << " bytes)";
  std::cout << "\nendobj\n";
  return ecOK;
}

}  // namespace kw::cli
