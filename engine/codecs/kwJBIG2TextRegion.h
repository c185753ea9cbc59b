#pragma once
// The text region decoding procedure: symbol instances placed along strips,
// arithmetic- or Huffman-coded, optionally refined. Symbol dictionaries use
// it for symbols aggregated from other symbols.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codecs/kwJBIG2ArithmeticDecoder.h"
#include "engine/codecs/kwJBIG2Bitmap.h"
#include "engine/codecs/kwJBIG2Huffman.h"
#include "engine/codecs/kwJBIG2StreamReader.h"

namespace kw {

// The arithmetic contexts of text regions (and of the aggregate coding of a
// symbol dictionary, which shares them with the text regions it runs).
struct TkwJBIG2TextContexts {
  explicit TkwJBIG2TextContexts(int ASymbolCodeLength) : IAID(ASymbolCodeLength) {}
  TkwJBIG2ArithmeticIntContext IADT, IAFS, IADS, IAIT, IARI, IARDW, IARDH, IARDX, IARDY, IAAI;
  TkwJBIG2ArithmeticIdContext IAID;
  TkwJBIG2Contexts Refinement;
};

// The Huffman tables of a Huffman-coded text region; SymbolCodes decodes symbol IDs.
struct TkwJBIG2TextHuffmanTables {
  const TkwJBIG2HuffmanTable *FS = nullptr, *DS = nullptr, *DT = nullptr, *RDW = nullptr, *RDH = nullptr,
                             *RDX = nullptr, *RDY = nullptr, *RSize = nullptr;
  std::shared_ptr<const TkwJBIG2HuffmanTable> SymbolCodes;
  int SymbolCodeLength = 0;  // fixed-length IDs when SymbolCodes is null
};

enum TkwJBIG2ReferenceCorner { jrcBottomLeft = 0, jrcTopLeft = 1, jrcBottomRight = 2, jrcTopRight = 3 };

struct TkwJBIG2TextRegionParams {
  bool Huffman = false;  // SBHUFF
  bool Refine = false;   // SBREFINE
  uint32_t Width = 0, Height = 0;
  uint32_t Instances = 0;
  int LogStrips = 0;
  const std::vector<TkwJBIG2BitmapPtr>* Symbols = nullptr;
  bool DefaultPixel = false;
  TkwJBIG2ComposeOperator Operator = TkwJBIG2ComposeOperator::jcoOr;
  bool Transposed = false;
  int ReferenceCorner = jrcTopLeft;
  int DSOffset = 0;
  int RefinementTemplate = 0;
  std::array<TkwJBIG2AdaptivePixel, 2> RefinementPixels{{{-1, -1}, {-1, -1}}};
};

class TkwJBIG2TextRegionDecoder {
public:
  // Arithmetic coding: ADecoder. Huffman coding: AReader (at the coded
  // data) and ATables. AContexts always (refinement uses them). The result goes into ABitmap (AParams'
  // size); on truncated data the instances placed so far stay.
  static void Decode(const TkwJBIG2TextRegionParams& AParams, TkwJBIG2Decoder* ADecoder,
                     TkwJBIG2TextContexts* AContexts, TkwJBIG2StreamReader* AReader,
                     const TkwJBIG2TextHuffmanTables* ATables, TkwJBIG2Bitmap& ABitmap);
  // The symbol ID code table of a Huffman-coded text region (read from AReader).
  static std::shared_ptr<const TkwJBIG2HuffmanTable> ReadSymbolCodes(TkwJBIG2StreamReader& AReader,
                                                                     uint32_t ASymbolCount);
};

}  // namespace kw
