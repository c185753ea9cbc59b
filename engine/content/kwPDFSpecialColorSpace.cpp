#include "engine/content/kwPDFSpecialColorSpace.h"

#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFCIEBasedColorSpace.h"
#include "engine/content/kwPDFDeviceColorSpace.h"
#include "engine/content/kwPDFICCBasedColorSpace.h"

namespace kw {

using U = TkwPDFUtils;

void TkwPDFSpecialColorSpace::ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) {
  if (AArray->Count() < 4) throw EkwPDFAbortException();
  FAlternateColorSpace = TkwPDFColorSpaceFactory::CreateColorSpace(ARepository, AArray->GetElement(2), nullptr,
                                                                   ADepth + 1);
  if (!FAlternateColorSpace) throw EkwPDFAbortException();
  FTintTransform = TkwPDFCustomFunction::Parse(ARepository, AArray->GetElement(3));
  if (!FTintTransform) throw EkwPDFAbortException();
  // The tint must yield one value per alternate component. The output count
  // is used rather than the Range count, since exponential and stitching
  // functions may leave Range out.
  if (FTintTransform->OutputCount() != static_cast<size_t>(FAlternateColorSpace->ComponentCount())) throw EkwPDFAbortException();
  ReadNames(ARepository, AArray->GetElement(1));
  CheckAlternate();
  FSourceArray = AArray;
}

std::vector<double> TkwPDFSpecialColorSpace::Transform(const std::vector<double>& AComponents) const {
  std::vector<double> tint;
  FTintTransform->CreateTransformedComponents(AComponents, tint);
  return FAlternateColorSpace->AlternateTransform(TkwPDFColor(std::move(tint))).Components();
}

// ---- Separation ------------------------------------------------------------

void TkwPDFSeparationColorSpace::ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray,
                                               int ADepth) {
  TkwPDFSpecialColorSpace::ReadFromArray(ARepository, AArray, ADepth);
  if (FTintTransform->Domain().size() != 1 && FTintTransform->Number() != -1) throw EkwPDFAbortException();
}

void TkwPDFSeparationColorSpace::ReadNames(TkwPDFCustomRepository* ARepository, TkwPDFBase* ANames) {
  auto* name = kwAsString(kwfn::Resolve(ARepository, ANames));
  if (!name) throw EkwPDFAbortException();
  FColorantName = name->Value();
}

// ---- DeviceN ---------------------------------------------------------------

void TkwPDFDeviceNColorSpace::ReadNames(TkwPDFCustomRepository* ARepository, TkwPDFBase* ANames) {
  auto* names = kwAsArray(kwfn::Resolve(ARepository, ANames));
  if (!names) throw EkwPDFAbortException();
  for (const auto& e : names->Elements()) {
    auto* name = kwAsName(e.get());
    if (!name) throw EkwPDFAbortException();
    if (!name->Value().empty()) FNames.push_back(name->Value());
  }
}

void TkwPDFDeviceNColorSpace::CheckAlternate() const {
  TkwPDFCustomColorSpace* a = FAlternateColorSpace.get();
  if (!dynamic_cast<TkwPDFCustomDeviceColorSpace*>(a) && !dynamic_cast<TkwPDFICCBasedColorSpace*>(a) &&
      !dynamic_cast<TkwPDFCIEBasedColorSpace*>(a))
    throw EkwPDFAbortException();
}

// ---- NChannel --------------------------------------------------------------

void TkwPDFNChannelColorSpace::ReadFromArray(TkwPDFCustomRepository* ARepository, TkwPDFArray* AArray, int ADepth) {
  TkwPDFDeviceNColorSpace::ReadFromArray(ARepository, AArray, ADepth);
  if (AArray->Count() < 5) throw EkwPDFAbortException();
  auto* attributes = kwAsDictionary(kwfn::Resolve(ARepository, AArray->GetElement(4)));
  if (!attributes) throw EkwPDFAbortException();
  if (auto* colorants = kwAsDictionary(kwfn::Resolve(ARepository, attributes->GetValue("Colorants")))) {
    for (const std::string& key : colorants->Keys()) {
      TkwPDFColorSpaceRef space =
          TkwPDFColorSpaceFactory::CreateColorSpace(ARepository, colorants->GetValue(key), nullptr, ADepth + 1);
      auto* separation = dynamic_cast<TkwPDFSeparationColorSpace*>(space.get());
      if (!separation || separation->ColorantName() != key || separation->ComponentCount() != 1) throw EkwPDFAbortException();
      FColorants.push_back(space);
    }
  }
  if (TkwPDFBase* processObject = kwfn::Resolve(ARepository, attributes->GetValue("Process"))) {
    auto* process = kwAsDictionary(processObject);
    if (!process) throw EkwPDFAbortException();
    auto* components = kwAsArray(kwfn::Resolve(ARepository, process->GetValue("Components")));
    TkwPDFBase* spaceObject = process->GetValue("ColorSpace");
    if (!components || !spaceObject) throw EkwPDFAbortException();
    TkwPDFColorSpaceRef space = TkwPDFColorSpaceFactory::CreateColorSpace(ARepository, spaceObject, nullptr, ADepth + 1);
    if (!space || static_cast<size_t>(space->ComponentCount()) != components->Count()) throw EkwPDFAbortException();
    for (const auto& e : components->Elements()) {
      auto* name = kwAsName(e.get());
      if (!name) throw EkwPDFAbortException();
      FComponents.push_back(name->Value());
    }
    // The process space takes the alternate's place only where the tint
    // transform's outputs fit it; otherwise colours would be misread.
    if (FTintTransform->OutputCount() == static_cast<size_t>(space->ComponentCount())) FAlternateColorSpace = space;
  }
}

TkwPDFBaseRef TkwPDFNChannelColorSpace::WriteToObject(bool AInline) const {
  return TkwPDFCustomColorSpace::WriteToObject(AInline);
}

}  // namespace kw
