#include "engine/content/kwPDFSampledFunction.h"

#include <cmath>

#include "engine/base/kwPDFUtils.h"

namespace kw {

using U = TkwPDFUtils;

// ---- converters ------------------------------------------------------------

std::unique_ptr<TkwPDFSampledDataCustomConverter> TkwPDFSampledDataCustomConverter::Create(int ABits,
                                                                                           size_t ACount) {
  switch (ABits) {
    case 8: return std::make_unique<TkwPDFSampledDataSingleByteConverter>(ABits, ACount);
    case 1: case 2: case 4: return std::make_unique<TkwPDFSampledDataLowBitsCountConverter>(ABits, ACount);
    case 16: case 24: case 32: return std::make_unique<TkwPDFSampledDataHighBitsCountConverter>(ABits, ACount);
    default: return nullptr;
  }
}

std::vector<uint32_t> TkwPDFSampledDataSingleByteConverter::Convert(const TkwBytes& AData) const {
  size_t n = std::min(FSampleCount, AData.size());
  return std::vector<uint32_t>(AData.begin(), AData.begin() + static_cast<ptrdiff_t>(n));
}

TkwBytes TkwPDFSampledDataSingleByteConverter::Convert(const std::vector<uint32_t>& ASamples) const {
  TkwBytes out(ASamples.size());
  for (size_t i = 0; i < ASamples.size(); ++i) out[i] = static_cast<uint8_t>(ASamples[i]);
  return out;
}

std::vector<uint32_t> TkwPDFSampledDataLowBitsCountConverter::Convert(const TkwBytes& AData) const {
  const unsigned bits = static_cast<unsigned>(FBitsPerSample);
  const uint32_t mask = (1u << bits) - 1;
  size_t n = std::min<size_t>(FSampleCount, AData.size() * 8 / bits);
  std::vector<uint32_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    size_t bit = i * bits;
    unsigned shift = 8 - bits - static_cast<unsigned>(bit % 8);
    out[i] = (AData[bit / 8] >> shift) & mask;
  }
  return out;
}

TkwBytes TkwPDFSampledDataLowBitsCountConverter::Convert(const std::vector<uint32_t>&) const {
  throw EkwPDFException("TkwPDFSampledDataLowBitsCountConverter.Convert is not implemented");
}

std::vector<uint32_t> TkwPDFSampledDataHighBitsCountConverter::Convert(const TkwBytes& AData) const {
  const size_t bytes = static_cast<size_t>(FBitsPerSample / 8);
  size_t n = std::min(FSampleCount, AData.size() / bytes);
  std::vector<uint32_t> out(n);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v = 0;
    for (size_t b = 0; b < bytes; ++b) v = (v << 8) | AData[i * bytes + b];
    out[i] = v;
  }
  return out;
}

TkwBytes TkwPDFSampledDataHighBitsCountConverter::Convert(const std::vector<uint32_t>& ASamples) const {
  const size_t bytes = static_cast<size_t>(FBitsPerSample / 8);
  TkwBytes out(ASamples.size() * bytes);
  for (size_t i = 0; i < ASamples.size(); ++i)
    for (size_t b = 0; b < bytes; ++b) out[i * bytes + b] = static_cast<uint8_t>(ASamples[i] >> (8 * (bytes - 1 - b)));
  return out;
}

// ---- the function ----------------------------------------------------------

void TkwPDFSampledFunction::ReadOwnKeys(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary,
                                        const TkwBytes& AData, int) {
  if (auto* sizes = kwAsArray(kwfn::Resolve(ARepository, ADictionary->GetValue("Size")))) {
    for (const auto& e : sizes->Elements())
      if (auto* i = kwAsInteger(kwfn::Resolve(ARepository, e.get()))) FSizes.push_back(i->Value());
  }
  const size_t inputs = FDomain.size();
  const size_t outputs = FRanges.size();
  // A grid that does not match the inputs, or has an empty side, has no value anywhere.
  if (FSizes.size() != inputs || inputs == 0 || inputs > kMaxInputs || outputs == 0) throw EkwPDFAbortException();
  for (int32_t s : FSizes)
    if (s < 1) throw EkwPDFAbortException();

  int32_t bits = U::ConvertToInt(kwfn::Resolve(ARepository, ADictionary->GetValue("BitsPerSample")));
  if (!U::IsIntegerValid(bits)) throw EkwPDFAbortException();
  FBitsPerSample = bits;
  FOrder = U::ConvertToInt(kwfn::Resolve(ARepository, ADictionary->GetValue("Order")));

  FEncode = kwfn::ReadRanges(ARepository, ADictionary->GetValue("Encode"), false);
  if (FEncode.size() != inputs) {
    FEncode.clear();
    for (int32_t s : FSizes) FEncode.push_back({0, static_cast<double>(s - 1)});
  }
  FDecode = kwfn::ReadRanges(ARepository, ADictionary->GetValue("Decode"), false);
  if (FDecode.size() != outputs) FDecode = FRanges;

  FStrides.resize(inputs);
  uint64_t count = 1;
  for (size_t i = 0; i < inputs; ++i) {
    FStrides[i] = count;
    count *= static_cast<uint64_t>(FSizes[i]);
    if (count > kMaxSampleCount) throw EkwPDFAbortException();
  }
  count *= outputs;
  if (count > kMaxSampleCount) throw EkwPDFAbortException();

  auto converter = TkwPDFSampledDataCustomConverter::Create(FBitsPerSample, static_cast<size_t>(count));
  if (!converter) throw EkwPDFAbortException();  // 12 bits and other widths cannot be read
  // The table is unpacked only when the data hold all of it.
  if (static_cast<uint64_t>(AData.size()) * 8 >= count * static_cast<uint64_t>(FBitsPerSample))
    FSamples = converter->Convert(AData);
}

void TkwPDFSampledFunction::PerformTransformation(std::span<const double> AArguments,
                                                  std::vector<double>& AResult) const {
  const size_t inputs = FDomain.size();
  const size_t outputs = FRanges.size();
  AResult.assign(outputs, 0.0);
  if (AArguments.size() != inputs || FSizes.size() != inputs) {
    for (double& r : AResult) r = kwInvalidValue;
    return;
  }
  // Position of the argument in the grid, split into a cell and a fraction.
  uint64_t baseIndex = 0;
  size_t active[kMaxInputs];
  double fraction[kMaxInputs];
  size_t activeCount = 0;
  for (size_t i = 0; i < inputs; ++i) {
    double x = AArguments[i];
    const TkwPDFRange& d = FDomain[i];
    if (x < d.FMin) x = d.FMin;
    if (x > d.FMax) x = d.FMax;
    double product = (x - d.FMin) * (FEncode[i].FMax - FEncode[i].FMin);
    double width = d.FMax - d.FMin;
    double e = (width == 0 || product + width == product) ? FEncode[i].FMin : FEncode[i].FMin + product / width;
    double top = FSizes[i] - 1;
    if (!(e > 0)) e = 0;
    if (e > top) e = top;
    double h = std::trunc(e);
    double f = e - h;
    baseIndex += static_cast<uint64_t>(h) * FStrides[i];
    if (f > 0) {
      active[activeCount] = i;
      fraction[activeCount] = f;
      ++activeCount;
    }
  }
  // Only the inputs that fall between two grid points contribute corners.
  const size_t corners = size_t(1) << activeCount;
  const size_t sampleCount = FSamples.size();
  for (size_t k = 0; k < corners; ++k) {
    double weight = 1;
    uint64_t index = baseIndex;
    for (size_t a = 0; a < activeCount; ++a) {
      if (k & (size_t(1) << a)) {
        weight *= fraction[a];
        index += FStrides[active[a]];
      } else {
        weight *= 1 - fraction[a];
      }
    }
    if (weight == 0) continue;
    uint64_t at = index * outputs;
    for (size_t j = 0; j < outputs; ++j) {
      uint64_t s = at + j;
      AResult[j] += weight * (s < sampleCount ? FSamples[static_cast<size_t>(s)] : 0.0);
    }
  }
  double maxSample;
  switch (FBitsPerSample) {
    case 1: maxSample = 1; break;
    case 2: maxSample = 3; break;
    case 4: maxSample = 15; break;
    case 12: maxSample = 4095; break;
    case 16: maxSample = 65535; break;
    case 24: maxSample = 16777215; break;
    case 32: maxSample = 4294967295.0; break;
    default: maxSample = 255;
  }
  for (size_t j = 0; j < outputs; ++j) {
    double v = AResult[j];
    if (v < 0) v = 0;
    if (v > maxSample) v = maxSample;
    v = FDecode[j].FMin + v * (FDecode[j].FMax - FDecode[j].FMin) / maxSample;
    const TkwPDFRange& r = FRanges[j];
    if (v < r.FMin) v = r.FMin;
    if (v > r.FMax) v = r.FMax;
    AResult[j] = v;
  }
}

bool TkwPDFSampledFunction::IsSame(const TkwPDFCustomFunction* AFunction) const {
  auto* other = dynamic_cast<const TkwPDFSampledFunction*>(AFunction);
  if (!other || !TkwPDFCustomFunction::IsSame(AFunction)) return false;
  auto same = [](const TkwPDFRanges& A, const TkwPDFRanges& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
      if (!A[i].IsSame(B[i])) return false;
    return true;
  };
  return FBitsPerSample == other->FBitsPerSample && FSizes == other->FSizes && same(FEncode, other->FEncode) &&
         same(FDecode, other->FDecode) && FSamples == other->FSamples;
}

TkwPDFBaseRef TkwPDFSampledFunction::CreateObject() const {
  auto converter = TkwPDFSampledDataCustomConverter::Create(FBitsPerSample, FSamples.size());
  if (!converter) throw EkwPDFException();
  TkwBytes data = converter->Convert(FSamples);
  TkwPDFDictionaryRef dictionary(new TkwPDFDictionary());
  WriteCommonKeys(dictionary.get());
  TkwPDFRef<TkwPDFArray> sizes(new TkwPDFArray());
  for (int32_t s : FSizes) sizes->AddInteger(s);
  dictionary->Add("Size", sizes.get());
  dictionary->AddInteger("BitsPerSample", FBitsPerSample);
  if (U::IsIntegerValid(FOrder)) dictionary->AddInteger("Order", FOrder);
  dictionary->Add("Encode", kwfn::RangesToArray(FEncode).get());
  dictionary->Add("Decode", kwfn::RangesToArray(FDecode).get());
  dictionary->AddInteger("Length", static_cast<int32_t>(data.size()));
  return TkwPDFBaseRef(new TkwPDFStream(std::move(data), dictionary.get()));
}

}  // namespace kw
