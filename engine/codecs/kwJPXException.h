#pragma once
// The JPEG 2000 decoder's one error: data it cannot read.
#include "engine/base/kwPDFExceptions.h"

namespace kw {

inline constexpr const char* skwJPXInvalidFormat = "Invalid format";

class EkwJPXException : public EkwPDFException {
public:
  EkwJPXException() : EkwPDFException(skwJPXInvalidFormat) {}
};

[[noreturn]] inline void kwJPXFail() { throw EkwJPXException(); }

}  // namespace kw
