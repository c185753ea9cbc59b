#pragma once
// Parses content streams into command lists.
#include <string_view>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/content/kwPDFCommand.h"
#include "engine/content/kwPDFCommandOperandStack.h"

namespace kw {

class TkwPDFCommandStreamParser : public TkwPDFStructureParser {
public:
  // Groups (BX, BMC, BDC) nested deeper than this are read flat.
  static constexpr int kMaxGroupDepth = 64;

  TkwPDFCommandStreamParser(TkwPDFDocumentRepository* ARepository, const TkwBytes& AData,
                            const TkwPDFResources* AResources);
  // Appends the commands of AData to ACommands. Nothing for empty data. A
  // malformed stream ends the parse silently; the commands read before the
  // fault stay in the list.
  static void Parse(TkwPDFDocumentRepository* ARepository, const TkwBytes& AData, TkwPDFCommandList& ACommands,
                    const TkwPDFResources* AResources);

protected:
  // Keywords inside arrays and dictionaries become command names.
  TkwPDFBaseRef ReadUnknown() override;

private:
  // Reads commands into ATarget until the end keyword (none at the top) or the data ends.
  void ReadCommands(std::string_view AEndKeyword, bool AHasEndKeyword, TkwPDFCommandList& ATarget, int ADepth);
  // A number at the current position without boxing it; false when none
  // starts there (the position is then unchanged).
  bool ReadNumberOperand();
  std::string_view ReadKeyword();
  TkwPDFCommandRef ReadInlineImage();
  TkwBytes ReadInlineImageData(int64_t AExpectedLength, const std::string& AFirstFilter);
  bool IsCommandAhead(int64_t APosition);
  void ReadMarkedContent(bool AWithProperties, TkwPDFCommandList& ATarget, int ADepth);

  TkwPDFCommandOperandStack FOperands;
  const TkwPDFResources* FResources;
};

// Lets TkwPDFPageData::Commands() (engine/model) parse page content with
// TkwPDFCommandStreamParser. Idempotent; kwRegisterModelClasses calls it.
void kwRegisterContentParser();

}  // namespace kw
