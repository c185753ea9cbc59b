#pragma once
// Helpers shared by the fuzz targets: the input cap, splitting one input into
// parameters and data, and the errors a target expects from hostile input.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwPDFReferencedObject.h"

namespace kwfuzz {

// Whether an input is above a target's cap (fuzzing wants many small, quick
// runs). PAGELARK_FUZZ_MAX_INPUT overrides every cap (0: none), so that a
// target can be run over whole files under the sanitizers.
inline bool TooLarge(size_t ASize, size_t ACap) {
  static const long long kOverride = [] {
    const char* value = std::getenv("PAGELARK_FUZZ_MAX_INPUT");
    return value ? std::atoll(value) : -1LL;
  }();
  if (kOverride == 0) return false;
  return ASize > (kOverride > 0 ? size_t(kOverride) : ACap);
}

// Reads parameter bytes off the front of an input; 0 once it is used up.
class TInput {
public:
  TInput(const uint8_t* AData, size_t ASize) : FData(AData), FSize(ASize) {}
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  // A value in [0, ACount).
  int Pick(int ACount) { return ACount > 0 ? Byte() % ACount : 0; }
  // What is left, as bytes.
  kw::TkwBytes Rest() const { return kw::TkwBytes(FData + FPos, FData + FSize); }
  // Up to the first occurrence of ASeparator (which is consumed); the rest
  // when it does not occur.
  kw::TkwBytes Until(const std::string& ASeparator) {
    std::string rest(reinterpret_cast<const char*>(FData + FPos), FSize - FPos);
    size_t at = rest.find(ASeparator);
    if (at == std::string::npos) at = rest.size();
    kw::TkwBytes part(FData + FPos, FData + FPos + at);
    FPos += std::min(at + ASeparator.size(), rest.size());
    return part;
  }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};

// Runs AStep, accepting the engine's own errors: hostile input may be
// rejected, but nothing else may leave the engine.
template <typename F>
void Tolerate(F&& AStep) {
  try {
    AStep();
  } catch (const kw::EkwPDFError&) {
  }
}

}  // namespace kwfuzz

namespace kwfuzz {

// A PDF file of the given object bodies (object i + 1 is ABodies[i]) with a
// correct cross-reference table; object 1 is the catalog.
inline std::string BuildPdf(const std::vector<std::string>& ABodies) {
  std::string out = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < ABodies.size(); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + ABodies[i] + "\nendobj\n";
  }
  size_t xref = out.size();
  out += "xref\n0 " + std::to_string(ABodies.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(ABodies.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

// A stream object's body: the dictionary's entries (without "<<") and its data.
inline std::string StreamObject(const std::string& AEntries, const std::string& AData) {
  return "<< " + AEntries + " /Length " + std::to_string(AData.size()) + " >>\nstream\n" + AData + "\nendstream";
}

}  // namespace kwfuzz
