#include <cstdlib>
#include <iostream>

#include "tools/cli/kwCli.h"

namespace kw::cli {

int RunObject(const TArgs& AArgs) {
  if (AArgs.Positional.size() < 2) throw TUsageError{"object needs FILE and NUM"};
  char* end = nullptr;
  long number = std::strtol(AArgs.Positional[1].c_str(), &end, 10);
  if (*end != 0 || number < 0 || number > INT32_MAX) throw TUsageError{"NUM must be an object number"};
  std::unique_ptr<TkwPDFDocument> document = OpenDocument(AArgs);
  TkwPDFBase* object = document->Repository().GetObject(static_cast<int32_t>(number));
  if (!object) throw EkwPDFException("Object " + std::to_string(number) + " not found");
  auto* stream = kwAsStream(object);
  if (AArgs.Has("--raw") || AArgs.Has("--decoded")) {
    if (!stream) throw EkwPDFException("Object " + std::to_string(number) + " is not a stream");
    TkwBytes data = AArgs.Has("--raw") ? stream->Data() : stream->UncompressData(true, true);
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
