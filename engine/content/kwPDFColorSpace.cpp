#include "engine/content/kwPDFColorSpace.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/model/kwPDFObjectFactory.h"
#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFCIEBasedColorSpace.h"
#include "engine/content/kwPDFDeviceColorSpace.h"
#include "engine/content/kwPDFFunction.h"
#include "engine/content/kwPDFICCBasedColorSpace.h"
#include "engine/content/kwPDFIndexedColorSpace.h"
#include "engine/content/kwPDFPatternColorSpace.h"
#include "engine/content/kwPDFSpecialColorSpace.h"

namespace kw {

using U = TkwPDFUtils;

// ---- base ------------------------------------------------------------------

void TkwPDFCustomColorSpace::ReadFromArray(TkwPDFCustomRepository*, TkwPDFArray* AArray, int) {
  FSourceArray = AArray;
}

TkwPDFBaseRef TkwPDFCustomColorSpace::WriteToObject(bool AInline) const {
  if (FSourceArray) return TkwPDFBaseRef(FSourceArray.get());
  return TkwPDFBaseRef(new TkwPDFName(AInline ? GetShortTypeName() : GetTypeName()));
}

TkwPDFColor TkwPDFCustomColorSpace::Transform(const TkwPDFColor& AColor) const {
  return TkwPDFColor(AColor.Pattern(), Transform(AColor.Components()));
}

TkwPDFColor TkwPDFCustomColorSpace::AlternateTransform(const TkwPDFColor& AColor) const {
  return TkwPDFARGBColor(TkwPDFColor(Transform(AColor.Components()))).ToPDFColor();
}

TkwPDFARGBColor TkwPDFCustomColorSpace::ToARGB(const std::vector<double>& AComponents) const {
  return TkwPDFARGBColor(TkwPDFColor(Transform(AComponents)));
}

TkwPDFRanges TkwPDFCustomColorSpace::CreateDefaultDecodeArray(int) const {
  return TkwPDFRanges(static_cast<size_t>(std::max(0, ComponentCount())), TkwPDFRange{0, 1});
}

void TkwPDFCustomColorSpace::TransformScanline(const uint8_t* S, size_t AWidth, uint8_t* D,
                                               const TkwPDFRanges* ADecode) const {
  const int n = ComponentCount();
  if (n <= 0) {
    std::fill(D, D + AWidth * 3, 0);
    return;
  }
  TkwPDFRanges decode =
      ADecode && ADecode->size() == static_cast<size_t>(n) ? *ADecode : CreateDefaultDecodeArray(8);
  decode.resize(static_cast<size_t>(n), TkwPDFRange{0, 1});
  std::vector<double> components(static_cast<size_t>(n));
  auto convert = [&](const uint8_t* pixel, uint8_t* out) {
    for (int c = 0; c < n; ++c) {
      const TkwPDFRange& r = decode[static_cast<size_t>(c)];
      components[static_cast<size_t>(c)] = r.FMin + pixel[c] * (r.FMax - r.FMin) / 255.0;
    }
    TkwPDFARGBColor rgb = ToARGB(components);
    out[0] = kwUnitToByte(rgb.FRed);
    out[1] = kwUnitToByte(rgb.FGreen);
    out[2] = kwUnitToByte(rgb.FBlue);
  };
  if (n == 1 && AWidth > 256) {
    // One component has at most 256 values: convert each once.
    uint8_t table[256 * 3];
    for (int v = 0; v < 256; ++v) {
      uint8_t sample = static_cast<uint8_t>(v);
      convert(&sample, table + v * 3);
    }
    for (size_t i = 0; i < AWidth; ++i, D += 3) {
      const uint8_t* t = table + S[i] * 3;
      D[0] = t[0];
      D[1] = t[1];
      D[2] = t[2];
    }
    return;
  }
  for (size_t i = 0; i < AWidth; ++i, S += n, D += 3) convert(S, D);
}

// ---- factory ---------------------------------------------------------------

namespace {

struct TFamilyRegistry {
  std::unordered_map<std::string, TkwPDFColorSpaceFactory::TCreator> Families;
  TFamilyRegistry() {
    auto add = [this](std::initializer_list<const char*> ANames, TkwPDFColorSpaceFactory::TCreator ACreator) {
      for (const char* name : ANames) Families.emplace(name, ACreator);
    };
    add({"DeviceGray", "G"}, [] { return TkwPDFColorSpaceRef(new TkwPDFGrayDeviceColorSpace()); });
    add({"DeviceRGB", "RGB"}, [] { return TkwPDFColorSpaceRef(new TkwPDFRGBDeviceColorSpace()); });
    // CalCMYK is read as DeviceCMYK, as PDF 1.2 and later direct.
    add({"DeviceCMYK", "CMYK", "CalCMYK"}, [] { return TkwPDFColorSpaceRef(new TkwPDFCMYKDeviceColorSpace()); });
    add({"CalGray"}, [] { return TkwPDFColorSpaceRef(new TkwPDFCalGrayColorSpace()); });
    add({"CalRGB"}, [] { return TkwPDFColorSpaceRef(new TkwPDFCalRGBColorSpace()); });
    add({"Lab"}, [] { return TkwPDFColorSpaceRef(new TkwPDFLabColorSpace()); });
    add({"ICCBased"}, [] { return TkwPDFColorSpaceRef(new TkwPDFICCBasedColorSpace()); });
    add({"Indexed", "I"}, [] { return TkwPDFColorSpaceRef(new TkwPDFIndexedColorSpace()); });
    add({"Separation"}, [] { return TkwPDFColorSpaceRef(new TkwPDFSeparationColorSpace()); });
    add({"DeviceN"}, [] { return TkwPDFColorSpaceRef(new TkwPDFDeviceNColorSpace()); });
    add({"NChannel"}, [] { return TkwPDFColorSpaceRef(new TkwPDFNChannelColorSpace()); });
    add({"Pattern"}, [] { return TkwPDFColorSpaceRef(new TkwPDFPatternColorSpace()); });
  }
};

TFamilyRegistry& Registry() {
  static TFamilyRegistry registry;
  return registry;
}

TkwPDFColorSpaceRef FromResources(const std::string& AName, const TkwPDFResources* AResources) {
  if (!AResources) return nullptr;
  return TkwPDFColorSpaceRef(dynamic_cast<TkwPDFCustomColorSpace*>(AResources->GetColorSpace(AName)));
}

}  // namespace

TkwPDFColorSpaceRef TkwPDFColorSpaceFactory::CreateFamily(const std::string& AName) {
  auto& families = Registry().Families;
  auto it = families.find(AName);
  return it == families.end() ? nullptr : it->second();
}

void TkwPDFColorSpaceFactory::RegisterFamily(const std::string& AName, TCreator ACreator) {
  Registry().Families[AName] = std::move(ACreator);
}

bool TkwPDFColorSpaceFactory::NeedsParameters(const std::string& AName) {
  // These families are read from an array (base space, lookup, tint
  // transform, profile); a bare name leaves them without what they convert with.
  static const std::unordered_set<std::string> kFamilies = {"Indexed", "I", "Separation", "DeviceN",
                                                             "NChannel", "ICCBased"};
  return kFamilies.count(AName) > 0;
}

TkwPDFColorSpaceRef TkwPDFColorSpaceFactory::CreateColorSpace(const std::string& AName,
                                                              const TkwPDFResources* AResources) {
  if (NeedsParameters(AName)) {
    // A resource may carry the family's name; otherwise the space is malformed.
    if (TkwPDFColorSpaceRef space = FromResources(AName, AResources)) return space;
    throw EkwPDFAbortException();
  }
  if (TkwPDFColorSpaceRef space = CreateFamily(AName)) return space;
  return FromResources(AName, AResources);
}

TkwPDFColorSpaceRef TkwPDFColorSpaceFactory::CreateColorSpace(TkwPDFCustomRepository* ARepository,
                                                              TkwPDFBase* ARawObject,
                                                              const TkwPDFResources* AResources, int ADepth) {
  if (ADepth > TkwPDFCustomColorSpace::kMaxNesting) throw EkwPDFAbortException();
  TkwPDFBase* object = kwfn::Resolve(ARepository, ARawObject);
  if (!object) return nullptr;
  if (auto* space = dynamic_cast<TkwPDFCustomColorSpace*>(object)) return TkwPDFColorSpaceRef(space);
  if (auto* name = kwAsString(object)) return CreateColorSpace(name->Value(), AResources);
  auto* array = kwAsArray(object);
  if (!array || array->Count() == 0) return nullptr;
  auto* family = kwAsName(kwfn::Resolve(ARepository, array->GetElement(0)));
  if (!family) return nullptr;
  std::string className = family->Value();
  if (array->Count() == 5) {
    // The attributes dictionary names the class: NChannel, or DeviceN by default.
    if (auto* attributes = kwAsDictionary(kwfn::Resolve(ARepository, array->GetElement(4)))) {
      std::string subtype = attributes->GetName("Subtype");
      if (auto* s = kwAsName(kwfn::Resolve(ARepository, attributes->GetValue("Subtype")))) subtype = s->Value();
      className = subtype.empty() ? "DeviceN" : subtype;
    }
  }
  TkwPDFColorSpaceRef space = CreateFamily(className);
  if (!space) return nullptr;
  space->SetNumber(object->Number());
  space->SetGeneration(object->Generation());
  space->ReadFromArray(ARepository, array, ADepth);
  return space;
}

void kwRegisterColorSpaceClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TkwPDFObjectFactory::RegisterClass(
        "ColorSpace", [](TkwPDFDocumentRepository& ARepository, TkwPDFObject* AParent,
                         const TkwPDFDeferredObjectInfo& AInfo, TkwPDFDictionary* ADictionary) -> TkwPDFObjectRef {
          try {
            // A resource entry: the value stored under the entry's name in the
            // ColorSpace dictionary. Names inside it are families, never other resources.
            TkwPDFBase* value = ADictionary ? ADictionary->GetValue(AInfo.Name) : AInfo.RawObject.get();
            TkwPDFColorSpaceRef space = TkwPDFColorSpaceFactory::CreateColorSpace(&ARepository, value, nullptr);
            if (!space) return nullptr;
            // Device spaces are fresh objects; the entry's parent and name are theirs alone.
            space->SetParent(AParent);
            space->SetName(AInfo.Name);
            return TkwPDFObjectRef(space.get());
          } catch (const EkwPDFAbortException&) {
            return nullptr;
          } catch (const EkwPDFException&) {
            return nullptr;
          }
        });
  });
}

}  // namespace kw
