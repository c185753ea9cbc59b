#pragma once
// Builds words and lines from the strings a page shows: each shown string
// becomes a block of characters with boxes in page space; the blocks are
// then walked character by character and split into words and lines by
// geometric tests (line changes, word gaps, raised and lowered text,
// hyphenation at line ends).
#include <cmath>
#include <map>
#include <vector>

#include "engine/content/kwPDFGraphicsState.h"
#include "engine/content/kwPDFTextFont.h"
#include "engine/text/kwPDFRecognizedObject.h"

namespace kw {

class TkwPDFCustomFont;

// What recognition needs of one font, made once per font and page.
struct TkwPDFFontData {
  double FAscent = 0, FDescent = 0, FHeight = 0;  // in text space units per unit of font size
};

// One shown string.
struct TkwPDFTextBlock {
  TkwPointF FLocation;
  float FAngle = 0;
  float FTurnCos = 1, FTurnSin = 0;  // cos and sin of -FAngle: page space to the block's frame
  float FCharacterSpacing = 0;
  float FFontHeight = 0, FFontDescent = 0;
  std::vector<TkwPointF> FCharLocations;
  std::vector<float> FCharWidths;
  TkwPDFTextCharacters FCharacters;

  void SetAngle(float AAngle) {
    FAngle = AAngle;
    FTurnCos = std::cos(-AAngle);
    FTurnSin = std::sin(-AAngle);
  }
  // A page point in the block's frame (as TkwPDFBaseTextUtils::RotatePoint by -FAngle).
  TkwPointF Turn(TkwPointF P) const { return {P.X * FTurnCos - P.Y * FTurnSin, P.X * FTurnSin + P.Y * FTurnCos}; }
};

class TkwPDFTextParser {
public:
  // At most this many characters are recognized on one page; more are
  // ignored (with a warning by the caller).
  static constexpr size_t kMaxCharacters = 2000000;

  // APageSize: the crop box's width and height; AContent receives the lines.
  TkwPDFTextParser(TkwPointF APageSize, TkwPDFRecognizedContent& AContent);
  // Adds a shown string with the state it was shown in; AMatrix maps text
  // space (after the string's shift) to page space. Returns false when the
  // page has reached kMaxCharacters.
  bool AddBlock(const TkwPDFStringData& AString, const TkwPDFTextState& AState, const TkwPDFTransformationMatrix& AMatrix);
  // Builds the words and lines of everything added.
  void Parse();
  size_t CharacterCount() const { return FCharacterCount; }

private:
  const TkwPDFFontData& GetFontData(TkwPDFObject* AFont);
  // A string of a vertical font (WMode 1); false when it cannot be placed.
  bool AddVerticalBlock(const TkwPDFStringData& AString, const TkwPDFTextState& AState,
                        const TkwPDFTransformationMatrix& AMatrix);
  TkwPointF FPageSize;
  TkwPDFRecognizedContent& FContent;
  std::vector<TkwPDFTextBlock> FBlocks;
  std::map<const TkwPDFObject*, TkwPDFFontData> FFontDataStorage;
  size_t FCharacterCount = 0;
};

}  // namespace kw
