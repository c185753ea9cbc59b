#include "engine/fonts/kwPDFFontEncoding.h"

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/fonts/kwPDFPredefinedCMaps.h"

namespace kw {

namespace {

TkwPDFBase* Resolve(const TkwPDFObject* AOwner, TkwPDFBase* AValue) {
  if (!AValue || AValue->ObjectType() != TkwPDFBaseType::otIndirectReference) return AValue;
  TkwPDFDocumentRepository* repository = AOwner ? AOwner->GetRepository() : nullptr;
  return repository ? repository->ResolveReference(AValue) : nullptr;
}

const char* BaseTypeName(TkwBaseEncoding ABase) {
  switch (ABase) {
    case TkwBaseEncoding::StandardEncoding: return "StandardEncoding";
    case TkwBaseEncoding::WinAnsiEncoding: return "WinAnsiEncoding";
    case TkwBaseEncoding::MacRomanEncoding: return "MacRomanEncoding";
    case TkwBaseEncoding::Symbol: return "Symbol";
    case TkwBaseEncoding::ZapfDingbats: return "ZapfDingbats";
  }
  return "StandardEncoding";
}

TkwPDFRef<TkwPDFSimpleFontEncoding> EncodingByName(TkwPDFObject* AParent, const std::string& AName,
                                                   const std::string& ABaseFont, bool AUseDefault) {
  if (AName == "WinAnsiEncoding") return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFWinAnsiEncoding(AParent));
  if (AName == "MacRomanEncoding") return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFMacRomanEncoding(AParent));
  if (AName == "Symbol") return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFSymbolEncoding(AParent));
  if (AName == "ZapfDingbats") return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFZapfDingbatsEncoding(AParent));
  if (AName == "PDFDocEncoding") return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFDocEncoding(AParent));
  if (AUseDefault) {
    if (ABaseFont == "Symbol") return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFSymbolEncoding(AParent));
    if (ABaseFont == "ZapfDingbats") return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFZapfDingbatsEncoding(AParent));
  }
  return TkwPDFRef<TkwPDFSimpleFontEncoding>(new TkwPDFStandardEncoding(AParent));
}

TkwPDFStringCommandData TwoByteCodes(const TkwBytes& ABytes, const std::vector<double>* AOffsets, bool AKeepCodes) {
  TkwPDFStringCommandData data;
  data.FCharCodes.reserve(ABytes.size() / 2);
  data.FOffsets.reserve(ABytes.size() / 2 + 1);
  for (size_t i = 0; i + 1 < ABytes.size(); i += 2) {
    data.FCharCodes.push_back({static_cast<uint32_t>(i), AKeepCodes ? 2u : 0u});
    data.FStr.push_back(AKeepCodes ? static_cast<char16_t>(ABytes[i] << 8 | ABytes[i + 1]) : u'\0');
    data.FOffsets.push_back(AOffsets && i < AOffsets->size() ? (*AOffsets)[i] : 0.0);
  }
  data.FOffsets.push_back(0);
  return data;
}

// Splits by a CMap: the longest mapped code; an unmapped position forms a
// code of the code space's length (predefined maps, CID 0) or a one-byte
// code with CID AUnmappedValue.
TkwPDFStringCommandData SplitByMapping(const TkwPDFCharacterMapping& AMapping, const TkwBytes& ABytes,
                                       const std::vector<double>* AOffsets, bool AUseCodeSpace,
                                       char16_t AUnmappedValue, const TkwPDFCompositeFontEncoding* AFallback) {
  TkwPDFStringCommandData data;
  size_t p = 0;
  while (p < ABytes.size()) {
    TkwPDFCharacterMappingSearchResult r = AMapping.FindCode(ABytes.data(), ABytes.size(), p);
    size_t length = static_cast<size_t>(r.CodeLength);
    char16_t value = AUnmappedValue;
    if (r.Found()) {
      value = r.CID >= 0 ? static_cast<char16_t>(std::min<int32_t>(r.CID, 0xFFFF)) : (r.Value.empty() ? u'\0' : r.Value[0]);
    } else if (AFallback) {
      TkwBytes rest(ABytes.begin() + static_cast<std::ptrdiff_t>(p), ABytes.end());
      TkwPDFStringCommandData sub = AFallback->GetStringData(rest, nullptr);
      if (!sub.FCharCodes.empty() && sub.FCharCodes[0].Length != 0) {
        length = sub.FCharCodes[0].Length;
        value = sub.FStr[0];
      }
    }
    if (length == 0 && AUseCodeSpace) {
      length = AMapping.CodeSpaceLength(ABytes.data(), ABytes.size(), p);
      value = 0;
    }
    if (length == 0) length = 1;
    length = std::min(length, ABytes.size() - p);
    data.FCharCodes.push_back({static_cast<uint32_t>(p), static_cast<uint32_t>(length)});
    data.FStr.push_back(value);
    data.FOffsets.push_back(AOffsets && p < AOffsets->size() ? (*AOffsets)[p] : 0.0);
    p += length;
  }
  data.FOffsets.push_back(0);
  return data;
}

// Unicode from the code bytes of a Unicode-based CMap, by its name's form.
std::u16string UnicodeFromCode(const std::string& AName, const TkwBytes& ACode) {
  std::u16string out;
  if (AName.find("UTF8") != std::string::npos) {
    std::string s(ACode.begin(), ACode.end());
    return TkwPDFUtils::FromUTF8(s);
  }
  if (AName.find("UTF32") != std::string::npos) {
    if (ACode.size() != 4) return {};
    uint32_t v = static_cast<uint32_t>(ACode[0]) << 24 | ACode[1] << 16 | ACode[2] << 8 | ACode[3];
    if (v > 0x10FFFF) return {};
    if (v > 0xFFFF) {
      v -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(v));
    }
    return out;
  }
  for (size_t i = 0; i + 1 < ACode.size(); i += 2) out.push_back(static_cast<char16_t>(ACode[i] << 8 | ACode[i + 1]));
  if (ACode.size() == 1) out.push_back(ACode[0]);
  return out;
}

}  // namespace

// ---- CID system info ----

void TkwPDFCIDSystemInfo::DoRead(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  std::string s;
  if (ADictionary->TryGetString("Registry", s)) FRegistry = s;
  if (ADictionary->TryGetString("Ordering", s)) FOrdering = s;
  FSupplement = ADictionary->GetInteger("Supplement", 0);
}

// ---- simple ----

TkwPDFSimpleFontEncoding::TkwPDFSimpleFontEncoding(TkwPDFObject* AParent, TkwBaseEncoding ABase)
    : TkwPDFCustomEncoding(AParent), FBase(ABase), FTable(kwBaseEncodingTable(ABase)) {}

std::string TkwPDFSimpleFontEncoding::GetTypeName() const { return BaseTypeName(FBase); }

TkwPDFStringCommandData TkwPDFSimpleFontEncoding::GetStringData(const TkwBytes& ABytes,
                                                                const std::vector<double>* AGlyphOffsets) const {
  TkwPDFStringCommandData data;
  data.FCharCodes.reserve(ABytes.size());
  data.FStr.reserve(ABytes.size());
  data.FOffsets.reserve(ABytes.size() + 1);
  for (size_t i = 0; i < ABytes.size(); ++i) {
    data.FCharCodes.push_back({static_cast<uint32_t>(i), 1});
    data.FStr.push_back(ABytes[i]);
    data.FOffsets.push_back(OffsetAt(AGlyphOffsets, i));
  }
  data.FOffsets.push_back(0);
  return data;
}

std::string TkwPDFSimpleFontEncoding::GetGlyphName(int32_t ACode) const {
  int32_t code = ACode & 0xFF;
  if (auto it = FDifferences.find(code); it != FDifferences.end()) return it->second;
  if (FProgramEncoding && ShouldUseEmbeddedFontEncoding() && static_cast<size_t>(code) < FProgramEncoding->size() &&
      !(*FProgramEncoding)[static_cast<size_t>(code)].empty())
    return (*FProgramEncoding)[static_cast<size_t>(code)];
  if (FTable && FTable[code]) return FTable[code];
  return ".notdef";
}

void TkwPDFSimpleFontEncoding::ReadDifferences(const TkwPDFArray& ADifferences) {
  int64_t code = 0;
  for (const TkwPDFBaseRef& element : ADifferences.Elements()) {
    TkwPDFBase* value = Resolve(this, element.get());
    if (auto* number = kwAsNumber(value)) {
      code = static_cast<int64_t>(number->AsDouble());
    } else if (auto* name = kwAsString(value)) {
      if (code >= 0 && code <= 255) FDifferences[static_cast<int32_t>(code)] = name->Value();
      ++code;
    }
  }
}

TkwPDFRef<TkwPDFSimpleFontEncoding> kwCreateSimpleFontEncoding(TkwPDFObject* AParent, TkwPDFBase* AValue,
                                                               const std::string& ABaseFont, bool AHasValue) {
  if (!AHasValue) return EncodingByName(AParent, "", ABaseFont, true);
  AValue = Resolve(AParent, AValue);
  if (auto* name = kwAsString(AValue)) return EncodingByName(AParent, name->Value(), ABaseFont, false);
  TkwPDFDictionary* dict = kwAsDictionaryOrStreamDictionary(AValue);
  if (!dict) return nullptr;
  TkwPDFRef<TkwPDFSimpleFontEncoding> encoding;
  TkwPDFBase* base = dict->GetObject("BaseEncoding");
  if (auto* baseName = kwAsString(base)) {
    encoding = EncodingByName(AParent, baseName->Value(), ABaseFont, false);
  } else if (auto* baseDict = kwAsDictionary(base)) {
    std::string s;
    baseDict->TryGetString("BaseEncoding", s);
    encoding = EncodingByName(AParent, s, ABaseFont, false);
  } else {
    encoding = EncodingByName(AParent, "", ABaseFont, true);
  }
  if (auto* differences = kwAsArray(dict->GetObject("Differences"))) encoding->ReadDifferences(*differences);
  return encoding;
}

// ---- composite ----

TkwPDFStringCommandData TkwPDFCustomIdentityEncoding::GetStringData(const TkwBytes& ABytes,
                                                                    const std::vector<double>* AGlyphOffsets) const {
  return TwoByteCodes(ABytes, AGlyphOffsets, true);
}

TkwPDFPredefinedCompositeFontEncoding::TkwPDFPredefinedCompositeFontEncoding(TkwPDFObject* AParent, std::string AName)
    : TkwPDFCompositeFontEncoding(AParent), FName(std::move(AName)) {
  FMapping = TkwPDFPredefinedCMaps::Load(FName, &FCollection);
}

TkwPDFStringCommandData TkwPDFPredefinedCompositeFontEncoding::GetStringData(
    const TkwBytes& ABytes, const std::vector<double>* AGlyphOffsets) const {
  if (!FMapping) return TwoByteCodes(ABytes, AGlyphOffsets, false);
  return SplitByMapping(*FMapping, ABytes, AGlyphOffsets, true, 0, nullptr);
}

std::u16string TkwPDFPredefinedCompositeFontEncoding::CodeToUnicode(const TkwBytes& ACode) const {
  if (FName.rfind("Uni", 0) != 0 || ACode.empty()) return {};
  return UnicodeFromCode(FName, ACode);
}

const std::vector<std::string>& TkwPDFPredefinedCompositeFontEncoding::HorizontalNames() {
  static const std::vector<std::string> names{
      "GB-EUC-H", "GBpc-EUC-H", "GBK-EUC-H", "GBKp-EUC-H", "GBK2K-H", "UniGB-UCS2-H", "UniGB-UTF16-H", "B5pc-H",
      "HKscs-B5-H", "ETen-B5-H", "ETenms-B5-H", "CNS-EUC-H", "UniCNS-UCS2-H", "UniCNS-UTF16-H", "83pv-RKSJ-H",
      "90ms-RKSJ-H", "90msp-RKSJ-H", "90pv-RKSJ-H", "Add-RKSJ-H", "EUC-H", "Ext-RKSJ-H", "H", "UniJIS-UCS2-H",
      "UniJIS-UCS2-HW-H", "UniJIS-UTF16-H", "KSC-EUC-H", "KSCms-UHC-H", "KSCms-UHC-HW-H", "KSCpc-EUC-H",
      "UniKS-UCS2-H", "UniKS-UTF16-H"};
  return names;
}

const std::vector<std::string>& TkwPDFPredefinedCompositeFontEncoding::VerticalNames() {
  static const std::vector<std::string> names{
      "GB-EUC-V", "GBpc-EUC-V", "GBK-EUC-V", "GBKp-EUC-V", "GBK2K-V", "UniGB-UCS2-V", "UniGB-UTF16-V", "B5pc-V",
      "HKscs-B5-V", "ETen-B5-V", "ETenms-B5-V", "CNS-EUC-V", "UniCNS-UCS2-V", "UniCNS-UTF16-V", "90ms-RKSJ-V",
      "90msp-RKSJ-V", "Add-RKSJ-V", "EUC-V", "Ext-RKSJ-V", "V", "UniJIS-UCS2-V", "UniJIS-UCS2-HW-V",
      "UniJIS-UTF16-V", "KSC-EUC-V", "KSCms-UHC-V", "KSCms-UHC-HW-V", "UniKS-UCS2-V", "UniKS-UTF16-V"};
  return names;
}

bool TkwPDFCustomCompositeFontEncoding::IsVertical() const {
  return FWMode == 1 || (FCharacterMapping && FCharacterMapping->WMode() == 1);
}

TkwPDFStringCommandData TkwPDFCustomCompositeFontEncoding::GetStringData(
    const TkwBytes& ABytes, const std::vector<double>* AGlyphOffsets) const {
  if (!FCharacterMapping) {
    if (FBaseEncoding) return FBaseEncoding->GetStringData(ABytes, AGlyphOffsets);
    return TwoByteCodes(ABytes, AGlyphOffsets, true);
  }
  return SplitByMapping(*FCharacterMapping, ABytes, AGlyphOffsets, false, u' ', FBaseEncoding.get());
}

std::u16string TkwPDFCustomCompositeFontEncoding::CodeToUnicode(const TkwBytes& ACode) const {
  return FBaseEncoding ? FBaseEncoding->CodeToUnicode(ACode) : std::u16string();
}

std::string TkwPDFCustomCompositeFontEncoding::Collection() const {
  if (FCIDSystemInfo) return FCIDSystemInfo->Collection();
  return FBaseEncoding ? FBaseEncoding->Collection() : std::string();
}

void TkwPDFCustomCompositeFontEncoding::ReadStream(TkwPDFDictionary* ADictionary, TkwPDFStream* AStream, int ADepth) {
  if (ADictionary) {
    FName = ADictionary->GetName("CMapName");
    FWMode = ADictionary->GetInteger("WMode", 0);
    if (ADictionary->Contains("UseCMap"))
      FBaseEncoding = kwCreateCompositeFontEncoding(this, ADictionary->GetObject("UseCMap"), true, ADepth + 1);
    if (TkwPDFDictionary* info = kwAsDictionary(ADictionary->GetObject("CIDSystemInfo"))) {
      FCIDSystemInfo = new TkwPDFCIDSystemInfo(this);
      FCIDSystemInfo->Read(info);
    }
  }
  if (!AStream) return;
  TkwBytes data;
  try {
    data = AStream->UncompressedData();
  } catch (const EkwPDFError&) {
    return;
  }
  FCharacterMapping = TkwPDFCharacterMapping::Create(data);
  FData = std::move(data);
  if (FCharacterMapping && FName.empty()) FName = FCharacterMapping->CMapName();
  // A "usecmap" inside the stream names its base when the dictionary does not.
  if (FCharacterMapping && !FBaseEncoding && !FCharacterMapping->UseCMap().empty()) {
    TkwPDFRef<TkwPDFName> name(new TkwPDFName(FCharacterMapping->UseCMap()));
    FBaseEncoding = kwCreateCompositeFontEncoding(this, name.get(), true, ADepth + 1);
  }
}

TkwPDFCompositeFontEncodingRef kwCreateCompositeFontEncoding(TkwPDFObject* AParent, TkwPDFBase* AValue, bool AHasValue,
                                                             int ADepth) {
  if (!AHasValue) return TkwPDFCompositeFontEncodingRef(new TkwPDFHorizontalIdentityEncoding(AParent));
  AValue = Resolve(AParent, AValue);
  if (auto* name = kwAsName(AValue)) {
    const std::string& n = name->Value();
    if (n == "Identity-V") return TkwPDFCompositeFontEncodingRef(new TkwPDFVerticalIdentityEncoding(AParent));
    if (n == "Identity-H") return TkwPDFCompositeFontEncodingRef(new TkwPDFHorizontalIdentityEncoding(AParent));
    return TkwPDFCompositeFontEncodingRef(new TkwPDFPredefinedCompositeFontEncoding(AParent, n));
  }
  TkwPDFStream* stream = kwAsStream(AValue);
  TkwPDFDictionary* dict = kwAsDictionaryOrStreamDictionary(AValue);
  if (!stream && dict) stream = dict->StreamRef();
  if (!stream || ADepth > TkwPDFPredefinedCMaps::kMaxUseCMapDepth) return nullptr;
  TkwPDFRef<TkwPDFCustomCompositeFontEncoding> encoding(new TkwPDFCustomCompositeFontEncoding(AParent));
  encoding->ReadStream(stream->Dictionary(), stream, ADepth);
  return TkwPDFCompositeFontEncodingRef(encoding.get());
}

}  // namespace kw
