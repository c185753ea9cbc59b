#include "engine/fonts/kwPDFType3Font.h"

#include <cmath>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFCommandGraphicsState.h"
#include "engine/content/kwPDFCommandText.h"

namespace kw {

void TkwPDFType3Font::ReadCompleted(TkwPDFDictionary* D) {
  TkwPDFSimpleFont::ReadCompleted(D);
  FFontDescriptor->SetWriteMetrics(false);
  FFontBBox = D->GetRectangle("FontBBox");
  // Six numbers; a missing or non-numeric one counts as invalid.
  float m[6] = {0.001f, 0, 0, 0.001f, 0, 0};
  if (TkwPDFArray* matrix = kwAsArray(D->GetObject("FontMatrix"))) {
    TkwPDFDocumentRepository* repository = GetRepository();
    for (size_t i = 0; i < 6; ++i) {
      TkwPDFBase* e = i < matrix->Count() ? matrix->GetElement(i) : nullptr;
      if (repository && e) e = repository->ResolveReference(e);
      auto* n = kwAsNumber(e);
      m[i] = n && std::isfinite(n->AsDouble()) ? static_cast<float>(n->AsDouble()) : static_cast<float>(kwInvalidValue);
    }
  }
  FMatrix = TkwPDFTransformationMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
  FWidthFactor = FMatrix.A();
  FHeightFactor = FMatrix.D();
  if (TkwPDFDocumentRepository* repository = GetRepository())
    if (D->Contains("Resources")) FResources = repository->CreateResources(D->GetObject("Resources"));
  FCharProcsDictionary = kwAsDictionary(D->GetObject("CharProcs"));
}

const std::map<std::string, TkwPDFCommandListRef>& TkwPDFType3Font::CharProcs() const {
  std::lock_guard lock(FLazyLock);
  if (FCharProcsParsed || !FCharProcsDictionary) return FCharProcs;
  FCharProcsParsed = true;
  TkwPDFDocumentRepository* repository = GetRepository();
  size_t count = 0;
  for (const std::string& key : FCharProcsDictionary->Keys()) {
    if (++count > kMaxCharProcs) break;
    TkwPDFStream* stream = kwAsStream(FCharProcsDictionary->GetObject(key));
    if (!stream) continue;
    TkwPDFCommandListRef commands(new TkwPDFCommandList());
    try {
      commands->Parse(repository, stream->UncompressedData(), FResources.get());
    } catch (const EkwPDFError& e) {
      // A procedure that cannot be read draws what was parsed before the fault.
      if (repository) {
        EkwPDFError placed(e);
        placed.AtPlace(stream->Number(), -1);
        repository->Warnings().Add("Type 3 glyph procedure unreadable", placed);
      }
    }
    FCharProcs[key] = commands;
  }
  return FCharProcs;
}

TkwPDFFontMetricsMetadata TkwPDFType3Font::ComputeMetrics() const {
  double ascent = 0, descent = 0;
  if (!FFontBBox.IsNull()) {
    ascent = FFontBBox.FTop;
    descent = FFontBBox.FBottom;
  }
  for (const auto& [name, commands] : CharProcs()) {
    if (!commands || commands->Count() == 0) continue;
    if (auto* d1 = dynamic_cast<const TkwPDFSetCacheDeviceCommand*>(commands->Items(0))) {
      ascent = std::max<double>(ascent, std::max(d1->BoundingBox().FTop, d1->BoundingBox().FBottom));
      descent = std::min<double>(descent, std::min(d1->BoundingBox().FTop, d1->BoundingBox().FBottom));
    } else if (ascent == 0 && descent == 0) {
      for (const auto& c : commands->Commands())
        if (auto* cm = dynamic_cast<const TkwPDFModifyTransformationMatrixCommand*>(c.get()))
          ascent = std::max<double>(ascent, cm->Matrix().D());
    }
  }
  double em = FWidthFactor != 0 && std::isfinite(FWidthFactor) ? 1.0 / FWidthFactor : 1000;
  return TkwPDFFontMetricsMetadata::Create(ascent, descent, em);
}

}  // namespace kw
