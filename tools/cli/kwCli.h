#pragma once
// pagelark-cli: the command-line front end of the engine.
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/document/kwPDFDocument.h"

namespace kw::cli {

// 4: the document is protected by a security method other than the standard
// password handler (e.g. public-key), so no password can open it.
enum TExitCode { ecOK = 0, ecError = 1, ecUsage = 2, ecPassword = 3, ecUnsupportedSecurity = 4 };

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

// A command's document is not freed: the process ends right after the
// command (main flushes the output and exits without running destructors),
// and freeing every object of a large document costs more than reading it.
struct TKeptUntilExit {
  void operator()(TkwPDFDocument* ADocument) const;
};
using TDocumentPtr = std::unique_ptr<TkwPDFDocument, TKeptUntilExit>;

// Loads the document named by the first argument; the password (when
// given) is offered once after the empty one.
TDocumentPtr OpenDocument(const TArgs& AArgs);
// The zero-based page indexes of --pages (all pages without it).
std::vector<int> SelectedPages(const TArgs& AArgs, int APageCount);
// The same for a command that reads only those pages: with --pages they are
// found through the page tree's counts where these are sound, without
// walking every page; APageCount gets the document's page count (the walked
// one whenever the tree had to be walked after all).
std::vector<int> FindSelectedPages(const TArgs& AArgs, TkwPDFDocument& ADocument, int& APageCount);
// One "Warning: ..." line for each of the document's warnings.
void PrintWarnings(std::ostream& AOut, const TkwPDFDocument& ADocument);

// info --outline: the bookmark tree, two spaces per level, the title, a tab
// and the 1-based page ("-" when none). info --links: each link of the
// selected pages with its rectangle and target.
void PrintOutline(TkwPDFDocument& ADocument);
void PrintLinks(TkwPDFDocument& ADocument, const std::vector<int>& APages);

int RunInfo(const TArgs& AArgs);
int RunObject(const TArgs& AArgs);
int RunRender(const TArgs& AArgs);
int RunExport(const TArgs& AArgs);
int RunText(const TArgs& AArgs);
int RunSearch(const TArgs& AArgs);
int RunSave(const TArgs& AArgs);
// A comma-separated list of permission names ("all", "none").
TkwPDFDocumentPermissions ParsePermissions(const std::string& AList);

}  // namespace kw::cli
