#pragma once
// pagelark-cli: the command-line front end of the engine.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/kwPDFDocumentRepository.h"

namespace kw::cli {

enum TExitCode { ecOK = 0, ecError = 1, ecUsage = 2, ecPassword = 3 };

// Positional arguments and --options of one command line.
struct TArgs {
  std::vector<std::string> Positional;
  std::map<std::string, std::string> Options;  // "--flag" -> "" for flags without value
  bool Has(const std::string& AName) const { return Options.count(AName) != 0; }
  std::string Get(const std::string& AName, const std::string& ADefault = {}) const {
    auto it = Options.find(AName);
    return it == Options.end() ? ADefault : it->second;
  }
};

// A usage error: the message goes to stderr and the exit status is 2.
struct TUsageError {
  std::string Message;
};

// Reads the file and opens its structure; the password (when given) is
// offered once after the empty one.
TkwPDFRef<TkwPDFDocumentRepository> OpenRepository(const TArgs& AArgs);

int RunInfo(const TArgs& AArgs);
int RunObject(const TArgs& AArgs);

}  // namespace kw::cli
