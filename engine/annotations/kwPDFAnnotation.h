#pragma once
// Annotations: the objects of a page's "Annots". Each reads its dictionary
// on first use; the appearance set ("AP", "AS") decides what is drawn after
// the page content, and the flags and rectangle whether it is drawn.
#include <mutex>

#include "engine/annotations/kwPDFAnnotationAppearance.h"
#include "engine/annotations/kwPDFAnnotationBorder.h"
#include "engine/annotations/kwPDFWidgetAppearanceCharacteristics.h"
#include "engine/model/kwPDFAction.h"

namespace kw {

class TkwPDFPage;
class TkwPDFPageData;
class TkwPDFCustomAnnotation;
using TkwPDFAnnotationRef = TkwPDFRef<TkwPDFCustomAnnotation>;

// Annotation flags ("F").
enum TkwPDFAnnotationFlag : uint16_t {
  kwAnnotationInvisible = 1,
  kwAnnotationHidden = 2,
  kwAnnotationPrint = 4,
  kwAnnotationNoView = 32,
  kwAnnotationReadOnly = 64,
};

class TkwPDFCustomAnnotation : public TkwPDFObject {
public:
  // AParent is the page data of the page that holds the annotation; the
  // annotation hangs under the page itself, which outlives its data (Pack).
  explicit TkwPDFCustomAnnotation(TkwPDFObject* AParent);
  // A new annotation on a page (no dictionary: it holds what its setters give it).
  TkwPDFCustomAnnotation(TkwPDFPage* APage, const TkwPDFRectangle& ARect, uint16_t AFlags = 0);
  std::string GetTypeName() const override { return "Annot"; }

  TkwPDFPage* Page() const;
  // The page's index in the document and the rectangle.
  std::pair<int, TkwPDFRectangle> PageRect();
  // "Rect", normalized (left ≤ right, bottom ≤ top); null when absent.
  TkwPDFRectangle Rect();
  std::u16string Contents();
  std::u16string Name();
  TkwDateTime Modified();
  uint16_t Flags();
  std::string AppearanceName();
  int32_t StructParent();
  TkwPDFColor Color();
  TkwPDFAnnotationBorder* Border();
  // The appearance set, built from "AP" on first use; nullptr when none.
  TkwPDFAnnotationAppearances* Appearance();
  TkwPDFDictionary* Dictionary() const { return FDictionary.get(); }

  // True when the form is missing or draws nothing.
  virtual bool NeedsAppearanceRebuild(TkwPDFXForm* AForm);
  virtual TkwPDFRectangle GetAppearanceBBox();
  // Shown on screen: not hidden, not "NoView", a rectangle with an area.
  virtual bool IsVisible();
  // Printed: not hidden, "Print" set, a rectangle with an area.
  bool IsPrintable();
  bool IsHidden() { return (Flags() & kwAnnotationHidden) != 0; }
  // Whether the default form may stand in for a missing state form.
  virtual bool UseDefaultAppearance() { return true; }

  TkwPDFXForm* GetAppearanceForm(TkwPDFAnnotationAppearanceState AState);
  TkwPDFXForm* GetAppearanceForm(TkwPDFAnnotationAppearanceState AState, const std::string& AAppearanceName);
  // The form to draw for a state (the normal one when the state has none);
  // a missing or empty form would be redrawn by the annotation's appearance
  // builder. Without a builder the form is returned as found.
  TkwPDFXForm* EnsureAppearanceForm(TkwPDFAnnotationAppearanceState AState);
  // A new empty form over (0, 0, width, height) stored for the state.
  TkwPDFXForm* CreateAppearanceForm(TkwPDFAnnotationAppearanceState AState, const std::string& AName = {});

  // Reads the class's keys once.
  void EnsureResolved();

protected:
  // Keeps the dictionary and the raw "AP"; the keys are read on first use.
  void DoRead(TkwPDFDictionary* ADictionary) override;
  virtual void LoadProperties(TkwPDFDictionary* ADictionary);

  std::recursive_mutex FLock;
  TkwPDFPage* FPage = nullptr;
  TkwPDFDictionaryRef FDictionary;
  bool FResolved = false;
  TkwPDFRectangle FRect;
  std::u16string FContents, FName;
  TkwDateTime FModified = kwInvalidDate;
  uint16_t FFlags = 0;
  std::string FAppearanceName;
  int32_t FStructParent = kwInvalidValue;
  TkwPDFColor FColor;
  TkwPDFRef<TkwPDFAnnotationBorder> FBorder;
  TkwPDFBaseRef FAppearanceRawObject;
  TkwPDFRef<TkwPDFAnnotationAppearances> FAppearance;
  bool FAppearanceBuilt = false;
};

// Annotations that carry an action ("A") or a destination ("Dest").
class TkwPDFActionAnnotation : public TkwPDFCustomAnnotation {
public:
  using TkwPDFCustomAnnotation::TkwPDFCustomAnnotation;
  TkwPDFCustomAction* Action();
  TkwPDFDestinationInfo* DestinationInfo();
  // The action with its destination (resolved in this document), made on first use.
  TkwPDFInteractiveOperation InteractiveOperation();

protected:
  void LoadProperties(TkwPDFDictionary* ADictionary) override;
  TkwPDFActionRef FAction;
  TkwPDFDestinationInfoRef FDestinationInfo;
  TkwPDFInteractiveOperation FInteractiveOperation;
  bool FOperationMade = false;
};

enum class TkwPDFAnnotationHighlightingMode { ahmNone, ahmInvert, ahmOutline, ahmPush, ahmToggle };

class TkwPDFLinkAnnotation : public TkwPDFActionAnnotation {
public:
  using TkwPDFActionAnnotation::TkwPDFActionAnnotation;
  std::string GetTypeName() const override { return "Link"; }
  // "Rect" in page space as left, top, right, bottom (top > bottom).
  TkwRectF Bounds();
  // The URI of a URI action, else empty: the viewer shows it over the link.
  std::string Hint();
  // How the link shows that it is pressed ("H"; invert when absent).
  TkwPDFAnnotationHighlightingMode HighlightingMode() const { return FHighlightingMode; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFAnnotationHighlightingMode FHighlightingMode = TkwPDFAnnotationHighlightingMode::ahmInvert;
};

class TkwPDFWidgetAnnotation : public TkwPDFActionAnnotation {
public:
  using TkwPDFActionAnnotation::TkwPDFActionAnnotation;
  std::string GetTypeName() const override { return "Widget"; }
  TkwPDFAnnotationHighlightingMode HighlightingMode() const { return FHighlightingMode; }
  // "MK", made empty on first access when absent.
  TkwPDFWidgetAppearanceCharacteristics& AppearanceCharacteristics();
  // "BS", made with the defaults on first access when absent.
  TkwPDFAnnotationBorderStyle& BorderStyle();
  float BorderWidth() { return BorderStyle().Width(); }
  TkwPDFColor BackgroundColor() { return AppearanceCharacteristics().BackgroundColor(); }
  // The widget's own "R" (kwInvalidValue when absent).
  int32_t RotationAngle() const { return FRotationAngle; }
  TkwPDFRectangle GetAppearanceBBox() override;
  // The on state: the only normal state name, or of several the first
  // unless it is "Off", then the second; "Off" without appearances.
  std::string GetOnAppearanceName();

protected:
  // Reads "H", "MK", "BS" and "R" at once; the rest on first use.
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFAnnotationHighlightingMode FHighlightingMode = TkwPDFAnnotationHighlightingMode::ahmNone;
  TkwPDFRef<TkwPDFWidgetAppearanceCharacteristics> FAppearanceCharacteristics;
  TkwPDFRef<TkwPDFAnnotationBorderStyle> FBorderStyle;
  int32_t FRotationAngle = kwInvalidValue;
};

// The markup kinds; their own keys are read by the markup area.
class TkwPDFMarkupAnnotation : public TkwPDFActionAnnotation {
public:
  using TkwPDFActionAnnotation::TkwPDFActionAnnotation;
};

#define KW_PDF_ANNOTATION_CLASS(AClass, AParentClass, AName)        \
  class AClass : public AParentClass {                              \
  public:                                                           \
    using AParentClass::AParentClass;                               \
    std::string GetTypeName() const override { return AName; }      \
  };
#define KW_PDF_ABSTRACT_ANNOTATION_CLASS(AClass, AParentClass) \
  class AClass : public AParentClass {                         \
  public:                                                      \
    using AParentClass::AParentClass;                          \
  };
KW_PDF_ANNOTATION_CLASS(TkwPDFTextAnnotation, TkwPDFMarkupAnnotation, "Text")
KW_PDF_ANNOTATION_CLASS(TkwPDFFreeTextAnnotation, TkwPDFTextAnnotation, "FreeText")
KW_PDF_ANNOTATION_CLASS(TkwPDFFileAttachmentAnnotation, TkwPDFMarkupAnnotation, "FileAttachment")
KW_PDF_ABSTRACT_ANNOTATION_CLASS(TkwPDFShapeAnnotation, TkwPDFMarkupAnnotation)
KW_PDF_ANNOTATION_CLASS(TkwPDFCircleAnnotation, TkwPDFShapeAnnotation, "Circle")
KW_PDF_ANNOTATION_CLASS(TkwPDFSquareAnnotation, TkwPDFShapeAnnotation, "Square")
KW_PDF_ANNOTATION_CLASS(TkwPDFRedactAnnotation, TkwPDFMarkupAnnotation, "Redact")
KW_PDF_ANNOTATION_CLASS(TkwPDFStampAnnotation, TkwPDFMarkupAnnotation, "Stamp")
KW_PDF_ANNOTATION_CLASS(TkwPDFInkAnnotation, TkwPDFMarkupAnnotation, "Ink")
KW_PDF_ANNOTATION_CLASS(TkwPDFCaretAnnotation, TkwPDFMarkupAnnotation, "Caret")
KW_PDF_ABSTRACT_ANNOTATION_CLASS(TkwPDFTextMarkupAnnotation, TkwPDFMarkupAnnotation)
KW_PDF_ANNOTATION_CLASS(TkwPDFHighlightAnnotation, TkwPDFTextMarkupAnnotation, "Highlight")
KW_PDF_ANNOTATION_CLASS(TkwPDFUnderlineAnnotation, TkwPDFTextMarkupAnnotation, "Underline")
KW_PDF_ANNOTATION_CLASS(TkwPDFSquigglyAnnotation, TkwPDFTextMarkupAnnotation, "Squiggly")
KW_PDF_ANNOTATION_CLASS(TkwPDFStrikeOutAnnotation, TkwPDFTextMarkupAnnotation, "StrikeOut")
KW_PDF_ABSTRACT_ANNOTATION_CLASS(TkwPDFPathAnnotation, TkwPDFMarkupAnnotation)
KW_PDF_ANNOTATION_CLASS(TkwPDFPolygonAnnotation, TkwPDFPathAnnotation, "Polygon")
KW_PDF_ABSTRACT_ANNOTATION_CLASS(TkwPDFUnclosedPathAnnotation, TkwPDFPathAnnotation)
KW_PDF_ANNOTATION_CLASS(TkwPDFLineAnnotation, TkwPDFUnclosedPathAnnotation, "Line")
KW_PDF_ANNOTATION_CLASS(TkwPDFPolyLineAnnotation, TkwPDFUnclosedPathAnnotation, "PolyLine")
KW_PDF_ANNOTATION_CLASS(TkwPDFMovieAnnotation, TkwPDFCustomAnnotation, "Movie")

// The other standard subtypes (Screen, Sound, Watermark, …): nothing of their
// own here, but their appearances are drawn as the other readers draw them.
class TkwPDFOtherAnnotation : public TkwPDFCustomAnnotation {
public:
  TkwPDFOtherAnnotation(TkwPDFObject* AParent, std::string ASubtype)
      : TkwPDFCustomAnnotation(AParent), FSubtype(std::move(ASubtype)) {}
  std::string GetTypeName() const override { return FSubtype; }

private:
  std::string FSubtype;
};
#undef KW_PDF_ANNOTATION_CLASS
#undef KW_PDF_ABSTRACT_ANNOTATION_CLASS

// The annotations of a page data, as annotation objects, in order.
std::vector<TkwPDFAnnotationRef> kwGetPageAnnotations(TkwPDFPageData& APageData);

// Registers every annotation class by subtype with the object factory.
void kwRegisterAnnotationClasses();

}  // namespace kw
