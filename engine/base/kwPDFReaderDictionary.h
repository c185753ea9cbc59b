#pragma once
// Objects as the reader keeps them: dictionaries that resolve references
// through the repository, and decoded object streams.
#include "engine/base/kwPDFTypes.h"

namespace kw {

class TkwPDFDocumentRepository;

// A dictionary read from a file: look-ups follow indirect references.
class TkwPDFReaderDictionary : public TkwPDFDictionary {
public:
  explicit TkwPDFReaderDictionary(TkwPDFDocumentRepository* ARepository) : FRepository(ARepository) {}
  TkwPDFBase* GetObject(std::string_view AKey) const override;
  bool TryGetArray(std::string_view AKey, TkwPDFArray*& AValue) const override;
  // Replaces reference elements by the objects they point to.
  void PrepareArray(TkwPDFArray* AArray) const override;
  // The stored value's object number; kwInvalidValue when absent or 0.
  int32_t GetObjectNumber(std::string_view AKey) const;
  TkwPDFDocumentRepository* Repository() const { return FRepository; }

private:
  TkwPDFDocumentRepository* FRepository;
};

// An object stream decoded into its elements, in the order of its header.
class TkwPDFReaderObjectStream : public TkwPDFBase {
public:
  TkwPDFReaderObjectStream(int32_t ANumber, std::vector<TkwPDFBaseRef> AObjects)
      : TkwPDFBase(ANumber, 0), FObjects(std::move(AObjects)) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otObjectStream; }
  const std::vector<TkwPDFBaseRef>& Objects() const { return FObjects; }

private:
  std::vector<TkwPDFBaseRef> FObjects;
};

}  // namespace kw
