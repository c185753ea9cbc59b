#pragma once
// Huffman tables of JBIG2: the fifteen standard tables and the tables of
// code-table segments, with canonical code assignment and decoding.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codecs/kwJBIG2StreamReader.h"

namespace kw {

enum class TkwJBIG2HuffmanLineKind : uint8_t { jhlNormal, jhlLower, jhlUpper, jhlOutOfBand };

struct TkwJBIG2HuffmanLine {
  int PrefixLength;
  int RangeLength;
  int32_t RangeLow;
  TkwJBIG2HuffmanLineKind Kind = TkwJBIG2HuffmanLineKind::jhlNormal;
};

class TkwJBIG2HuffmanTable {
public:
  explicit TkwJBIG2HuffmanTable(std::vector<TkwJBIG2HuffmanLine> ALines);
  // False for the out-of-band value.
  bool Decode(TkwJBIG2StreamReader& AReader, int32_t& AValue) const;
  // Throws for the out-of-band value.
  int32_t DecodeValue(TkwJBIG2StreamReader& AReader) const;
  bool HasOutOfBand() const { return FHasOutOfBand; }

  // Table B.1 to B.15 (ANumber 1 to 15).
  static const TkwJBIG2HuffmanTable& Standard(int ANumber);
  // The table of a code-table segment's data.
  static std::shared_ptr<const TkwJBIG2HuffmanTable> Parse(TkwJBIG2StreamReader& AReader);

private:
  std::vector<TkwJBIG2HuffmanLine> FLines;
  // Per prefix length: the first code and the lines with that length in code order.
  std::vector<uint32_t> FFirstCode;
  std::vector<std::vector<uint32_t>> FLinesByLength;
  bool FHasOutOfBand = false;
};

using TkwJBIG2HuffmanTablePtr = std::shared_ptr<const TkwJBIG2HuffmanTable>;

}  // namespace kw
