#pragma once
// PDF functions: the base with its domain and range clipping, the reader
// that picks the class from "FunctionType", and the identity, exponential
// (type 2) and stitching (type 3) functions. Sampled (type 0) and calculator
// (type 4) functions have their own units.
//
// A function is immutable once read, so evaluation needs no lock: several
// render threads may evaluate one function at the same time.
#include <span>
#include <vector>

#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/model/kwPDFObject.h"

namespace kw {

class TkwPDFCustomFunction;
using TkwPDFFunctionRef = TkwPDFRef<TkwPDFCustomFunction>;

class TkwPDFCustomFunction : public TkwPDFObject {
public:
  // Sub-functions (stitching) are read up to this depth.
  static constexpr int kMaxNesting = 16;

  // Reads a function from a dictionary, a stream, a reference to either, or
  // the name "Identity". Nothing for an unknown type or anything else;
  // EkwPDFAbortException for a malformed definition of a known type.
  static TkwPDFFunctionRef Parse(TkwPDFCustomRepository* ARepository, TkwPDFBase* ARawObject, int ADepth = 0);

  // The function type: -1 here, 0, 2, 3 or 4 in the descendants.
  virtual int Number() const { return -1; }
  virtual size_t RangeCount() const { return FRanges.size(); }
  // How many values an evaluation yields: the Range pairs, or what the type
  // itself defines when Range is optional and missing.
  virtual size_t OutputCount() const { return RangeCount(); }
  const TkwPDFRanges& Domain() const { return FDomain; }
  const TkwPDFRanges& Ranges() const { return FRanges; }

  // Clips the arguments into the domain, evaluates, clips the results into
  // the range (each only when the counts agree). AResult is overwritten.
  virtual void CreateTransformedComponents(std::span<const double> AArguments, std::vector<double>& AResult) const;
  std::vector<double> CreateTransformedComponents(std::span<const double> AArguments) const {
    std::vector<double> result;
    CreateTransformedComponents(AArguments, result);
    return result;
  }
  std::vector<double> CreateTransformedComponents(std::initializer_list<double> AArguments) const {
    return CreateTransformedComponents(std::span<const double>(AArguments.begin(), AArguments.size()));
  }

  // Same type, domain and range, and the same type-specific data.
  virtual bool IsSame(const TkwPDFCustomFunction* AFunction) const;
  // The function as PDF objects for writing: a dictionary, or a stream for
  // the types that carry data. Sub-functions are written as direct objects.
  virtual TkwPDFBaseRef CreateObject() const;

  // Reads Domain, Range and the type's own keys.
  void ReadFunction(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary, const TkwBytes& AData,
                    int ADepth);

protected:
  virtual bool IsValidData(const TkwBytes& /*AData*/) const { return true; }
  virtual bool IsRangeRequired() const { return true; }
  virtual void PerformTransformation(std::span<const double> AArguments, std::vector<double>& AResult) const = 0;
  virtual void ReadOwnKeys(TkwPDFCustomRepository* /*ARepository*/, TkwPDFDictionary* /*ADictionary*/,
                           const TkwBytes& /*AData*/, int /*ADepth*/) {}
  // Adds FunctionType, Domain and Range.
  void WriteCommonKeys(TkwPDFDictionary* ADictionary) const;

  TkwPDFRanges FDomain;
  TkwPDFRanges FRanges;
};

// Functions that pass their arguments through unchanged.
class TkwPDFCustomPredefinedFunction : public TkwPDFCustomFunction {
public:
  void CreateTransformedComponents(std::span<const double> AArguments, std::vector<double>& AResult) const override {
    AResult.assign(AArguments.begin(), AArguments.end());
  }
  TkwPDFBaseRef CreateObject() const override;
  virtual const char* PredefinedName() const = 0;

protected:
  bool IsRangeRequired() const override { return false; }
  void PerformTransformation(std::span<const double> AArguments, std::vector<double>& AResult) const override {
    AResult.assign(AArguments.begin(), AArguments.end());
  }
};

class TkwPDFDefaultFunction : public TkwPDFCustomPredefinedFunction {
public:
  const char* PredefinedName() const override { return "Default"; }
};

class TkwPDFIdentityFunction : public TkwPDFCustomPredefinedFunction {
public:
  const char* PredefinedName() const override { return "Identity"; }
};

// Type 2: C0 + x^N × (C1 − C0) for one input.
class TkwPDFExponentialInterpolationFunction : public TkwPDFCustomFunction {
public:
  int Number() const override { return 2; }
  size_t OutputCount() const override { return FRanges.empty() ? FC0.size() : FRanges.size(); }
  bool IsSame(const TkwPDFCustomFunction* AFunction) const override;
  TkwPDFBaseRef CreateObject() const override;
  const std::vector<double>& C0() const { return FC0; }
  const std::vector<double>& C1() const { return FC1; }
  double Exponent() const { return FExponent; }

protected:
  bool IsValidData(const TkwBytes& AData) const override { return AData.empty(); }
  bool IsRangeRequired() const override { return false; }
  void PerformTransformation(std::span<const double> AArguments, std::vector<double>& AResult) const override;
  void ReadOwnKeys(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary, const TkwBytes& AData,
                   int ADepth) override;

private:
  std::vector<double> FC0, FC1;
  double FExponent = 1;
};

// Type 3: one input split by Bounds onto sub-functions.
class TkwPDFStitchingFunction : public TkwPDFCustomFunction {
public:
  int Number() const override { return 3; }
  size_t OutputCount() const override;
  bool IsSame(const TkwPDFCustomFunction* AFunction) const override;
  TkwPDFBaseRef CreateObject() const override;
  const std::vector<TkwPDFFunctionRef>& Functions() const { return FFunctions; }
  const std::vector<double>& Bounds() const { return FBounds; }

protected:
  bool IsRangeRequired() const override { return false; }
  void PerformTransformation(std::span<const double> AArguments, std::vector<double>& AResult) const override;
  void ReadOwnKeys(TkwPDFCustomRepository* ARepository, TkwPDFDictionary* ADictionary, const TkwBytes& AData,
                   int ADepth) override;

private:
  std::vector<double> FBounds;
  TkwPDFRanges FEncode;
  std::vector<TkwPDFFunctionRef> FFunctions;
};

// Shared reading helpers for functions and colour spaces.
namespace kwfn {
// A reference resolved through the repository (nullptr when it resolves to nothing).
TkwPDFBase* Resolve(TkwPDFCustomRepository* ARepository, TkwPDFBase* AObject);
// Numbers of an array; non-numbers read as the invalid-value marker.
std::vector<double> ReadNumbers(TkwPDFCustomRepository* ARepository, TkwPDFBase* AObject);
// Pairs of an array, ordered (min <= max) or as given; an odd trailing element is ignored.
TkwPDFRanges ReadRanges(TkwPDFCustomRepository* ARepository, TkwPDFBase* AObject, bool AOrdered);
TkwPDFRef<TkwPDFArray> RangesToArray(const TkwPDFRanges& ARanges);
TkwPDFRef<TkwPDFArray> NumbersToArray(const std::vector<double>& AValues);
}  // namespace kwfn

}  // namespace kw
