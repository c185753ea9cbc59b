#pragma once
// RunLengthDecode.
#include "engine/filters/kwPDFStreamFilter.h"

namespace kw {

class TkwPDFRunLengthDecodeFilter : public TkwPDFCustomStreamFilter {
public:
  const char* GetName() const override { return "RunLengthDecode"; }
  const char* GetShortName() const override { return "RL"; }

protected:
  TkwBytes DoDecode(const TkwBytes& AData) override;
};

}  // namespace kw
