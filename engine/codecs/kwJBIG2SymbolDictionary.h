#pragma once
// Symbol dictionary segments: new symbols coded by height class (generic
// coding, refinement/aggregate coding, or a Huffman-coded collective
// bitmap), and the export flags choosing which symbols the dictionary offers.
#include <memory>
#include <vector>

#include "engine/codecs/kwJBIG2ArithmeticDecoder.h"
#include "engine/codecs/kwJBIG2Bitmap.h"
#include "engine/codecs/kwJBIG2Huffman.h"
#include "engine/codecs/kwJBIG2StreamReader.h"

namespace kw {

// The arithmetic contexts a dictionary may retain for the next one.
struct TkwJBIG2SymbolContexts {
  TkwJBIG2Contexts Generic, Refinement;
  int Template = -1, RefinementTemplate = -1;
};

class TkwJBIG2SymbolDictionary {
public:
  // Decodes a dictionary segment's data. AInputSymbols: the symbols of the
  // referred-to dictionaries; ATables: the referred-to code tables in order;
  // AReused: the contexts the last referred-to dictionary retained (may be null).
  TkwJBIG2SymbolDictionary(TkwJBIG2StreamReader& AReader, std::vector<TkwJBIG2BitmapPtr> AInputSymbols,
                           const std::vector<TkwJBIG2HuffmanTablePtr>& ATables, const TkwJBIG2SymbolContexts* AReused);
  const std::vector<TkwJBIG2BitmapPtr>& Symbols() const { return FExported; }
  // The contexts when the segment asks to retain them, else null.
  std::shared_ptr<const TkwJBIG2SymbolContexts> RetainedContexts() const { return FRetained; }

private:
  std::vector<TkwJBIG2BitmapPtr> FExported;
  std::shared_ptr<const TkwJBIG2SymbolContexts> FRetained;
};

// The largest symbol counts a dictionary or text region may announce.
inline constexpr uint32_t kwJBIG2MaxSymbols = 1u << 20;
inline constexpr uint32_t kwJBIG2MaxInstances = 1u << 24;

}  // namespace kw
