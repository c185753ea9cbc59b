// Linked into every program that links pagelark_engine (it is an interface
// source of that target, see engine/CMakeLists.txt): before main, the higher
// areas register what the lower areas reach through hooks, so that a stream or
// a page made anywhere decodes and parses as it always did. Each registration
// only stores a function pointer in an atomic, which is safe during static
// initialization. The document repository and kwRegisterModelClasses make the
// same (idempotent) calls for programs that link the area libraries directly.
#include "engine/content/kwPDFCommandStreamParser.h"
#include "engine/filters/kwPDFStreamFilter.h"
#include "engine/render/kwPDFJBIG2Codec.h"

namespace kw {
namespace {

[[maybe_unused]] const bool kHooksRegistered = [] {
  kwRegisterStreamFilters();
  kwRegisterContentParser();
  kwRegisterJBIG2Codec();
  return true;
}();

}  // namespace
}  // namespace kw
