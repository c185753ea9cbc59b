#pragma once
// The character collection of a CID font: registry, ordering, supplement.
#include <string>

#include "engine/model/kwPDFObject.h"
#include "engine/write/kwPDFWriterHelper.h"

namespace kw {

class TkwPDFCIDSystemInfo : public TkwPDFObject, public IkwPDFWritableObject {
public:
  explicit TkwPDFCIDSystemInfo(TkwPDFObject* AParent = nullptr) : TkwPDFObject(AParent) {}
  TkwPDFCIDSystemInfo(TkwPDFObject* AParent, std::string ARegistry, std::string AOrdering, int32_t ASupplement)
      : TkwPDFObject(AParent), FRegistry(std::move(ARegistry)), FOrdering(std::move(AOrdering)),
        FSupplement(ASupplement) {}
  std::string GetTypeName() const override { return "CIDSystemInfo"; }
  const std::string& Registry() const { return FRegistry; }
  const std::string& Ordering() const { return FOrdering; }
  int32_t Supplement() const { return FSupplement; }
  // "Registry-Ordering", e.g. "Adobe-Japan1".
  std::string Collection() const { return FRegistry + "-" + FOrdering; }
  // Registry, Ordering, Supplement; written inline where it is used.
  using TkwPDFBase::Write;
  TkwPDFBaseRef Write(TkwPDFWriterHelper& AHelper) const override;
  int32_t SourceNumber() const override { return kwInvalidValue; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;

private:
  std::string FRegistry = "Adobe";
  std::string FOrdering = "Identity";
  int32_t FSupplement = 0;
};

using TkwPDFCIDSystemInfoRef = TkwPDFRef<TkwPDFCIDSystemInfo>;

}  // namespace kw
