#pragma once
// The appearance streams of an annotation ("AP"): normal, rollover and down
// appearances, each a default form and forms by appearance state name.
#include <utility>

#include "engine/content/kwPDFXForm.h"

namespace kw {

enum class TkwPDFAnnotationAppearanceState { asNormal, asRollover, asDown };

using TkwPDFXFormRef = TkwPDFRef<TkwPDFXForm>;

class TkwPDFAnnotationAppearance : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Appearance"; }
  TkwPDFXForm* DefaultForm() const { return FDefaultForm.get(); }
  void SetDefaultForm(TkwPDFXForm* AForm) { FDefaultForm = AForm; }
  bool HasNamedForms() const { return !FForms.empty(); }
  // The form stored under a state name, or nullptr.
  TkwPDFXForm* GetForm(const std::string& AName) const;
  void SetForm(const std::string& AName, TkwPDFXForm* AForm);
  // The state names, or only ADefaultName when there are none.
  std::vector<std::string> GetNames(const std::string& ADefaultName) const;

private:
  TkwPDFXFormRef FDefaultForm;
  std::vector<std::pair<std::string, TkwPDFXFormRef>> FForms;  // in the dictionary's order
};

using TkwPDFAnnotationAppearanceRef = TkwPDFRef<TkwPDFAnnotationAppearance>;

class TkwPDFAnnotationAppearances : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Appearances"; }
  TkwPDFAnnotationAppearance* Get(TkwPDFAnnotationAppearanceState AState) const;
  // Makes the appearance for a state when it is missing.
  TkwPDFAnnotationAppearance& Ensure(TkwPDFAnnotationAppearanceState AState);
  // The single form when "AP" is itself a stream.
  TkwPDFXForm* Form() const { return FForm.get(); }
  // The normal appearance's names ("N" when it has none), then the rollover
  // ("R") and down ("D") appearance's.
  std::vector<std::string> GetNames() const;

private:
  friend TkwPDFRef<TkwPDFAnnotationAppearances> kwGetAnnotationAppearance(TkwPDFDocumentRepository&, TkwPDFObject*,
                                                                         TkwPDFBase*, const TkwPDFRectangle&);
  TkwPDFAnnotationAppearanceRef FNormal, FRollover, FDown;
  TkwPDFXFormRef FForm;
};

// The appearance set an "AP" value describes (nullptr for none). When "N"
// gives nothing and ARect is not null, the normal appearance is an empty
// form over ARect.
TkwPDFRef<TkwPDFAnnotationAppearances> kwGetAnnotationAppearance(TkwPDFDocumentRepository& ARepository,
                                                                TkwPDFObject* AParent, TkwPDFBase* AObject,
                                                                const TkwPDFRectangle& ARect);

}  // namespace kw
