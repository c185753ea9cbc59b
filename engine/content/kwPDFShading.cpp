#include "engine/content/kwPDFShading.h"

#include <algorithm>
#include <cmath>

#include "engine/base/kwPDFUtils.h"
#include "engine/content/kwPDFMeshShading.h"
#include "engine/content/kwPDFPatternColorSpace.h"
#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {
namespace {

bool IsFinite(const std::vector<double>& AValues) {
  for (double v : AValues)
    if (!std::isfinite(v) || !TkwPDFUtils::IsDoubleValid(v)) return false;
  return true;
}

}  // namespace

TkwPDFShadingRef TkwPDFCustomShading::CreateShading(TkwPDFCustomRepository* ARepository, TkwPDFObject* AParent,
                                                    TkwPDFBase* ARawObject) {
  TkwPDFBase* object = kwfn::Resolve(ARepository, ARawObject);
  if (auto* shading = dynamic_cast<TkwPDFCustomShading*>(object)) return TkwPDFShadingRef(shading);
  TkwPDFDictionary* dict = kwAsDictionaryOrStreamDictionary(object);
  if (!dict) return nullptr;
  TkwPDFShadingRef shading;
  switch (dict->GetInteger("ShadingType")) {
    case 1: shading = new TkwPDFFunctionBasedShading(AParent); break;
    case 2: shading = new TkwPDFAxialShading(AParent); break;
    case 3: shading = new TkwPDFRadialShading(AParent); break;
    case 4:
    case 5:
    case 6:
    case 7:
      // Meshes carry their data in a stream.
      if (!dict->StreamRef()) return nullptr;
      shading = new TkwPDFMeshShading(AParent, dict->GetInteger("ShadingType"));
      break;
    default: return nullptr;
  }
  shading->Read(object);
  return shading;
}

void TkwPDFCustomShading::DoRead(TkwPDFDictionary* D) {
  TkwPDFDocumentRepository* repository = GetRepository();
  if (!D || !D->Contains("ColorSpace")) return;  // no colour space: paints nothing
  TkwPDFColorSpaceRef space = TkwPDFColorSpaceFactory::CreateColorSpace(repository, D->GetValue("ColorSpace"));
  // A pattern is no colour a shading can take.
  if (!space || dynamic_cast<TkwPDFPatternColorSpace*>(space.get())) return;
  size_t components = size_t(std::max(1, space->ComponentCount()));

  if (TkwPDFBase* background = D->GetValue("Background")) {
    std::vector<double> values = kwfn::ReadNumbers(repository, background);
    // A background of another size than the space's is ignored.
    if (values.size() == components && IsFinite(values)) {
      for (double& v : values) v = std::clamp(v, 0.0, 1.0);
      FBackgroundColor = TkwPDFColor(values);
    }
  }

  std::vector<TkwPDFFunctionRef> functions;
  if (TkwPDFBase* raw = D->GetValue("Function")) {
    TkwPDFBase* value = kwfn::Resolve(repository, raw);
    auto add = [&](TkwPDFBase* AObject) {
      TkwPDFFunctionRef f = TkwPDFCustomFunction::Parse(repository, AObject);
      if (!f) throw EkwPDFAbortException();
      // Every function takes the kind's inputs.
      if (!f->Domain().empty() && f->Domain().size() != size_t(FunctionInputCount())) throw EkwPDFAbortException();
      functions.push_back(f);
    };
    if (auto* array = kwAsArray(value)) {
      if (array->Count() == 0 || array->Count() > 32) throw EkwPDFAbortException();
      for (const auto& e : array->Elements()) add(e.get());
    } else {
      add(raw);
    }
    // One function gives all components; several give one each.
    if (functions.size() == 1) {
      size_t outputs = functions[0]->OutputCount();
      if (outputs != 0 && outputs != components) throw EkwPDFAbortException();
    } else {
      if (functions.size() != components) throw EkwPDFAbortException();
      for (const auto& f : functions)
        if (f->OutputCount() > 1) throw EkwPDFAbortException();
    }
  } else if (IsFunctionRequired()) {
    throw EkwPDFAbortException();
  }
  FBoundingBox = D->GetRectangle("BBox");
  FUseAntiAliasing = D->GetBoolean("AntiAlias", false);
  FFunctions = std::move(functions);
  FColorSpace = space;
  ReadOwnKeys(D);
}

TkwPDFARGBColor TkwPDFCustomShading::TransformFunction(std::span<const double> AArguments) const {
  std::vector<double> components;
  if (FFunctions.empty()) {
    components.assign(AArguments.begin(), AArguments.end());
  } else if (FFunctions.size() == 1) {
    FFunctions[0]->CreateTransformedComponents(AArguments, components);
  } else {
    std::vector<double> out;
    for (const auto& f : FFunctions) {
      f->CreateTransformedComponents(AArguments, out);
      components.push_back(out.empty() ? 0.0 : out[0]);
    }
  }
  if (!FColorSpace) return TkwPDFARGBColor(0, 0, 0);
  components.resize(size_t(std::max(1, FColorSpace->ComponentCount())), 0.0);
  for (double& c : components)
    if (!std::isfinite(c)) c = 0;
  return FColorSpace->ToARGB(components);
}

// ---- the kinds ----------------------------------------------------------------------

void TkwPDFFunctionBasedShading::ReadOwnKeys(TkwPDFDictionary* D) {
  if (TkwPDFBase* domain = D->GetValue("Domain")) {
    std::vector<double> values = kwfn::ReadNumbers(GetRepository(), domain);
    if (values.size() != 4 || !IsFinite(values)) throw EkwPDFAbortException();
    std::copy(values.begin(), values.end(), FDomain.begin());
  }
  TkwPDFTransformationMatrix matrix = D->GetMatrix("Matrix");
  if (!matrix.IsNull()) FMatrix = matrix;
}

void TkwPDFGradientShading::ReadOwnKeys(TkwPDFDictionary* D) {
  TkwPDFCustomRepository* repository = GetRepository();
  if (TkwPDFBase* domain = D->GetValue("Domain")) {
    std::vector<double> values = kwfn::ReadNumbers(repository, domain);
    if (values.empty() || values.size() % 2 != 0) throw EkwPDFAbortException();
    FDomain = {values[0], values[1]};
  }
  if (auto* extend = kwAsArray(kwfn::Resolve(repository, D->GetValue("Extend"))); extend && extend->Count() == 2) {
    auto* a = dynamic_cast<TkwPDFBoolean*>(kwfn::Resolve(repository, extend->GetElement(0)));
    auto* b = dynamic_cast<TkwPDFBoolean*>(kwfn::Resolve(repository, extend->GetElement(1)));
    if (a && b) {
      FExtend[0] = a->Value();
      FExtend[1] = b->Value();
    }
  }
  std::vector<double> coords = kwfn::ReadNumbers(repository, D->GetValue("Coords"));
  if (coords.size() != CoordsCount() || !IsFinite(coords)) coords.assign(CoordsCount(), 0.0);
  ReadCoords(coords);
}

void TkwPDFAxialShading::ReadCoords(const std::vector<double>& C) { FBounds = {C[0], C[1], C[2], C[3]}; }

void TkwPDFRadialShading::ReadCoords(const std::vector<double>& C) {
  FBounds = {C[0], C[1], C[3], C[4]};
  FRadius = {C[2] > 0 ? C[2] : 0.0, C[5] > 0 ? C[5] : 0.0};
}

}  // namespace kw
