#pragma once
// The recognizing device: runs a page's commands without drawing, hands
// every shown string with its graphics state to the text parser and notes
// the rectangle of every image. Coordinates are page space moved so that
// the crop box's lower-left corner is the origin, whatever the rotation.
#include <cstdint>

#include "engine/render/kwPDFCustomCommandInterpreter.h"
#include "engine/text/kwPDFRecognizedObject.h"
#include "engine/text/kwPDFTextParser.h"

namespace kw {

enum class TkwPDFRecognitionObject : uint8_t { rmAnnotations, rmImages, rmText, rmExcludeField };
using TkwPDFRecognitionObjects = uint8_t;  // a set: bit per TkwPDFRecognitionObject
constexpr TkwPDFRecognitionObjects kwRecognitionObject(TkwPDFRecognitionObject AValue) {
  return static_cast<TkwPDFRecognitionObjects>(1u << static_cast<unsigned>(AValue));
}
// What a page asks for.
constexpr TkwPDFRecognitionObjects kwPageRecognitionObjects =
    kwRecognitionObject(TkwPDFRecognitionObject::rmAnnotations) | kwRecognitionObject(TkwPDFRecognitionObject::rmImages) |
    kwRecognitionObject(TkwPDFRecognitionObject::rmText);

class TkwPDFDocumentContentRecognizer : public TkwPDFCustomCommandInterpreter {
public:
  TkwPDFDocumentContentRecognizer(TkwPDFRecognizedContent& AContent, TkwPDFRecognitionObjects AObjects);
  // Recognizes the page (the caller holds the page lock).
  void Recognize(TkwPDFPage& APage);
  // Recognizes a bare command list on a page of the given box (tests).
  void Recognize(const TkwPDFCommandList& ACommands, const TkwPDFRectangle& ABox);

protected:
  void InitializeTransformMatrix() override;
  // Invisible text is text too (scanned pages carry their words this way).
  bool IsTextVisible() const override { return true; }
  void ExportContent(const TkwPDFCommandList* ACommands) override;
  // Annotations' appearances (free text, stamps, filled-in fields) are read
  // like the page's own text unless rmAnnotations is left out of the set.
  bool ShouldDrawAnnotations() const override { return Wants(TkwPDFRecognitionObject::rmAnnotations); }
  void DoDrawString(const TkwPDFStringData& AString) override;
  void DoDrawImage(TkwPDFObject* AImage) override;
  void DoDrawInlineImage(const TkwPDFPaintImageCommand& ACommand) override;

private:
  bool Wants(TkwPDFRecognitionObject AObject) const { return (FObjects & kwRecognitionObject(AObject)) != 0; }
  void AddImage(TkwPDFObject* AImage);
  TkwPDFRecognizedContent& FContent;
  TkwPDFRecognitionObjects FObjects;
  TkwPDFTextParser* FParser = nullptr;
  bool FLimitReported = false;
};

}  // namespace kw
