#pragma once
// Painting resources: sh (shadings), Do (XObjects) and inline images.
#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFSimpleCommand.h"

namespace kw {

class TkwPDFPaintShadingPatternCommand : public TkwPDFCustomNamedCommand {
public:
  TkwPDFPaintShadingPatternCommand(std::string AName, TkwPDFObject* AShading);
  TkwPDFPaintShadingPatternCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  static constexpr const char* kKeyword = "sh";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override {
    if (FShading) I.DrawShading(FShading.get());
  }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  TkwPDFObject* Shading() const { return FShading.get(); }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFRef<TkwPDFObject> FShading;
};

// Do: the XObject draws itself with the interpreter.
class TkwPDFPaintXObjectCommand : public TkwPDFCustomNamedCommand {
public:
  TkwPDFPaintXObjectCommand(std::string AName, TkwPDFObject* AXObject, const TkwPDFResources* AResources);
  TkwPDFPaintXObjectCommand(TkwPDFCommandOperandStack& AOperands, const TkwPDFResources* AResources);
  static constexpr const char* kKeyword = "Do";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override;
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;
  TkwPDFObject* XObject() const { return FXObject.get(); }
  const TkwPDFResources* Resources() const { return FResources; }

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFRef<TkwPDFObject> FXObject;
  const TkwPDFResources* FResources = nullptr;  // the stream's resources, which outlive its commands
};

// BI ... ID data EI: the image's dictionary (abbreviated keys as written),
// its raw (still encoded) data and what was read from the dictionary.
class TkwPDFPaintImageCommand : public TkwPDFCustomCommand {
public:
  TkwPDFPaintImageCommand(TkwPDFDictionary* ADictionary, TkwBytes AData, TkwPDFCustomColorSpace* AColorSpace,
                          std::string AColorSpaceName);
  static constexpr const char* kKeyword = "BI";
  std::string GetName() const override { return kKeyword; }
  void Execute(IkwPDFCommandInterpreter& I) const override { I.DrawInlineImage(*this); }
  void Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
             const TkwPDFResources* AResources) const override;

  TkwPDFDictionary* Dictionary() const { return FDictionary.get(); }
  const TkwBytes& Data() const { return FData; }
  void SetData(TkwBytes AData) { FData = std::move(AData); }
  TkwPDFCustomColorSpace* ColorSpace() const { return FColorSpace.get(); }
  const std::string& ColorSpaceName() const { return FColorSpaceName; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  int32_t BitsPerComponent() const { return FBitsPerComponent; }
  bool IsImageMask() const { return FImageMask; }
  bool Interpolate() const { return FInterpolate; }
  // Full filter names, and one parameter dictionary (or null) per filter.
  const std::vector<std::string>& Filters() const { return FFilters; }
  const std::vector<TkwPDFDictionaryRef>& DecodeParms() const { return FDecodeParms; }
  // The Decode ranges (the colour space's default when absent).
  const TkwPDFRanges& Decode() const { return FDecode; }
  bool HasDecode() const { return FHasDecode; }
  const std::string& Intent() const { return FIntent; }
  // Bytes of unfiltered data the size calls for; -1 with a filter or a bad size.
  int64_t ExpectedLength() const;

  // Full filter name of an abbreviation ("AHx" → "ASCIIHexDecode"); others unchanged.
  static std::string ExpandFilterName(const std::string& AName);
  static std::string AbbreviateFilterName(const std::string& AName);
  // True when the filter ends its data with a marker ("~>" or ">").
  static bool HasEndOfDataMarker(const std::string& AFilter, std::string& AMarker);

protected:
  bool IsSameContent(const TkwPDFCustomCommand& AOther) const override;

private:
  TkwPDFDictionaryRef FDictionary;
  TkwBytes FData;
  TkwPDFColorSpaceRef FColorSpace;
  std::string FColorSpaceName;
  int32_t FWidth = 0, FHeight = 0, FBitsPerComponent = kwInvalidValue;
  bool FImageMask = false, FInterpolate = false, FHasDecode = false;
  std::vector<std::string> FFilters;
  std::vector<TkwPDFDictionaryRef> FDecodeParms;
  TkwPDFRanges FDecode;
  std::string FIntent;
};

}  // namespace kw
