#include "engine/filters/kwPDFASCIIFilters.h"

#include <algorithm>

#include "engine/base/kwPDFUtils.h"

namespace kw {
namespace {

int HexValue(int C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  return -1;
}

}  // namespace

// Pairs of hexadecimal digits; whitespace skipped; ">" or any other byte ends
// the data, a pending digit counting as followed by 0.
TkwBytes TkwPDFASCIIHexDecodeFilter::DoDecode(const TkwBytes& AData) {
  TkwBytes out;
  out.reserve(AData.size() / 2);
  int pending = -1;
  for (uint8_t c : AData) {
    if (TkwPDFUtils::IsWhiteSpace(c)) continue;
    const int v = HexValue(c);
    if (v < 0) break;
    if (pending < 0) {
      pending = v;
    } else {
      out.push_back(uint8_t(pending << 4 | v));
      pending = -1;
    }
  }
  if (pending >= 0) out.push_back(uint8_t(pending << 4));
  return out;
}

// Groups of five characters from "!" to "u" give four bytes, "z" four zeros;
// "~>" ends the data. A partial group of n characters gives n - 1 bytes (one
// byte for a single character).
TkwBytes TkwPDFASCII85DecodeFilter::DoDecode(const TkwBytes& AData) {
  TkwBytes out;
  out.reserve(AData.size() * 4 / 5 + 4);
  uint64_t value = 0;
  int count = 0;
  auto flush = [&](int ABytes) {
    const uint32_t v = static_cast<uint32_t>(std::min<uint64_t>(value, 0xFFFFFFFFu));
    for (int i = 0; i < ABytes; ++i) out.push_back(uint8_t(v >> (24 - 8 * i)));
  };
  size_t i = 0;
  for (; i < AData.size(); ++i) {
    const uint8_t c = AData[i];
    if (TkwPDFUtils::IsWhiteSpace(c)) continue;
    if (c == '~') {
      // Only ">" may follow; whitespace in between is an error.
      size_t j = i + 1;
      while (j < AData.size() && AData[j] != '>') {
        if (TkwPDFUtils::IsWhiteSpace(AData[j])) throw EkwPDFAbortException();
        ++j;
      }
      break;
    }
    if (c == 'z') {
      if (count == 0) out.insert(out.end(), 4, 0);
      continue;
    }
    if (c < '!' || c > 'u') continue;
    value = value * 85 + (c - '!');
    if (++count == 5) {
      flush(4);
      value = 0;
      count = 0;
    }
    if (out.size() > FOutputLimit) break;
  }
  if (count > 0) {
    for (int k = count; k < 5; ++k) value = value * 85 + ('u' - '!');
    flush(count == 1 ? 1 : count - 1);
  }
  if (out.size() > FOutputLimit) out.resize(FOutputLimit);
  return out;
}

}  // namespace kw
