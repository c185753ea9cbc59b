#pragma once
// The PNG and TIFF predictors that Flate and LZW data may carry.
#include <cstdint>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

class TkwPDFDictionary;

struct TkwPDFPredictor {
  int32_t FPredictor = 1;
  int32_t FColors = 1;
  int32_t FBitsPerComponent = 8;
  int32_t FColumns = 1;

  // Each entry present in the parameters overrides its default.
  void Read(const TkwPDFDictionary* AParameters);
  void Write(TkwPDFDictionary& AParameters) const;
  // Colors 1..32, BitsPerComponent 1, 2, 4, 8 or 16, Columns at least 1 and
  // a row of at most ALimit bytes. Checked before anything is allocated;
  // invalid parameters leave the data unchanged.
  bool IsValid(size_t ALimit) const;
  size_t RowLength() const;
  size_t BytesPerPixel() const;
  // Predictor 2 (TIFF) or 10..15 (PNG, each row's own type byte decides);
  // anything else returns the data. A PNG row type above 4 raises
  // EkwPDFAbortException. The output never exceeds ALimit bytes.
  TkwBytes Apply(const TkwBytes& AData, size_t ALimit) const;
};

}  // namespace kw
