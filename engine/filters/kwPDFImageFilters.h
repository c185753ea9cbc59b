#pragma once
// The image codecs of a filter chain: DCT, JPX and JBIG2. Their data is
// decoded by the image pipeline; here they hold their parameters and say how
// the data passes through a byte-level decode.
#include <optional>

#include "engine/filters/kwPDFStreamFilter.h"

namespace kw {

class TkwPDFDCTDecodeFilter : public TkwPDFCustomStreamFilter {
public:
  const char* GetName() const override { return "DCTDecode"; }
  const char* GetShortName() const override { return "DCT"; }
  bool IsImageFilter() const override { return true; }
  // "ColorTransform" 0 or 1; another integer aborts; missing stays unset.
  void ReadParameters(const TkwPDFDictionary* AParameters) override;
  void Write(TkwPDFDictionary& AParameters) const override;
  std::optional<int> ColorTransform() const { return FColorTransform; }

protected:
  // The JPEG data itself.
  TkwBytes DoDecode(const TkwBytes& AData) override { return AData; }

private:
  std::optional<int> FColorTransform;
};

class TkwPDFJPXDecodeFilter : public TkwPDFCustomStreamFilter {
public:
  const char* GetName() const override { return "JPXDecode"; }
  const char* GetShortName() const override { return "JPX"; }
  bool IsImageFilter() const override { return true; }

protected:
  // A JPEG 2000 image has no byte-level decoding: the result is empty.
  TkwBytes DoDecode(const TkwBytes&) override { throw EkwPDFAbortException(); }
};

// The bytes of a JBIG2 globals stream.
class TkwJBIG2GlobalSegments : public TkwPDFReferencedObject {
public:
  explicit TkwJBIG2GlobalSegments(TkwBytes AData) : FData(std::move(AData)) {}
  // A stream (its decoded data) or a string (its bytes); anything else aborts.
  static TkwPDFRef<TkwJBIG2GlobalSegments> Parse(TkwPDFBase* AValue);
  const TkwBytes& Data() const { return FData; }

private:
  TkwBytes FData;
};

class TkwPDFJBIG2DecodeFilter : public TkwPDFCustomStreamFilter {
public:
  const char* GetName() const override { return "JBIG2Decode"; }
  const char* GetShortName() const override { return "JBIG2Decode"; }
  bool IsImageFilter() const override { return true; }
  void ReadParameters(const TkwPDFDictionary* AParameters) override;
  void Write(TkwPDFDictionary& AParameters) const override;
  TkwJBIG2GlobalSegments* GlobalSegments() const { return FGlobalSegments.get(); }

protected:
  // The JBIG2 decoder is not part of the engine yet: the embedded stream
  // passes through unchanged, with its globals kept beside it.
  TkwBytes DoDecode(const TkwBytes& AData) override { return AData; }

private:
  TkwPDFRef<TkwJBIG2GlobalSegments> FGlobalSegments;
};

}  // namespace kw
