#pragma once
// CCITTFaxDecode: ITU-T T.4 (one-dimensional Modified Huffman and
// two-dimensional Modified READ) and T.6 (Modified Modified READ).
#include "engine/filters/kwPDFStreamFilter.h"

namespace kw {

// A run that ends before it starts or beyond the row, or a code that is no
// code. The filter retries once with the other byte alignment.
class EkwPDFCCITTFaxDecodeException : public EkwPDFException {
public:
  EkwPDFCCITTFaxDecodeException() : EkwPDFException("CCITT fax data is corrupt") {}
};

enum class TkwPDFCCITTFaxEncodingScheme { fesTwoDimensional, fesOneDimensional, fesMixed };

class TkwPDFCCITTFaxDecodeFilter : public TkwPDFCustomStreamFilter {
public:
  const char* GetName() const override { return "CCITTFaxDecode"; }
  const char* GetShortName() const override { return "CCF"; }
  bool IsImageFilter() const override { return true; }
  void ReadParameters(const TkwPDFDictionary* AParameters) override;
  void Write(TkwPDFDictionary& AParameters) const override;

  TkwPDFCCITTFaxEncodingScheme EncodingScheme() const { return FEncodingScheme; }
  int32_t TwoDimensionalLineCount() const { return FTwoDimensionalLineCount; }
  int32_t Columns() const { return FColumns; }
  int32_t Rows() const { return FRows; }

  int32_t FK = 0;
  bool FEndOfLine = false;
  bool FEncodedByteAlign = false;
  int32_t FColumns = 1728;
  int32_t FRows = 0;
  bool FEndOfBlock = true;
  bool FBlackIs1 = false;
  int32_t FDamagedRowsBeforeError = 0;

protected:
  // Rows of ceil(Columns / 8) bytes, most significant bit first, 1 for white
  // (inverted with BlackIs1). Rows 0 decodes until the data ends.
  TkwBytes DoDecode(const TkwBytes& AData) override;

private:
  TkwBytes DecodePass(const TkwBytes& AData, bool AByteAlign, bool& AFailed) const;
  TkwPDFCCITTFaxEncodingScheme FEncodingScheme = TkwPDFCCITTFaxEncodingScheme::fesOneDimensional;
  int32_t FTwoDimensionalLineCount = 0;
};

}  // namespace kw
