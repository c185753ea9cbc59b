#include "engine/content/kwPDFPattern.h"

#include <cmath>
#include <mutex>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFObjectFactory.h"

namespace kw {

TkwPDFPatternRef TkwPDFCustomPattern::CreatePattern(TkwPDFCustomRepository* ARepository, TkwPDFObject* AParent,
                                                    TkwPDFBase* ARawObject) {
  TkwPDFBase* object = kwfn::Resolve(ARepository, ARawObject);
  if (auto* pattern = dynamic_cast<TkwPDFCustomPattern*>(object)) return TkwPDFPatternRef(pattern);
  TkwPDFDictionary* dict = kwAsDictionaryOrStreamDictionary(object);
  if (!dict) return nullptr;
  TkwPDFPatternRef pattern;
  if (dict->StreamRef())
    pattern = new TkwPDFTilingPattern(AParent);
  else
    pattern = new TkwPDFShadingPattern(AParent);
  pattern->Read(object);
  return pattern;
}

void TkwPDFCustomPattern::DoRead(TkwPDFDictionary* D) {
  TkwPDFTransformationMatrix matrix = D ? D->GetMatrix("Matrix") : TkwPDFTransformationMatrix();
  if (!matrix.IsNull()) FMatrix = matrix;
}

// ---- tiling patterns ------------------------------------------------------------------

void TkwPDFPatternCell::DoRead(TkwPDFDictionary* D) {
  TkwPDFXForm::DoRead(D);
  FMatrix = TkwPDFTransformationMatrix::Create();
}

void TkwPDFTilingPattern::DoRead(TkwPDFDictionary* D) {
  TkwPDFCustomPattern::DoRead(D);
  if (!D) return;
  int paintType = D->GetInteger("PaintType", 1);
  FColored = paintType == 1 || !TkwPDFUtils::IsIntegerValid(paintType);
  FTilingType = D->GetInteger("TilingType", 0);
  FBoundingBox = D->GetRectangle("BBox");
  auto step = [&](const char* AKey) {
    double v = D->GetDouble(AKey, 1);
    return std::isfinite(v) && TkwPDFUtils::IsDoubleValid(v) ? v : 0.0;
  };
  FXStep = step("XStep");
  FYStep = step("YStep");
  if (D->StreamRef()) {
    FCell = new TkwPDFPatternCell(this);
    FCell->Read(D->StreamRef());
    // A cell without resources of its own uses those the pattern was found in.
    if (auto* resources = dynamic_cast<TkwPDFResources*>(Parent() ? Parent()->Parent() : nullptr))
      FCell->SetParentResources(resources);
  }
}

TkwPDFTransformationMatrix TkwPDFTilingPattern::CreateMatrix(double AWidth, double AHeight) const {
  double w = std::fabs(double(FBoundingBox.Width())), h = std::fabs(double(FBoundingBox.Height()));
  double a = w > 0 ? AWidth / w : 0, b = h > 0 ? AHeight / h : 0;
  double left = std::min(FBoundingBox.FLeft, FBoundingBox.FRight);
  double bottom = std::min(FBoundingBox.FBottom, FBoundingBox.FTop);
  return {float(a), 0, 0, float(b), float(-left * a), float(-bottom * b)};
}

void TkwPDFTilingPattern::ReleaseLinks() {
  if (FCell) FCell->ReleaseLinks();
}

// ---- shading patterns -----------------------------------------------------------------

void TkwPDFShadingPattern::DoRead(TkwPDFDictionary* D) {
  TkwPDFCustomPattern::DoRead(D);
  if (!D) return;
  try {
    FShading = TkwPDFCustomShading::CreateShading(GetRepository(), this, D->GetValue("Shading"));
  } catch (const EkwPDFException&) {
  } catch (const EkwPDFAbortException&) {
  }
}

namespace {

// A resource entry's creator: the value under the entry's name made into a
// model object; what cannot be read paints nothing and is reported.
template <class TCreate>
TkwPDFObjectCreator ResourceCreator(const char* AKind, TCreate ACreate) {
  return [AKind, ACreate](TkwPDFDocumentRepository& ARepository, TkwPDFObject* AParent,
                          const TkwPDFDeferredObjectInfo& AInfo, TkwPDFDictionary* ADictionary) -> TkwPDFObjectRef {
    try {
      TkwPDFBase* value = ADictionary ? ADictionary->GetValue(AInfo.Name) : AInfo.RawObject.get();
      return TkwPDFObjectRef(ACreate(&ARepository, AParent, value).get());
    } catch (const EkwPDFException&) {
    } catch (const EkwPDFAbortException&) {
    }
    ARepository.Warnings().Add(std::string("a ") + AKind + " cannot be read and paints nothing: " + AInfo.Name);
    return nullptr;
  };
}

}  // namespace

void kwRegisterShadingAndPatternClasses() {
  static std::once_flag once;
  std::call_once(once, [] {
    TkwPDFObjectFactory::RegisterClass("Shading", ResourceCreator("shading", &TkwPDFCustomShading::CreateShading));
    TkwPDFObjectFactory::RegisterClass("Pattern", ResourceCreator("pattern", &TkwPDFCustomPattern::CreatePattern));
  });
}

}  // namespace kw
