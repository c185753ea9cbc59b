#pragma once
// Decoding fuzzed data through one named filter with parameters, under a
// smaller output limit than files get (a fuzzer needs quick runs; the bound
// itself is what is tested).
#include "engine/base/kwPDFObjects.h"
#include "engine/filters/kwPDFStreamFilter.h"
#include "kwFuzzSupport.h"

namespace kwfuzz {

constexpr size_t kFilterOutputLimit = size_t(1) << 24;

inline void DecodeThrough(const std::string& AFilter, kw::TkwPDFDictionary* AParms, const kw::TkwBytes& AData) {
  auto d = kw::kwMake<kw::TkwPDFDictionary>();
  d->AddName("Filter", AFilter);
  if (AParms) d->Add("DecodeParms", AParms);
  Tolerate([&] { kw::TkwPDFStreamFilter::DecodeStream(*d, AData, false, kFilterOutputLimit); });
}

}  // namespace kwfuzz
