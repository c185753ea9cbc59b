#include "engine/text/kwPDFDocumentContentRecognizer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwScopeGuard.h"
#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/model/kwPDFPage.h"
#include "engine/render/kwPDFDocumentImage.h"
#include "engine/text/kwPDFPageTextRecognition.h"

namespace kw {

TkwPDFDocumentContentRecognizer::TkwPDFDocumentContentRecognizer(TkwPDFRecognizedContent& AContent,
                                                                 TkwPDFRecognitionObjects AObjects)
    : FContent(AContent), FObjects(AObjects) {}

void TkwPDFDocumentContentRecognizer::Recognize(TkwPDFPage& APage) {
  TkwPDFExportParameters parameters;
  ExportLocked(APage, parameters);
}

void TkwPDFDocumentContentRecognizer::Recognize(const TkwPDFCommandList& ACommands, const TkwPDFRectangle& ABox) {
  TkwPDFExportParameters parameters;
  parameters.Bounds = ABox;
  Export(ACommands, parameters);
}

void TkwPDFDocumentContentRecognizer::InitializeTransformMatrix() {
  // The page's own rotation plays no part: positions stay in page space.
  const TkwPDFRectangle& b = Bounds();
  FGraphicsState->FTransformMatrix = {1, 0, 0, 1, -std::min(b.FLeft, b.FRight), -std::min(b.FBottom, b.FTop)};
}

void TkwPDFDocumentContentRecognizer::ExportContent(const TkwPDFCommandList* ACommands) {
  const TkwPDFRectangle& b = Bounds();
  TkwPDFTextParser parser({std::fabs(b.FRight - b.FLeft), std::fabs(b.FTop - b.FBottom)}, FContent);
  FParser = &parser;
  {
    TkwScopeGuard done([&] { FParser = nullptr; });
    TkwPDFCustomCommandInterpreter::ExportContent(ACommands);
  }
  parser.Parse();
}

void TkwPDFDocumentContentRecognizer::DoDrawString(const TkwPDFStringData& AString) {
  if (!FParser || !Wants(TkwPDFRecognitionObject::rmText)) return;
  if (Wants(TkwPDFRecognitionObject::rmExcludeField) && FIsAnnotationDrawing) return;
  TkwPDFTransformationMatrix m = TkwPDFTransformationMatrix::Multiply(TextState().FTextMatrix, TransformMatrix());
  if (!FParser->AddBlock(AString, TextState(), m) && !FLimitReported) {
    FLimitReported = true;
    AddWarning("Text recognition stopped: too many characters on the page");
  }
}

void TkwPDFDocumentContentRecognizer::AddImage(TkwPDFObject* AImage) {
  if (!Wants(TkwPDFRecognitionObject::rmImages) || FIsAnnotationDrawing) return;
  std::vector<TkwPointF> p = TransformMatrix().TransformPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  TkwPDFRectangle r{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TkwPointF& q : p) {
    if (!std::isfinite(q.X) || !std::isfinite(q.Y)) return;
    r.FLeft = std::min(r.FLeft, q.X);
    r.FRight = std::max(r.FRight, q.X);
    r.FBottom = std::min(r.FBottom, q.Y);
    r.FTop = std::max(r.FTop, q.Y);
  }
  // Bounded like the characters: a page drawing images in a loop keeps the first ones.
  if (FContent.FImages.size() >= 100000) return;
  FContent.FImages.insert(FContent.FImages.begin(), TkwPDFImageRef(new TkwPDFImage(r, AImage)));
}

void TkwPDFDocumentContentRecognizer::DoDrawImage(TkwPDFObject* AImage) { AddImage(AImage); }

void TkwPDFDocumentContentRecognizer::DoDrawInlineImage(const TkwPDFPaintImageCommand& ACommand) {
  if (!Wants(TkwPDFRecognitionObject::rmImages) || FIsAnnotationDrawing) return;
  // The image keeps the command's (still encoded) data so that its pixels can be had later.
  TkwPDFDocumentImageRef image = TkwPDFDocumentImage::CreateInline(ACommand, nullptr);
  AddImage(image.get());
}

// ---- the page's cache ----

TkwPDFRecognizedContentRef kwGetRecognizedContent(TkwPDFPage& APage) {
  TkwPDFRecognizedContentRef result;
  APage.RunLocked([&] {
    TkwPDFRef<TkwPDFReferencedObject>& slot = APage.RecognizedContentSlot();
    if (auto* cached = dynamic_cast<TkwPDFRecognizedContent*>(slot.get())) {
      result = cached;
      return;
    }
    TkwPDFRecognizedContentRef content(new TkwPDFRecognizedContent());
    try {
      TkwPDFDocumentContentRecognizer recognizer(*content, kwPageRecognitionObjects);
      recognizer.Recognize(APage);
    } catch (const EkwPDFError& e) {
      // What could not be read stays unrecognized; the page still answers.
      if (TkwPDFDocumentRepository* repository = APage.GetRepository())
        repository->Warnings().Add("Text recognition failed", e);
      content = new TkwPDFRecognizedContent();
    }
    slot = content.get();
    result = content;
  });
  return result;
}

}  // namespace kw
