#include "engine/filters/kwPDFStreamFilter.h"

#include <functional>
#include <utility>

#include "engine/base/kwPDFObjects.h"
#include "engine/filters/kwPDFASCIIFilters.h"
#include "engine/filters/kwPDFCCITTFaxDecodeFilter.h"
#include "engine/filters/kwPDFFlateLZWDecodeFilter.h"
#include "engine/filters/kwPDFImageFilters.h"
#include "engine/filters/kwPDFRunLengthDecodeFilter.h"

namespace kw {

TkwBytes TkwPDFCustomStreamFilter::Decode(const TkwBytes& AData) {
  FDamage.clear();
  try {
    TkwBytes out = DoDecode(AData);
    if (out.size() > FOutputLimit) out.resize(FOutputLimit);
    return out;
  } catch (const EkwPDFAbortException&) {
    if (FDamage.empty()) FDamage = std::string(GetName()) + " data unreadable; nothing was decoded";
    return {};
  }
}

namespace {

// A filter whose parameters aborted: its result is empty.
class TkwPDFAbortedStreamFilter : public TkwPDFCustomStreamFilter {
public:
  explicit TkwPDFAbortedStreamFilter(TkwPDFStreamFilterRef AFilter) : FFilter(std::move(AFilter)) {}
  const char* GetName() const override { return FFilter->GetName(); }
  const char* GetShortName() const override { return FFilter->GetShortName(); }
  bool IsImageFilter() const override { return FFilter->IsImageFilter(); }

protected:
  TkwBytes DoDecode(const TkwBytes&) override { throw EkwPDFAbortException(); }

private:
  TkwPDFStreamFilterRef FFilter;
};

struct TRegistration {
  const char* Name;
  const char* ShortName;
  TkwPDFCustomStreamFilter* (*Make)();
};

template <class T>
TkwPDFCustomStreamFilter* MakeFilter() {
  return new T();
}

// In the order of registration; a short name equal to the full name is
// registered once.
const TRegistration kRegistry[] = {
    {"FlateDecode", "Fl", MakeFilter<TkwPDFFlateDecodeFilter>},
    {"LZWDecode", "LZW", MakeFilter<TkwPDFLZWDecodeFilter>},
    {"ASCIIHexDecode", "AHx", MakeFilter<TkwPDFASCIIHexDecodeFilter>},
    {"ASCII85Decode", "A85", MakeFilter<TkwPDFASCII85DecodeFilter>},
    {"RunLengthDecode", "RL", MakeFilter<TkwPDFRunLengthDecodeFilter>},
    {"CCITTFaxDecode", "CCF", MakeFilter<TkwPDFCCITTFaxDecodeFilter>},
    {"DCTDecode", "DCT", MakeFilter<TkwPDFDCTDecodeFilter>},
    {"JPXDecode", "JPX", MakeFilter<TkwPDFJPXDecodeFilter>},
    {"JBIG2Decode", "JBIG2Decode", MakeFilter<TkwPDFJBIG2DecodeFilter>},
};

// The name of a filter entry: a name object or a string.
bool FilterName(TkwPDFBase* AValue, std::string& AName) {
  if (auto* s = kwAsString(AValue)) {
    AName = s->Value();
    return true;
  }
  return false;
}

}  // namespace

TkwPDFStreamFilterRef TkwPDFStreamFilterFactory::Create(const std::string& AFilterName, TkwPDFBase* AParameters) {
  TkwPDFStreamFilterRef filter;
  for (const TRegistration& r : kRegistry)
    if (AFilterName == r.Name || AFilterName == r.ShortName) {
      filter = r.Make();
      break;
    }
  if (!filter) filter = kwMake<TkwPDFUnknownStreamFilter>();
  try {
    filter->ReadParameters(kwAsDictionary(AParameters));
  } catch (const EkwPDFAbortException&) {
    return kwMake<TkwPDFAbortedStreamFilter>(filter);
  }
  return filter;
}

TkwPDFStreamFilters TkwPDFStreamFilters::Create(const TkwPDFDictionary& AStreamDictionary) {
  TkwPDFStreamFilters chain;
  TkwPDFBase* filter = AStreamDictionary.GetObject("Filter");
  if (!filter) filter = AStreamDictionary.GetObject("F");
  TkwPDFBase* parms = AStreamDictionary.GetObject("DecodeParms");
  if (!parms) parms = AStreamDictionary.GetObject("DP");
  std::string name;
  if (FilterName(filter, name)) {
    chain.Add(TkwPDFStreamFilterFactory::Create(name, parms));
    return chain;
  }
  if (!kwAsArray(filter)) return chain;
  // Resolve references inside the arrays (the reading dictionary knows how);
  // the stream's own arrays stay as they are.
  const auto names = AStreamDictionary.PrepareArray(kwAsArray(filter));
  const auto parmsArray = AStreamDictionary.PrepareArray(kwAsArray(parms));
  const size_t n = parmsArray ? parmsArray->Count() : 0;
  for (size_t i = 0; i < names->Count(); ++i) {
    if (!FilterName(names->GetElement(i), name)) continue;
    // Filter i takes parameter element min(i, n - 1); a single dictionary
    // serves every filter of the list (writers put one there for a list of
    // one filter); an empty array gives none.
    TkwPDFBase* p = n > 0 ? parmsArray->GetElement(std::min(i, n - 1)) : kwAsDictionary(parms);
    chain.Add(TkwPDFStreamFilterFactory::Create(name, p));
  }
  return chain;
}

TkwBytes TkwPDFStreamFilters::Decode(const TkwBytes& AData, bool AStopAtImageFilters, size_t AOutputLimit,
                                     std::vector<std::string>* ADamage) const {
  TkwBytes data = AData;
  for (const auto& filter : FItems) {
    if (AStopAtImageFilters && filter->IsImageFilter()) break;
    filter->SetOutputLimit(AOutputLimit);
    data = filter->Decode(data);
    if (ADamage && !filter->Damage().empty()) ADamage->push_back(filter->Damage());
  }
  return data;
}

TkwBytes TkwPDFStreamFilter::DecodeStream(const TkwPDFDictionary& AStreamDictionary, const TkwBytes& AData,
                                          bool AStopAtImageFilters, size_t AOutputLimit,
                                          std::vector<std::string>* ADamage) {
  return TkwPDFStreamFilters::Create(AStreamDictionary).Decode(AData, AStopAtImageFilters, AOutputLimit, ADamage);
}

TkwBytes TkwPDFStreamFilter::FlateDecode(const TkwBytes& AData, size_t ALimit) {
  return TkwPDFFlateDecodeFilter::Inflate(AData, ALimit);
}

TkwBytes TkwPDFStreamFilter::Unpredict(const TkwBytes& AData, int APredictor, int AColors, int ABitsPerComponent,
                                       int AColumns) {
  TkwPDFPredictor p{APredictor, AColors, ABitsPerComponent, AColumns};
  try {
    return p.Apply(AData, kwPDFStreamOutputLimit);
  } catch (const EkwPDFAbortException&) {
    return {};
  }
}

void kwRegisterStreamFilters() {
  TkwPDFStream::SetDecoder([](const TkwPDFDictionary& ADictionary, const TkwBytes& AData, bool AStopAtImageFilters,
                              std::vector<std::string>* ADamage) {
    return TkwPDFStreamFilter::DecodeStream(ADictionary, AData, AStopAtImageFilters, kwPDFStreamOutputLimit,
                                            ADamage);
  });
}

}  // namespace kw
