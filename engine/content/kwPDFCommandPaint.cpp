#include "engine/content/kwPDFCommandPaint.h"

#include <cmath>

#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFResources.h"

namespace kw {

using U = TkwPDFUtils;

// ---- sh --------------------------------------------------------------------

TkwPDFPaintShadingPatternCommand::TkwPDFPaintShadingPatternCommand(std::string AName, TkwPDFObject* AShading)
    : TkwPDFCustomNamedCommand(std::move(AName)), FShading(AShading) {}

TkwPDFPaintShadingPatternCommand::TkwPDFPaintShadingPatternCommand(TkwPDFCommandOperandStack& AOperands,
                                                                   const TkwPDFResources* AResources)
    : TkwPDFCustomNamedCommand(AOperands) {
  if (AResources) FShading = AResources->GetShading(FName);
}

void TkwPDFPaintShadingPatternCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                             const TkwPDFResources* AResources) const {
  WriteResourceName(AWriter, AContext, AResources, "Shading", FShading.get());
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFPaintShadingPatternCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFPaintShadingPatternCommand&>(AOther);
  return FName == o.FName && FShading == o.FShading;
}

// ---- Do --------------------------------------------------------------------

TkwPDFPaintXObjectCommand::TkwPDFPaintXObjectCommand(std::string AName, TkwPDFObject* AXObject,
                                                     const TkwPDFResources* AResources)
    : TkwPDFCustomNamedCommand(std::move(AName)), FXObject(AXObject), FResources(AResources) {}

TkwPDFPaintXObjectCommand::TkwPDFPaintXObjectCommand(TkwPDFCommandOperandStack& AOperands,
                                                     const TkwPDFResources* AResources)
    : TkwPDFCustomNamedCommand(AOperands), FResources(AResources) {
  if (AResources) FXObject = AResources->GetXObject(FName);
}

void TkwPDFPaintXObjectCommand::Execute(IkwPDFCommandInterpreter& I) const {
  if (!FXObject) return;
  if (auto* drawable = dynamic_cast<IkwPDFDrawableObject*>(FXObject.get()))
    drawable->Draw(I);
  else
    I.DrawXObject(FXObject.get());
}

void TkwPDFPaintXObjectCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                      const TkwPDFResources* AResources) const {
  WriteResourceName(AWriter, AContext, AResources, "XObject", FXObject.get());
  WriteKeyword(AWriter, kKeyword);
}

bool TkwPDFPaintXObjectCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFPaintXObjectCommand&>(AOther);
  return FName == o.FName && FXObject == o.FXObject;
}

// ---- inline images ---------------------------------------------------------

namespace {

struct TFilterName {
  const char* Short;
  const char* Full;
};
constexpr TFilterName kFilterNames[] = {
    {"AHx", "ASCIIHexDecode"}, {"A85", "ASCII85Decode"}, {"LZW", "LZWDecode"},   {"Fl", "FlateDecode"},
    {"RL", "RunLengthDecode"}, {"CCF", "CCITTFaxDecode"}, {"DCT", "DCTDecode"}};

// A value under the abbreviated key or the full one.
TkwPDFBase* Entry(TkwPDFDictionary* D, const char* AShort, const char* AFull) {
  TkwPDFBase* v = D->GetValue(AShort);
  return v ? v : D->GetValue(AFull);
}

}  // namespace

std::string TkwPDFPaintImageCommand::ExpandFilterName(const std::string& AName) {
  for (const auto& f : kFilterNames)
    if (AName == f.Short) return f.Full;
  return AName;
}

std::string TkwPDFPaintImageCommand::AbbreviateFilterName(const std::string& AName) {
  for (const auto& f : kFilterNames)
    if (AName == f.Full) return f.Short;
  return AName;
}

bool TkwPDFPaintImageCommand::HasEndOfDataMarker(const std::string& AFilter, std::string& AMarker) {
  std::string full = ExpandFilterName(AFilter);
  if (full == "ASCIIHexDecode") AMarker = ">";
  else if (full == "ASCII85Decode") AMarker = "~>";
  else return false;
  return true;
}

TkwPDFPaintImageCommand::TkwPDFPaintImageCommand(TkwPDFDictionary* ADictionary, TkwBytes AData,
                                                 TkwPDFCustomColorSpace* AColorSpace, std::string AColorSpaceName)
    : FDictionary(ADictionary), FData(std::move(AData)), FColorSpace(AColorSpace),
      FColorSpaceName(std::move(AColorSpaceName)) {
  TkwPDFDictionary* D = ADictionary;
  FWidth = U::ConvertToInt(Entry(D, "W", "Width"));
  FHeight = U::ConvertToInt(Entry(D, "H", "Height"));
  if (auto* b = kwAsBoolean(Entry(D, "IM", "ImageMask"))) FImageMask = b->Value();
  if (auto* b = kwAsBoolean(Entry(D, "I", "Interpolate"))) FInterpolate = b->Value();
  TkwPDFBase* bpc = Entry(D, "BPC", "BitsPerComponent");
  if (FImageMask) {
    if (bpc && U::ConvertToInt(bpc) != 1) throw EkwPDFAbortException();
    FBitsPerComponent = 1;
  } else if (bpc) {
    FBitsPerComponent = U::ConvertToInt(bpc);
  }
  if (auto* intent = kwAsName(Entry(D, "Intent", "Intent"))) FIntent = intent->Value();

  TkwPDFBase* filter = Entry(D, "F", "Filter");
  TkwPDFBase* parms = Entry(D, "DP", "DecodeParms");
  if (auto* name = kwAsName(filter)) {
    FFilters.push_back(ExpandFilterName(name->Value()));
    FDecodeParms.emplace_back(kwAsDictionary(parms));
  } else if (auto* names = kwAsArray(filter)) {
    auto* parmsArray = kwAsArray(parms);
    bool matching = parmsArray && parmsArray->Count() == names->Count();
    for (size_t i = 0; i < names->Count(); ++i) {
      auto* n = kwAsName(names->GetElement(i));
      if (!n) continue;
      FFilters.push_back(ExpandFilterName(n->Value()));
      FDecodeParms.emplace_back(matching ? kwAsDictionary(parmsArray->GetElement(i)) : nullptr);
    }
  }

  const int components = FColorSpace ? FColorSpace->ComponentCount() : 1;
  if (auto* decode = kwAsArray(Entry(D, "D", "Decode"))) {
    if (decode->Count() < static_cast<size_t>(2 * std::max(components, 1))) throw EkwPDFAbortException();
    for (size_t i = 0; i + 1 < decode->Count() && FDecode.size() < static_cast<size_t>(components); i += 2)
      FDecode.push_back({U::ConvertToDouble(decode->GetElement(i)), U::ConvertToDouble(decode->GetElement(i + 1))});
    FHasDecode = true;
  } else if (FColorSpace && !FImageMask) {
    FDecode = FColorSpace->CreateDefaultDecodeArray(FBitsPerComponent);
  } else {
    FDecode = {{0, 1}};
  }
}

int64_t TkwPDFPaintImageCommand::ExpectedLength() const {
  if (!FFilters.empty()) return -1;
  const int64_t components = FColorSpace && !FImageMask ? FColorSpace->ComponentCount() : 1;
  if (FWidth <= 0 || FHeight <= 0 || !U::IsIntegerValid(FBitsPerComponent) || FBitsPerComponent <= 0 ||
      FBitsPerComponent > 32 || components <= 0)
    return -1;
  int64_t bitsPerRow = int64_t(FWidth) * components * FBitsPerComponent;
  int64_t bytesPerRow = (bitsPerRow + 7) / 8;
  if (bytesPerRow > (int64_t(1) << 40) / FHeight) return -1;
  return bytesPerRow * FHeight;
}

void TkwPDFPaintImageCommand::Write(TkwPDFWriter& AWriter, IkwPDFCommandWriterContext* AContext,
                                    const TkwPDFResources* AResources) const {
  WriteKeyword(AWriter, "BI");
  if (FColorSpace || !FColorSpaceName.empty()) {
    WriteName(AWriter, "CS");
    if (!FColorSpaceName.empty() && TkwPDFColorSpaceFactory::CreateFamily(FColorSpaceName))
      WriteName(AWriter, FColorSpaceName);
    else if (!FColorSpaceName.empty())
      WriteName(AWriter, AContext ? AContext->GetResourceName("ColorSpace", FColorSpace.get(), FColorSpaceName,
                                                              AResources)
                                  : FColorSpaceName);
    else if (FColorSpace)
      WriteObject(AWriter, FColorSpace->WriteToObject(true).get());
  }
  WriteName(AWriter, "W");
  WriteInteger(AWriter, FWidth);
  WriteName(AWriter, "H");
  WriteInteger(AWriter, FHeight);
  if (U::IsIntegerValid(FBitsPerComponent)) {
    WriteName(AWriter, "BPC");
    WriteInteger(AWriter, FBitsPerComponent);
  }
  if (FHasDecode) {
    WriteName(AWriter, "D");
    WriteKeyword(AWriter, "[");
    for (const auto& r : FDecode) {
      WriteNumber(AWriter, r.FMin);
      WriteNumber(AWriter, r.FMax);
    }
    WriteKeyword(AWriter, "]");
  }
  if (FImageMask) {
    WriteName(AWriter, "IM");
    WriteKeyword(AWriter, "true");
  }
  if (!FIntent.empty()) {
    WriteName(AWriter, "Intent");
    WriteName(AWriter, FIntent);
  }
  if (FInterpolate) {
    WriteName(AWriter, "I");
    WriteKeyword(AWriter, "true");
  }
  if (FFilters.size() == 1) {
    WriteName(AWriter, "F");
    WriteName(AWriter, AbbreviateFilterName(FFilters[0]));
    if (FDecodeParms[0]) {
      WriteName(AWriter, "DP");
      WriteObject(AWriter, FDecodeParms[0].get());
    }
  } else if (FFilters.size() > 1) {
    WriteName(AWriter, "F");
    WriteKeyword(AWriter, "[");
    bool anyParms = false;
    for (size_t i = 0; i < FFilters.size(); ++i) {
      WriteName(AWriter, AbbreviateFilterName(FFilters[i]));
      anyParms |= static_cast<bool>(FDecodeParms[i]);
    }
    WriteKeyword(AWriter, "]");
    if (anyParms) {
      WriteName(AWriter, "DP");
      WriteKeyword(AWriter, "[");
      for (const auto& p : FDecodeParms) WriteObject(AWriter, p.get());
      WriteKeyword(AWriter, "]");
    }
  }
  WriteKeyword(AWriter, "ID");
  AWriter.WriteString(" ");
  AWriter.WriteBytes(FData);
  AWriter.WriteString("\nEI");
}

bool TkwPDFPaintImageCommand::IsSameContent(const TkwPDFCustomCommand& AOther) const {
  auto& o = static_cast<const TkwPDFPaintImageCommand&>(AOther);
  if (FData != o.FData || FWidth != o.FWidth || FHeight != o.FHeight || FBitsPerComponent != o.FBitsPerComponent ||
      FImageMask != o.FImageMask || FInterpolate != o.FInterpolate || FFilters != o.FFilters ||
      FIntent != o.FIntent || FColorSpaceName != o.FColorSpaceName || !FColorSpace != !o.FColorSpace ||
      FDecode.size() != o.FDecode.size())
    return false;
  if (FColorSpace && FColorSpace->GetTypeName() != o.FColorSpace->GetTypeName()) return false;
  for (size_t i = 0; i < FDecode.size(); ++i)
    if (!SameNumber(FDecode[i].FMin, o.FDecode[i].FMin) || !SameNumber(FDecode[i].FMax, o.FDecode[i].FMax))
      return false;
  return true;
}

}  // namespace kw
