#pragma once
// The filter chain of a stream: its "Filter" names with their "DecodeParms",
// applied in order.
#include <cstdint>
#include <string>

#include "engine/base/kwPDFBase.h"

namespace kw {

class TkwPDFDictionary;

class TkwPDFStreamFilter {
public:
  // Decodes data through every filter named by the stream dictionary. With
  // AStopAtImageFilters the chain stops before the first image codec
  // (DCTDecode, JPXDecode, JBIG2Decode, CCITTFaxDecode) and returns its input.
  static TkwBytes DecodeStream(const TkwPDFDictionary& AStreamDictionary, const TkwBytes& AData,
                               bool AStopAtImageFilters = false);
  // zlib inflate; on corrupt data the bytes decoded before the error.
  static TkwBytes FlateDecode(const TkwBytes& AData, size_t ALimit);
  // Undoes a PNG (>= 10) or TIFF (2) predictor; other values return the data.
  static TkwBytes Unpredict(const TkwBytes& AData, int APredictor, int AColors, int ABitsPerComponent,
                            int AColumns);
  // Decoded output of one stream may not exceed this many bytes.
  static size_t OutputLimit();
};

}  // namespace kw
