#include <iostream>

#include "engine/security/kwPDFEncryptionInfo.h"
#include "tools/cli/kwCli.h"

namespace kw::cli {

int RunInfo(const TArgs& AArgs) {
  TkwPDFRef<TkwPDFDocumentRepository> repository = OpenRepository(AArgs);
  std::cout << "PDF version: " << TkwPDFUtils::ConvertToStr(repository->Version()) << "\n";
  int32_t pages = 0;
  if (auto* catalog = repository->GetDictionary(repository->RootNumber()))
    if (auto* tree = catalog->GetDictionary("Pages")) pages = std::max(0, tree->GetInteger("Count", 0));
  std::cout << "Pages: " << pages << "\n";
  if (TkwPDFEncryptionInfo* encryption = repository->Encryption())
    std::cout << "Encrypted: yes (" << encryption->Description() << ")\n";
  else
    std::cout << "Encrypted: no\n";
  std::cout << "Objects: " << repository->ObjectCount() << "\n";
  std::string keys;
  for (const std::string& key : repository->Trailer()->Keys()) keys += (keys.empty() ? "" : " ") + key;
  std::cout << "Trailer keys: " << keys << "\n";
  if (repository->IsRecovered()) std::cout << "Recovered: yes\n";
  return ecOK;
}

}  // namespace kw::cli
