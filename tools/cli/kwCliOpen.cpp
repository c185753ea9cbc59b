#include <fstream>
#include <iterator>

#include "engine/base/kwPDFUtils.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {

TkwPDFRef<TkwPDFDocumentRepository> OpenRepository(const TArgs& AArgs) {
  if (AArgs.Positional.empty()) throw TUsageError{"no input file"};
  const std::string& path = AArgs.Positional[0];
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EkwPDFException("Cannot open file: " + path);
  TkwBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TkwPDFRef<TkwPDFDocumentRepository> repository(new TkwPDFDocumentRepository(std::move(data)));
  bool offered = false;
  bool hasPassword = AArgs.Has("--password");
  std::u16string password = TkwPDFUtils::FromUTF8(AArgs.Get("--password"));
  repository->Open(1, [&](std::u16string& APassword) {
    if (!hasPassword || offered) return false;
    offered = true;
    APassword = password;
    return true;
  });
  return repository;
}

}  // namespace kw::cli
