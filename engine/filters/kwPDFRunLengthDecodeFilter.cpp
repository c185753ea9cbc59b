#include "engine/filters/kwPDFRunLengthDecodeFilter.h"

#include <algorithm>

namespace kw {

// A length byte L: 128 ends the data, below 128 copies L + 1 bytes, above
// repeats the next byte 257 - L times. A run cut off by the end of the input
// yields what it has.
TkwBytes TkwPDFRunLengthDecodeFilter::DoDecode(const TkwBytes& AData) {
  TkwBytes out;
  out.reserve(std::min(AData.size() * 2, FOutputLimit));
  size_t i = 0;
  while (i < AData.size() && out.size() < FOutputLimit) {
    const unsigned length = AData[i++];
    if (length == 128) break;
    if (length < 128) {
      const size_t n = std::min<size_t>({length + 1, AData.size() - i, FOutputLimit - out.size()});
      out.insert(out.end(), AData.begin() + static_cast<std::ptrdiff_t>(i),
                 AData.begin() + static_cast<std::ptrdiff_t>(i + n));
      i += length + 1;
    } else {
      if (i >= AData.size()) break;
      const size_t n = std::min<size_t>(257 - length, FOutputLimit - out.size());
      out.insert(out.end(), n, AData[i++]);
    }
  }
  return out;
}

}  // namespace kw
