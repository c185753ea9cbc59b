#include "engine/filters/kwPDFFlateEncoder.h"

#include <zlib.h>

#include "engine/base/kwPDFExceptions.h"

namespace kw {

TkwBytes kwFlateEncode(const TkwBytes& AData) {
  if (AData.empty()) return {};
  uLongf size = compressBound(static_cast<uLong>(AData.size()));
  TkwBytes out(size);
  if (compress2(out.data(), &size, AData.data(), static_cast<uLong>(AData.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
    throw EkwPDFException("Flate encoding failed");
  out.resize(size);
  return out;
}

}  // namespace kw
