#include "engine/content/kwPDFFunction.h"

#include <cmath>
#include <string_view>

#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFPostScriptCalculatorFunction.h"
#include "engine/content/kwPDFSampledFunction.h"

namespace kw {

using U = TkwPDFUtils;

// ---- reading helpers -------------------------------------------------------

namespace kwfn {

TkwPDFBase* Resolve(TkwPDFCustomRepository* ARepository, TkwPDFBase* AObject) {
  if (auto* ref = kwAsReference(AObject)) return ARepository ? ARepository->GetObject(ref->Number()) : nullptr;
  return AObject;
}

std::vector<double> ReadNumbers(TkwPDFCustomRepository* ARepository, TkwPDFBase* AObject) {
  std::vector<double> out;
  auto* array = kwAsArray(Resolve(ARepository, AObject));
  if (!array) return out;
  out.reserve(array->Count());
  for (const auto& e : array->Elements()) out.push_back(U::ConvertToDouble(Resolve(ARepository, e.get())));
  return out;
}

TkwPDFRanges ReadRanges(TkwPDFCustomRepository* ARepository, TkwPDFBase* AObject, bool AOrdered) {
  std::vector<double> numbers = ReadNumbers(ARepository, AObject);
  TkwPDFRanges out;
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    double a = numbers[i], b = numbers[i + 1];
    if (AOrdered && a > b) std::swap(a, b);
    out.push_back({a, b});
  }
  return out;
}

TkwPDFRef<TkwPDFArray> RangesToArray(const TkwPDFRanges& ARanges) {
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray());
  for (const auto& r : ARanges) {
    array->AddDouble(r.FMin);
    array->AddDouble(r.FMax);
  }
  return array;
}

TkwPDFRef<TkwPDFArray> NumbersToArray(const std::vector<double>& AValues) {
  TkwPDFRef<TkwPDFArray> array(new TkwPDFArray());
  for (double v : AValues) array->AddDouble(v);
  return array;
}

}  // namespace kwfn

namespace {

void ClipInto(std::span<double> AValues, const TkwPDFRanges& ARanges) {
  if (AValues.size() != ARanges.size()) return;
  for (size_t i = 0; i < AValues.size(); ++i) {
    double& v = AValues[i];
    if (v < ARanges[i].FMin) v = ARanges[i].FMin;
    if (v > ARanges[i].FMax) v = ARanges[i].FMax;
  }
}

bool SameRanges(const TkwPDFRanges& A, const TkwPDFRanges& B) {
  if (A.size() != B.size()) return false;
  for (size_t i = 0; i < A.size(); ++i)
    if (!A[i].IsSame(B[i])) return false;
  return true;
}

// x from [ALow, AHigh] onto [AMin, AMax]; AMin when the interval is empty.
double Interpolate(double x, double ALow, double AHigh, double AMin, double AMax) {
  double product = (x - ALow) * (AMax - AMin);
  double width = AHigh - ALow;
  if (width == 0 || product + width == product) return AMin;
  return AMin + product / width;
}

}  // namespace

// ---- base ------------------------------------------------------------------

TkwPDFFunctionRef TkwPDFCustomFunction::Parse(TkwPDFCustomRepository* ARepository, TkwPDFBase* ARawObject,
                                              int ADepth) {
  if (ADepth > kMaxNesting) throw EkwPDFAbortException();
  TkwPDFBase* object = kwfn::Resolve(ARepository, ARawObject);
  if (!object) return nullptr;
  if (auto* name = kwAsName(object)) {
    if (name->Value() == "Identity") return TkwPDFFunctionRef(new TkwPDFIdentityFunction());
    return nullptr;
  }
  TkwPDFDictionary* dictionary = nullptr;
  TkwBytes data;
  if (auto* stream = kwAsStream(object)) {
    dictionary = stream->Dictionary();
    data = stream->UncompressData();
  } else if ((dictionary = kwAsDictionary(object))) {
    if (TkwPDFStream* s = dictionary->StreamRef()) data = s->UncompressData();
  }
  if (!dictionary) return nullptr;
  TkwPDFBase* typeObject = kwfn::Resolve(ARepository, dictionary->GetValue("FunctionType"));
  auto* type = kwAsInteger(typeObject);
  if (!type) return nullptr;
  TkwPDFFunctionRef function;
  switch (type->Value()) {
    case 0: function = new TkwPDFSampledFunction(); break;
    case 2: function = new TkwPDFExponentialInterpolationFunction(); break;
    case 3: function = new TkwPDFStitchingFunction(); break;
    case 4:
      if (TkwPDFPostScriptGrayToCMYKColorFunction::IsGrayToCMYKProgram(data))
        function = new TkwPDFPostScriptGrayToCMYKColorFunction();
      else
        function = new TkwPDFPostScriptCalculatorFunction();
      break;
    default: return nullptr;
  }
  function->SetNumber(object->Number());
  function->SetGeneration(object->Generation());
  function->ReadFunction(ARepository, dictionary, data, ADepth);
  return function;
}

void TkwPDFCustomFunction::ReadFunction(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary,
                                        const TkwBytes& AData, int ADepth) {
  FDomain = kwfn::ReadRanges(ARepository, ADictionary->GetValue("Domain"), true);
  TkwPDFBase* range = kwfn::Resolve(ARepository, ADictionary->GetValue("Range"));
  if (!kwAsArray(range) && IsRangeRequired()) throw EkwPDFAbortException();
  FRanges = kwfn::ReadRanges(ARepository, range, false);
  ReadOwnKeys(ARepository, ADictionary, AData, ADepth);
}

void TkwPDFCustomFunction::CreateTransformedComponents(std::span<const double> AArguments,
                                                       std::vector<double>& AResult) const {
  if (AArguments.size() == FDomain.size() && !FDomain.empty()) {
    double clipped[32];
    if (AArguments.size() <= 32) {
      for (size_t i = 0; i < AArguments.size(); ++i) clipped[i] = AArguments[i];
      ClipInto(std::span<double>(clipped, AArguments.size()), FDomain);
      PerformTransformation(std::span<const double>(clipped, AArguments.size()), AResult);
    } else {
      std::vector<double> copy(AArguments.begin(), AArguments.end());
      ClipInto(copy, FDomain);
      PerformTransformation(copy, AResult);
    }
  } else {
    PerformTransformation(AArguments, AResult);
  }
  ClipInto(AResult, FRanges);
}

bool TkwPDFCustomFunction::IsSame(const TkwPDFCustomFunction* AFunction) const {
  return AFunction && AFunction->Number() == Number() && SameRanges(FDomain, AFunction->FDomain) &&
         SameRanges(FRanges, AFunction->FRanges);
}

TkwPDFBaseRef TkwPDFCustomFunction::CreateObject() const {
  TkwPDFDictionaryRef dictionary(new TkwPDFDictionary());
  WriteCommonKeys(dictionary.get());
  return dictionary;
}

void TkwPDFCustomFunction::WriteCommonKeys(TkwPDFDictionary* ADictionary) const {
  ADictionary->AddInteger("FunctionType", Number());
  ADictionary->Add("Domain", kwfn::RangesToArray(FDomain).get());
  if (!FRanges.empty()) ADictionary->Add("Range", kwfn::RangesToArray(FRanges).get());
}

TkwPDFBaseRef TkwPDFCustomPredefinedFunction::CreateObject() const {
  return TkwPDFBaseRef(new TkwPDFName(PredefinedName()));
}

// ---- type 2 ----------------------------------------------------------------

void TkwPDFExponentialInterpolationFunction::ReadOwnKeys(TkwPDFCustomRepository* ARepository,
                                                         TkwPDFDictionary* ADictionary, const TkwBytes&, int) {
  TkwPDFBase* c0 = kwfn::Resolve(ARepository, ADictionary->GetValue("C0"));
  TkwPDFBase* c1 = kwfn::Resolve(ARepository, ADictionary->GetValue("C1"));
  if (kwAsArray(c0)) {
    FC0 = kwfn::ReadNumbers(ARepository, c0);
    if (!FRanges.empty() && FC0.size() != FRanges.size()) FC0.clear();
  } else {
    FC0 = {0};
  }
  if (kwAsArray(c1)) {
    FC1 = kwfn::ReadNumbers(ARepository, c1);
    if (FC1.size() != FC0.size()) FC1.clear();
  } else {
    FC1 = {1};
  }
  if (FC0.size() != FC1.size()) throw EkwPDFAbortException();
  double n = U::ConvertToDouble(kwfn::Resolve(ARepository, ADictionary->GetValue("N")));
  if (!U::IsDoubleValid(n) || !std::isfinite(n) || !U::IsIntegerValid(std::trunc(n))) throw EkwPDFAbortException();
  FExponent = n;
}

void TkwPDFExponentialInterpolationFunction::PerformTransformation(std::span<const double> AArguments,
                                                                   std::vector<double>& AResult) const {
  if (AArguments.size() != 1) {
    AResult.assign(AArguments.begin(), AArguments.end());
    return;
  }
  double x = AArguments[0];
  double p = FExponent == 1 ? x : std::pow(x, FExponent);
  if (!std::isfinite(p)) p = 0;  // outside the domain the power has no value
  AResult.resize(FC0.size());
  for (size_t i = 0; i < FC0.size(); ++i) AResult[i] = FC0[i] + p * (FC1[i] - FC0[i]);
}

bool TkwPDFExponentialInterpolationFunction::IsSame(const TkwPDFCustomFunction* AFunction) const {
  auto* other = dynamic_cast<const TkwPDFExponentialInterpolationFunction*>(AFunction);
  return other && TkwPDFCustomFunction::IsSame(AFunction) && FC0 == other->FC0 && FC1 == other->FC1 &&
         FExponent == other->FExponent;
}

TkwPDFBaseRef TkwPDFExponentialInterpolationFunction::CreateObject() const {
  TkwPDFDictionaryRef dictionary(new TkwPDFDictionary());
  WriteCommonKeys(dictionary.get());
  dictionary->Add("C0", kwfn::NumbersToArray(FC0).get());
  dictionary->Add("C1", kwfn::NumbersToArray(FC1).get());
  dictionary->AddDouble("N", FExponent);
  return dictionary;
}

// ---- type 3 ----------------------------------------------------------------

void TkwPDFStitchingFunction::ReadOwnKeys(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary,
                                          const TkwBytes&, int ADepth) {
  if (auto* functions = kwAsArray(kwfn::Resolve(ARepository, ADictionary->GetValue("Functions")))) {
    for (const auto& e : functions->Elements()) {
      TkwPDFFunctionRef f = Parse(ARepository, e.get(), ADepth + 1);
      if (!f) throw EkwPDFAbortException();  // a part of the function cannot be evaluated
      FFunctions.push_back(f);
    }
  }
  size_t outputs = !FRanges.empty() ? FRanges.size() : (FFunctions.empty() ? 0 : FFunctions[0]->OutputCount());
  for (const auto& f : FFunctions)
    if (f->OutputCount() != outputs) throw EkwPDFException();
  FEncode = kwfn::ReadRanges(ARepository, ADictionary->GetValue("Encode"), false);
  FBounds = kwfn::ReadNumbers(ARepository, ADictionary->GetValue("Bounds"));
}

size_t TkwPDFStitchingFunction::OutputCount() const {
  if (!FRanges.empty()) return FRanges.size();
  return FFunctions.empty() ? 0 : FFunctions[0]->OutputCount();
}

void TkwPDFStitchingFunction::PerformTransformation(std::span<const double> AArguments,
                                                    std::vector<double>& AResult) const {
  if (AArguments.size() != 1 || FFunctions.empty()) {
    AResult.assign(AArguments.begin(), AArguments.end());
    return;
  }
  double x = AArguments[0];
  double domainMin = FDomain.empty() ? 0 : FDomain[0].FMin;
  double domainMax = FDomain.empty() ? 1 : FDomain[0].FMax;
  size_t k = 0;
  while (k < FBounds.size() && !(x < FBounds[k])) ++k;
  double low = k == 0 ? domainMin : FBounds[k - 1];
  double high = k < FBounds.size() ? FBounds[k] : domainMax;
  if (k >= FFunctions.size()) k = FFunctions.size() - 1;
  TkwPDFRange encode = k < FEncode.size() ? FEncode[k] : TkwPDFRange{0, 1};
  double t = Interpolate(x, low, high, encode.FMin, encode.FMax);
  FFunctions[k]->CreateTransformedComponents(std::span<const double>(&t, 1), AResult);
}

bool TkwPDFStitchingFunction::IsSame(const TkwPDFCustomFunction* AFunction) const {
  auto* other = dynamic_cast<const TkwPDFStitchingFunction*>(AFunction);
  if (!other || !TkwPDFCustomFunction::IsSame(AFunction) || FBounds != other->FBounds ||
      !SameRanges(FEncode, other->FEncode) || FFunctions.size() != other->FFunctions.size())
    return false;
  for (size_t i = 0; i < FFunctions.size(); ++i)
    if (!FFunctions[i]->IsSame(other->FFunctions[i].get())) return false;
  return true;
}

TkwPDFBaseRef TkwPDFStitchingFunction::CreateObject() const {
  TkwPDFDictionaryRef dictionary(new TkwPDFDictionary());
  WriteCommonKeys(dictionary.get());
  TkwPDFRef<TkwPDFArray> functions(new TkwPDFArray());
  for (const auto& f : FFunctions) functions->Add(f->CreateObject().get());
  dictionary->Add("Functions", functions.get());
  dictionary->Add("Bounds", kwfn::NumbersToArray(FBounds).get());
  dictionary->Add("Encode", kwfn::RangesToArray(FEncode).get());
  return dictionary;
}

}  // namespace kw
