#pragma once
// The Flate encoder: zlib data at the default compression level.
#include "engine/base/kwPDFMemoryStream.h"

namespace kw {

TkwBytes kwFlateEncode(const TkwBytes& AData);

}  // namespace kw
