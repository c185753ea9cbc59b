#pragma once
// Optional content: which groups (OCG) are on in the document's default
// configuration (the catalog's OCProperties /D), and whether content that
// names a group or a membership dictionary (OCMD) is visible.
#include <set>

#include "engine/base/kwPDFObjects.h"
#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {

class TkwPDFOptionalContent : public TkwPDFDocumentService {
public:
  // Reads the default configuration from the catalog dictionary's
  // OCProperties; without one every group is on.
  explicit TkwPDFOptionalContent(const TkwPDFDictionary* ACatalog);
  // The document's configuration, read once (a service of the repository).
  static const TkwPDFOptionalContent& ForRepository(TkwPDFDocumentRepository& ARepository);

  // True when the document defines optional content at all.
  bool IsDefined() const { return FDefined; }
  // Whether content marked with AObject (an OCG or OCMD dictionary, or a
  // reference to one) is shown. Anything else (null, a damaged entry) is shown.
  bool IsVisible(const TkwPDFBase* AObject) const;

  // Visibility expressions nest at most this deep; deeper ones count as shown.
  static constexpr int kMaxExpressionDepth = 16;

private:
  // A group's identity: its object number, else its address.
  static uintptr_t KeyOf(const TkwPDFBase* AGroup);
  bool IsGroupOn(const TkwPDFBase* AGroup) const;
  bool EvaluateExpression(const TkwPDFBase* AExpression, const TkwPDFDictionary* AOwner, int ADepth) const;
  bool FDefined = false;
  bool FBaseOn = true;
  std::set<uintptr_t> FOn, FOff;
};

}  // namespace kw
