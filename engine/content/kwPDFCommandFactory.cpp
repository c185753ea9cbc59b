/*
 * Maps content-stream keywords to creator functions that build command objects from the pending
 * operands. Each keyword of one to four bytes is packed into a 32-bit key. FEntries stays sorted
 * by key, so registration and look-up are binary searches. The constructor registers every
 * operator class. CreateCommand then either calls the matching creator or wraps the keyword and
 * the operands in an unknown command.
 */
#include "engine/content/kwPDFCommandFactory.h"

#include <algorithm>

#include "engine/content/kwPDFCommandColor.h"
#include "engine/content/kwPDFCommandGraphicsState.h"
#include "engine/content/kwPDFCommandPaint.h"
#include "engine/content/kwPDFCommandPath.h"
#include "engine/content/kwPDFCommandText.h"

namespace kw {

TkwPDFCommandFactory& TkwPDFCommandFactory::Instance() {
  // Built on the first call, with all registrations done in the constructor before any caller sees
  // it.
  static TkwPDFCommandFactory factory;
  return factory;
}

uint32_t TkwPDFCommandFactory::Key(std::string_view AKeyword) {
  uint32_t key = 0;
  // Byte i lands in bits 8i to 8i+7, so "cm" becomes 'c' | 'm' << 8. RegisterCommand and Find
  // reject longer keywords before calling this, because a 32-bit shift of a 32-bit value is
  // undefined.
  for (size_t i = 0; i < AKeyword.size(); ++i) key |= uint32_t(uint8_t(AKeyword[i])) << (8 * i);
  return key;
}

TkwPDFCommandFactory::TkwPDFCommandFactory() {
  // RegisterCommand ignores duplicate keywords, so if two classes shared one, the earlier line
  // here would win.
  Register<TkwPDFSetLineWidthCommand>();
  Register<TkwPDFSetLineCapStyleCommand>();
  Register<TkwPDFSetLineJoinStyleCommand>();
  Register<TkwPDFSetMiterLimitCommand>();
  Register<TkwPDFSetLineStyleCommand>();
  Register<TkwPDFSetRenderingIntentCommand>();
  Register<TkwPDFSetFlatnessToleranceCommand>();
  Register<TkwPDFSetGraphicsStateParametersCommand>();
  Register<TkwPDFSaveGraphicsStateCommand>();
  Register<TkwPDFRestoreGraphicsStateCommand>();
  Register<TkwPDFModifyTransformationMatrixCommand>();
  Register<TkwPDFBeginPathCommand>();
  Register<TkwPDFAppendLineSegmentCommand>();
  Register<TkwPDFAppendBezierCurveCommand>();
  Register<TkwPDFAppendBezierCurveWithPreviousControlPointCommand>();
  Register<TkwPDFAppendBezierCurveWithNextControlPointCommand>();
  Register<TkwPDFClosePathCommand>();
  Register<TkwPDFAppendRectangleCommand>();
  Register<TkwPDFStrokePathCommand>();
  Register<TkwPDFCloseAndStrokePathCommand>();
  Register<TkwPDFFillPathUsingNonzeroWindingNumberRuleCommand>();
  Register<TkwPDFFillPathUsingEvenOddRuleCommand>();
  Register<TkwPDFFillAndStrokePathUsingNonzeroWindingNumberRuleCommand>();
  Register<TkwPDFFillAndStrokePathUsingEvenOddRuleCommand>();
  Register<TkwPDFCloseFillAndStrokePathUsingNonzeroWindingNumberRuleCommand>();
  Register<TkwPDFCloseFillAndStrokePathUsingEvenOddRuleCommand>();
  Register<TkwPDFEndPathWithoutFillingAndStrokingCommand>();
  Register<TkwPDFModifyClippingPathUsingNonzeroWindingNumberRuleCommand>();
  Register<TkwPDFModifyClippingPathUsingEvenOddRuleCommand>();
  Register<TkwPDFBeginTextCommand>();
  Register<TkwPDFEndTextCommand>();
  Register<TkwPDFSetCharacterSpacingCommand>();
  Register<TkwPDFSetWordSpacingCommand>();
  Register<TkwPDFSetTextHorizontalScalingCommand>();
  Register<TkwPDFSetTextLeadingCommand>();
  Register<TkwPDFSetTextFontCommand>();
  Register<TkwPDFSetTextRenderingModeCommand>();
  Register<TkwPDFSetTextRiseCommand>();
  Register<TkwPDFStartTextLineWithOffsetsCommand>();
  Register<TkwPDFStartTextLineWithOffsetsAndLeadingCommand>();
  Register<TkwPDFSetTextMatrixCommand>();
  Register<TkwPDFStartTextLineCommand>();
  Register<TkwPDFShowTextCommand>();
  Register<TkwPDFShowTextOnNextLine>();
  Register<TkwPDFShowTextOnNextLineWithSpacingCommand>();
  Register<TkwPDFShowTextWithGlyphPositioningCommand>();
  Register<TkwPDFSetCharWidthCommand>();
  Register<TkwPDFSetCacheDeviceCommand>();
  Register<TkwPDFSetColorSpaceForStrokingOperationsCommand>();
  Register<TkwPDFSetColorSpaceForNonStrokingOperationsCommand>();
  Register<TkwPDFSetColorForStrokingOperationsCommand>();
  Register<TkwPDFSetColorForNonStrokingOperationsCommand>();
  Register<TkwPDFSetColorAdvancedForStrokingOperationsCommand>();
  Register<TkwPDFSetColorAdvancedForNonStrokingOperationsCommand>();
  Register<TkwPDFSetGrayColorSpaceForStrokingOperationsCommand>();
  Register<TkwPDFSetGrayColorSpaceForNonStrokingOperationsCommand>();
  Register<TkwPDFSetRGBColorSpaceForStrokingOperationsCommand>();
  Register<TkwPDFSetRGBColorSpaceForNonStrokingOperationsCommand>();
  Register<TkwPDFSetCMYKColorSpaceForStrokingOperationsCommand>();
  Register<TkwPDFSetCMYKColorSpaceForNonStrokingOperationsCommand>();
  Register<TkwPDFPaintShadingPatternCommand>();
  Register<TkwPDFPaintXObjectCommand>();
}

void TkwPDFCommandFactory::RegisterCommand(std::string_view AKeyword, TCreator ACreator) {
  // Empty, over-long and already registered keywords are dropped silently. This keeps keys unique
  // and makes the first registration win.
  if (AKeyword.empty() || AKeyword.size() > 4 || Find(AKeyword)) return;
  TEntry entry{Key(AKeyword), ACreator};
  // Inserting at the lower bound keeps FEntries sorted, which the binary search in Find relies on.
  auto at = std::lower_bound(FEntries.begin(), FEntries.end(), entry.Key,
                             [](const TEntry& e, uint32_t k) { return e.Key < k; });
  FEntries.insert(at, entry);
}

void TkwPDFCommandFactory::UnregisterCommand(std::string_view AKeyword) {
  uint32_t key = Key(AKeyword);
  // Erasing keeps the remaining order, so the sort invariant holds; an unknown keyword removes
  // nothing.
  std::erase_if(FEntries, [key](const TEntry& e) { return e.Key == key; });
}

TkwPDFCommandFactory::TCreator TkwPDFCommandFactory::Find(std::string_view AKeyword) const {
  // Uses the same length check as registration, so such keywords can never match.
  if (AKeyword.empty() || AKeyword.size() > 4) return nullptr;
  uint32_t key = Key(AKeyword);
  auto at = std::lower_bound(FEntries.begin(), FEntries.end(), key,
                             [](const TEntry& e, uint32_t k) { return e.Key < k; });
  // lower_bound gives the first key not below the target; it is a hit only if that key is equal.
  return at != FEntries.end() && at->Key == key ? at->Creator : nullptr;
}

size_t TkwPDFCommandFactory::Count() const { return FEntries.size(); }

TkwPDFCommandRef TkwPDFCommandFactory::CreateCommand(std::string_view AKeyword, TkwPDFCommandOperandStack& AOperands,
                                                     const TkwPDFResources* AResources) const {
  // An empty keyword returns null and leaves the operands untouched.
  if (AKeyword.empty()) return nullptr;
  // A registered creator gets the operands as they are. Otherwise the keyword is pushed on top of
  // them, so the unknown command's constructor receives it together with every operand that
  // preceded it.
  if (TCreator creator = Find(AKeyword)) return TkwPDFCommandRef(creator(AOperands, AResources));
  // An unregistered keyword consumes every pending operand.
  AOperands.Push(new TkwPDFString(std::string(AKeyword)));
  return TkwPDFCommandRef(new TkwPDFUnknownCommand(AOperands, AResources));
}

}  // namespace kw
