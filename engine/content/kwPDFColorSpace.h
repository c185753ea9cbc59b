#pragma once
// Colour spaces: the base every family derives from, and the factory that
// makes a space from a name, an array or a resource name.
//
// A colour space is immutable once read; conversions are const and need no
// lock, so one space may serve several render threads.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/model/kwPDFObject.h"
#include "engine/content/kwPDFColor.h"

namespace kw {

class TkwPDFResources;
class TkwPDFCustomColorSpace;
using TkwPDFColorSpaceRef = TkwPDFRef<TkwPDFCustomColorSpace>;

class TkwPDFCustomColorSpace : public TkwPDFObject {
public:
  // Spaces inside spaces (bases, alternates) are read up to this depth.
  static constexpr int kMaxNesting = 8;

  TkwPDFCustomColorSpace(int AComponentCount = 1) : FComponentCount(AComponentCount) {}

  // The family name ("DeviceRGB", "Indexed", ...).
  std::string GetTypeName() const override = 0;
  // The inline-image abbreviation; the type name where there is none.
  virtual std::string GetShortTypeName() const { return GetTypeName(); }
  virtual int GetComponentCount() const { return FComponentCount; }
  int ComponentCount() const { return GetComponentCount(); }
  TkwPDFCustomColorSpace* AlternateColorSpace() const { return FAlternateColorSpace.get(); }
  // Whether an array of that many elements can describe this family.
  virtual bool IsArraySizeValid(size_t /*ACount*/) const { return true; }
  // Reads the family's array form; EkwPDFAbortException when malformed.
  virtual void ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth);
  // The space as a PDF object for writing: the short name when
  // IsInlineWriting is set, otherwise the type name, with the family's
  // operands in an array where it has any.
  TkwPDFBaseRef WriteToObject() const { return WriteToObject(FIsInlineWriting); }
  virtual TkwPDFBaseRef WriteToObject(bool AInline) const;
  bool IsInlineWriting() const { return FIsInlineWriting; }
  void SetInlineWriting(bool AValue) { FIsInlineWriting = AValue; }
  // The resource name the space was found under, when it came from one.
  const std::string& Name() const { return FName; }
  void SetName(std::string AName) { FName = std::move(AName); }

  // Components in this space to components of its output: device
  // components (gray, RGB or CMYK) or, for the other families, RGB.
  virtual std::vector<double> Transform(const std::vector<double>& AComponents) const { return AComponents; }
  // The colour with its pattern kept, as the colour operators store it.
  TkwPDFColor Transform(const TkwPDFColor& AColor) const;
  // The colour as a three-component RGB colour (use as another space's alternate).
  virtual TkwPDFColor AlternateTransform(const TkwPDFColor& AColor) const;
  // The colour as RGB for painting.
  TkwPDFARGBColor ToARGB(const std::vector<double>& AComponents) const;
  // The image decode ranges that leave samples unchanged: [0 1] per component here.
  virtual TkwPDFRanges CreateDefaultDecodeArray(int ABitsPerComponent) const;
  // Converts a scanline of AWidth pixels of ComponentCount 8-bit samples into
  // RGB bytes. A sample v stands for Dmin + v × (Dmax − Dmin) / 255 of
  // ADecode, or of the default decode ranges for 8 bits when ADecode is
  // null or has another count (Indexed: the sample is the index).
  virtual void TransformScanline(const uint8_t* ASource, size_t AWidth, uint8_t* ARGB,
                                 const TkwPDFRanges* ADecode = nullptr) const;

protected:
  TkwPDFColorSpaceRef FAlternateColorSpace;
  int FComponentCount;
  bool FIsInlineWriting = false;
  std::string FName;
  // The array the space was read from, kept for writing it back.
  TkwPDFRef<TkwPDFArray> FSourceArray;
};

// Makes colour spaces. Family names (and the inline abbreviations G, RGB,
// CMYK, I) are looked up in a registry of classes.
class TkwPDFColorSpaceFactory {
public:
  using TCreator = std::function<TkwPDFColorSpaceRef()>;

  // From a name, a string, an array whose first element names the family, or
  // a reference to one of these. A name that is no family is looked up in
  // AResources when given. Nothing for anything else or an unknown family;
  // EkwPDFAbortException when a known family's array is malformed.
  static TkwPDFColorSpaceRef CreateColorSpace(TkwPDFCustomRepository* ARepository, TkwPDFBase* ARawObject,
                                              const TkwPDFResources* AResources = nullptr, int ADepth = 0);
  static TkwPDFColorSpaceRef CreateColorSpace(const std::string& AName, const TkwPDFResources* AResources = nullptr);
  // Whether the family is complete only when read from an array; its bare
  // name is malformed (EkwPDFAbortException from CreateColorSpace).
  static bool NeedsParameters(const std::string& AName);
  // A fresh space of a registered family, not yet read; nothing when unknown.
  static TkwPDFColorSpaceRef CreateFamily(const std::string& AName);
  // Adds a family under a name (start-up only).
  static void RegisterFamily(const std::string& AName, TCreator ACreator);
};

// Registers colour-space creation with the model's object factory under
// "ColorSpace" (once per process).
void kwRegisterColorSpaceClasses();

}  // namespace kw
