#include "engine/filters/kwPDFImageFilters.h"

#include "engine/base/kwPDFObjects.h"

namespace kw {

void TkwPDFDCTDecodeFilter::ReadParameters(const TkwPDFDictionary* AParameters) {
  if (!AParameters || !AParameters->Contains("ColorTransform")) return;
  const int32_t value = AParameters->GetInteger("ColorTransform", kwInvalidValue);
  if (value == kwInvalidValue) return;
  if (value != 0 && value != 1) throw EkwPDFAbortException();
  FColorTransform = value;
}

void TkwPDFDCTDecodeFilter::Write(TkwPDFDictionary& AParameters) const {
  if (FColorTransform && *FColorTransform == 1) AParameters.AddInteger("ColorTransform", 1);
}

TkwPDFRef<TkwJBIG2GlobalSegments> TkwJBIG2GlobalSegments::Parse(TkwPDFBase* AValue) {
  if (auto* stream = kwAsStream(AValue)) return kwMake<TkwJBIG2GlobalSegments>(stream->UncompressData());
  if (AValue && AValue->ObjectType() == TkwPDFBaseType::otString) {
    if (auto* s = kwAsString(AValue)) return kwMake<TkwJBIG2GlobalSegments>(s->Bytes());
    if (auto* b = dynamic_cast<TkwPDFCustomBytes*>(AValue)) return kwMake<TkwJBIG2GlobalSegments>(b->Data());
  }
  throw EkwPDFAbortException();
}

void TkwPDFJBIG2DecodeFilter::ReadParameters(const TkwPDFDictionary* AParameters) {
  if (!AParameters) return;
  if (TkwPDFBase* globals = AParameters->GetObject("JBIG2Globals"))
    FGlobalSegments = TkwJBIG2GlobalSegments::Parse(globals);
}

void TkwPDFJBIG2DecodeFilter::Write(TkwPDFDictionary& AParameters) const {
  if (FGlobalSegments) AParameters.AddReference("JBIG2Globals", FGlobalSegments->Data());
}

}  // namespace kw
