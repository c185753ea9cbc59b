#pragma once
// Form XObjects, transparency groups and the soft masks built on them.
#include <mutex>

#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFCommand.h"
#include "engine/content/kwPDFFunction.h"

namespace kw {

// A group's attributes ("Group" of a form or a page).
class TkwPDFTransparencyGroup : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Group"; }
  TkwPDFCustomColorSpace* ColorSpace() const { return FColorSpace.get(); }
  bool FIsolated = false;
  bool FKnockout = false;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFColorSpaceRef FColorSpace;
};

class TkwPDFXForm : public TkwPDFObject, public IkwPDFDrawableObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "XObject"; }

  // An absent BBox is all zeros.
  const TkwPDFRectangle& BBox() const { return FBBox; }
  const TkwPDFTransformationMatrix& Matrix() const { return FMatrix; }
  // The form's own resources, else those it was found in.
  TkwPDFResources* Resources() const { return FResources ? FResources.get() : FParentResources.get(); }
  void SetParentResources(TkwPDFResources* AResources) { FParentResources = AResources; }
  // The parsed content, built once (under the process-wide form lock).
  TkwPDFCommandList* Commands();
  // Drops the parsed content and makes AData (plain content bytes) the
  // form's stream; the next Commands() parses it. The stream read from the
  // file is left as it is (other users may share it).
  void ReplaceCommands(const TkwBytes& AData);
  // The matrix that maps the form's box, under its matrix, onto ARect.
  TkwPDFTransformationMatrix GetTransformationMatrix(const TkwPDFRectangle& ARect) const;
  void Draw(IkwPDFCommandInterpreter& AInterpreter) override;
  void ReleaseLinks() override;
  // The optional-content group or membership dictionary of the form (OC), or null.
  TkwPDFBase* OptionalContent() const { return FOptionalContent.get(); }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFRef<TkwPDFStream> FStream;
  TkwPDFBaseRef FOptionalContent;
  TkwPDFRectangle FBBox;
  TkwPDFTransformationMatrix FMatrix = TkwPDFTransformationMatrix::Create();
  TkwPDFResourcesRef FResources, FParentResources;
  TkwPDFRef<TkwPDFCommandList> FCommands;
  bool FCommandsBuilt = false;
};

class TkwPDFXFormGroup : public TkwPDFXForm {
public:
  using TkwPDFXForm::TkwPDFXForm;
  TkwPDFTransparencyGroup* Group() const { return FGroup.get(); }
  void Draw(IkwPDFCommandInterpreter& AInterpreter) override;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFRef<TkwPDFTransparencyGroup> FGroup;
};

// A soft mask ("SMask" of an ExtGState).
class TkwPDFCustomSoftMask : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Mask"; }
  TkwPDFXFormGroup* TransparencyGroup() const { return FTransparencyGroup.get(); }
  TkwPDFCustomFunction* TransparencyFunction() const { return FTransparencyFunction.get(); }
  virtual bool IsSame(const TkwPDFCustomSoftMask*) const { return false; }
  // Makes the mask a dictionary describes: Luminosity, Alpha, or none.
  static TkwPDFRef<TkwPDFCustomSoftMask> Create(TkwPDFDocumentRepository& ARepository, TkwPDFObject* AParent,
                                                TkwPDFBase* AValue);

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFRef<TkwPDFXFormGroup> FTransparencyGroup;
  TkwPDFFunctionRef FTransparencyFunction;
};

class TkwPDFLuminositySoftMask : public TkwPDFCustomSoftMask {
public:
  using TkwPDFCustomSoftMask::TkwPDFCustomSoftMask;
  const TkwPDFColor& BackdropColor() const { return FBackdropColor; }

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  TkwPDFColor FBackdropColor;
};

class TkwPDFAlphaSoftMask : public TkwPDFCustomSoftMask {
public:
  using TkwPDFCustomSoftMask::TkwPDFCustomSoftMask;
};

class TkwPDFEmptySoftMask : public TkwPDFCustomSoftMask {
public:
  using TkwPDFCustomSoftMask::TkwPDFCustomSoftMask;
  bool IsSame(const TkwPDFCustomSoftMask* AOther) const override { return AOther == this; }
};

// Registers form XObjects with the model.
void kwRegisterFormClasses();

}  // namespace kw
