#pragma once
// Patterns: tiling patterns (a cell of content repeated at fixed steps) and
// shading patterns (a shading used as a colour). Both map their own space
// onto the page through their matrix.
#include "engine/content/kwPDFShading.h"
#include "engine/content/kwPDFXForm.h"

namespace kw {

class TkwPDFCustomPattern;
using TkwPDFPatternRef = TkwPDFRef<TkwPDFCustomPattern>;

class TkwPDFCustomPattern : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Pattern"; }

  // A stream gives a tiling pattern and a dictionary a shading pattern,
  // whatever PatternType says; anything else gives nothing.
  // EkwPDFAbortException when the pattern is malformed.
  static TkwPDFPatternRef CreatePattern(TkwPDFCustomRepository* ARepository, TkwPDFObject* AParent,
                                        TkwPDFBase* ARawObject);

  virtual int PatternType() const = 0;
  // Pattern space to the space of the page or form the pattern is used in.
  const TkwPDFTransformationMatrix& Matrix() const { return FMatrix; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFTransformationMatrix FMatrix = TkwPDFTransformationMatrix::Create();
};

// The content of a tiling pattern's cell, drawn like a form clipped to the
// pattern's BBox (the pattern's matrix is not the cell's: it is applied by the painter).
class TkwPDFPatternCell : public TkwPDFXForm {
public:
  using TkwPDFXForm::TkwPDFXForm;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
};

class TkwPDFTilingPattern : public TkwPDFCustomPattern {
public:
  using TkwPDFCustomPattern::TkwPDFCustomPattern;
  int PatternType() const override { return 1; }
  // Coloured cells paint their own colours; uncoloured ones are shapes
  // painted in the colour given with the pattern.
  bool Colored() const { return FColored; }
  int TilingType() const { return FTilingType; }
  const TkwPDFRectangle& BoundingBox() const { return FBoundingBox; }
  double XStep() const { return FXStep; }
  double YStep() const { return FYStep; }
  // The cell's content; nothing when the pattern has no stream.
  TkwPDFXForm* Cell() const { return FCell.get(); }
  // [a 0 0 b −left·a −bottom·b] with a = AWidth / |BBox width|, b = AHeight / |BBox height|:
  // maps the BBox onto a bitmap of that size.
  TkwPDFTransformationMatrix CreateMatrix(double AWidth, double AHeight) const;
  void ReleaseLinks() override;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  bool FColored = true;
  int FTilingType = 0;
  TkwPDFRectangle FBoundingBox;
  double FXStep = 1, FYStep = 1;
  TkwPDFRef<TkwPDFPatternCell> FCell;
};

class TkwPDFShadingPattern : public TkwPDFCustomPattern {
public:
  using TkwPDFCustomPattern::TkwPDFCustomPattern;
  int PatternType() const override { return 2; }
  // Nothing when the shading is missing or unreadable (the pattern paints nothing).
  TkwPDFCustomShading* Shading() const { return FShading.get(); }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFShadingRef FShading;
};

// Registers shading and pattern creation with the model's object factory
// under "Shading" and "Pattern".
void kwRegisterShadingAndPatternClasses();

}  // namespace kw
