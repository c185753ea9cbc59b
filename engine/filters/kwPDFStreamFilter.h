#pragma once
// The filter chain of a stream: its "Filter" names with their "DecodeParms",
// applied in order, and the base of every filter.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/base/kwPDFExceptions.h"

namespace kw {

class TkwPDFBase;
class TkwPDFDictionary;

// A stream may decode to at most this many bytes; a filter stops producing
// output there, so a small stream cannot expand into unbounded memory. 1 GiB
// covers real pages (a 10000 x 10000 RGB image is 300 MB).
inline constexpr size_t kwPDFStreamOutputLimit = size_t(1) << 30;

// One filter of a chain. Decode returns empty data when the filter aborts.
class TkwPDFCustomStreamFilter : public TkwPDFReferencedObject {
public:
  TkwBytes Decode(const TkwBytes& AData);
  // The end-of-data keyword of the encoding (">" or "~>"), empty for none.
  const std::string& EODToken() const { return FEODToken; }
  virtual const char* GetName() const = 0;
  virtual const char* GetShortName() const = 0;
  // Reads the decode parameters; a missing dictionary keeps the defaults.
  virtual void ReadParameters(const TkwPDFDictionary* /*AParameters*/) {}
  // Writes the parameters that differ from their defaults.
  virtual void Write(TkwPDFDictionary& /*AParameters*/) const {}
  // DCT, JPX, JBIG2 and CCITT: the image decoders take their data.
  virtual bool IsImageFilter() const { return false; }
  size_t OutputLimit() const { return FOutputLimit; }
  void SetOutputLimit(size_t ALimit) { FOutputLimit = ALimit; }
  // What the last Decode found damaged (empty when the data was sound): the
  // output then holds what was decoded before the damage.
  const std::string& Damage() const { return FDamage; }

protected:
  virtual TkwBytes DoDecode(const TkwBytes& AData) = 0;
  std::string FEODToken;
  std::string FDamage;
  size_t FOutputLimit = kwPDFStreamOutputLimit;
};

using TkwPDFStreamFilterRef = TkwPDFRef<TkwPDFCustomStreamFilter>;

// A name that no filter answers to: the data passes through.
class TkwPDFUnknownStreamFilter : public TkwPDFCustomStreamFilter {
public:
  const char* GetName() const override { return ""; }
  const char* GetShortName() const override { return "_"; }

protected:
  TkwBytes DoDecode(const TkwBytes& AData) override { return AData; }
};

// Filter names (full and abbreviated) to filter classes.
class TkwPDFStreamFilterFactory {
public:
  // A new filter for the name (TkwPDFUnknownStreamFilter when unknown) with
  // its parameters read; AParameters is used only when it is a dictionary.
  static TkwPDFStreamFilterRef Create(const std::string& AFilterName, TkwPDFBase* AParameters);
};

// The chain of a stream dictionary, owning its filters.
class TkwPDFStreamFilters {
public:
  // Builds the chain from "Filter" and "DecodeParms" (or "F" and "DP" of an
  // inline image). References are resolved through the dictionary.
  static TkwPDFStreamFilters Create(const TkwPDFDictionary& AStreamDictionary);
  const std::vector<TkwPDFStreamFilterRef>& Items() const { return FItems; }
  size_t Count() const { return FItems.size(); }
  void Add(TkwPDFStreamFilterRef AFilter) { FItems.push_back(std::move(AFilter)); }
  // Every filter in order; with AStopAtImageFilters the chain stops before
  // the first image filter and returns that filter's input.
  // ADamage, when given, receives one line per filter whose data was damaged.
  TkwBytes Decode(const TkwBytes& AData, bool AStopAtImageFilters, size_t AOutputLimit,
                  std::vector<std::string>* ADamage = nullptr) const;

private:
  std::vector<TkwPDFStreamFilterRef> FItems;
};

class TkwPDFStreamFilter {
public:
  // Decodes data through every filter named by the stream dictionary. With
  // AStopAtImageFilters the chain stops before the first image codec
  // (DCTDecode, JPXDecode, JBIG2Decode, CCITTFaxDecode) and returns its input.
  // No filter of the chain produces more than AOutputLimit bytes.
  static TkwBytes DecodeStream(const TkwPDFDictionary& AStreamDictionary, const TkwBytes& AData,
                               bool AStopAtImageFilters = false, size_t AOutputLimit = kwPDFStreamOutputLimit,
                               std::vector<std::string>* ADamage = nullptr);
  // zlib inflate; on corrupt data the bytes decoded before the error.
  static TkwBytes FlateDecode(const TkwBytes& AData, size_t ALimit = kwPDFStreamOutputLimit);
  // Undoes a PNG (10 to 15) or TIFF (2) predictor; other values return the data.
  static TkwBytes Unpredict(const TkwBytes& AData, int APredictor, int AColors, int ABitsPerComponent,
                            int AColumns);
  static size_t OutputLimit() { return kwPDFStreamOutputLimit; }
};

// Lets TkwPDFStream::UncompressData (engine/base) run the filter chain above.
// Idempotent; the document repository calls it before it reads a file.
void kwRegisterStreamFilters();

}  // namespace kw
