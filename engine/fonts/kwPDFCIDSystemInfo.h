#pragma once
// The character collection of a CID font: registry, ordering, supplement.
#include <string>

#include "engine/model/kwPDFObject.h"

namespace kw {

class TkwPDFCIDSystemInfo : public TkwPDFObject {
public:
  explicit TkwPDFCIDSystemInfo(TkwPDFObject* AParent = nullptr) : TkwPDFObject(AParent) {}
  std::string GetTypeName() const override { return "CIDSystemInfo"; }
  const std::string& Registry() const { return FRegistry; }
  const std::string& Ordering() const { return FOrdering; }
  int32_t Supplement() const { return FSupplement; }
  // "Registry-Ordering", e.g. "Adobe-Japan1".
  std::string Collection() const { return FRegistry + "-" + FOrdering; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  std::string FRegistry = "Adobe";
  std::string FOrdering = "Identity";
  int32_t FSupplement = 0;
};

using TkwPDFCIDSystemInfoRef = TkwPDFRef<TkwPDFCIDSystemInfo>;

}  // namespace kw
