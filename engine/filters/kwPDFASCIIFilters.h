#pragma once
// ASCIIHexDecode and ASCII85Decode.
#include "engine/filters/kwPDFStreamFilter.h"

namespace kw {

class TkwPDFASCIIHexDecodeFilter : public TkwPDFCustomStreamFilter {
public:
  TkwPDFASCIIHexDecodeFilter() { FEODToken = ">"; }
  const char* GetName() const override { return "ASCIIHexDecode"; }
  const char* GetShortName() const override { return "AHx"; }

protected:
  TkwBytes DoDecode(const TkwBytes& AData) override;
};

class TkwPDFASCII85DecodeFilter : public TkwPDFCustomStreamFilter {
public:
  TkwPDFASCII85DecodeFilter() { FEODToken = "~>"; }
  const char* GetName() const override { return "ASCII85Decode"; }
  const char* GetShortName() const override { return "A85"; }

protected:
  TkwBytes DoDecode(const TkwBytes& AData) override;
};

}  // namespace kw
