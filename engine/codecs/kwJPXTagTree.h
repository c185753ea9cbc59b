#pragma once
// A tag tree of a precinct (code-block inclusion or zero bit-planes): the
// leaves' values are coded from the root down, each node's value being the
// least of its children's.
#include <cstdint>
#include <vector>

#include "engine/codecs/kwJPXBitReader.h"

namespace kw {

class TkwJPXTagTree {
public:
  void Reset(int AWidth, int AHeight);
  // Reads bits until the leaf's value is known or is seen to be at least
  // AThreshold; true when the value is below AThreshold.
  bool Decode(TkwJPXBitReader& AReader, int AX, int AY, int AThreshold);
  // The leaf's value (valid once Decode returned true).
  int Value(int AX, int AY) const { return FNodes[size_t(AY) * size_t(FWidths[0]) + size_t(AX)].FValue; }

private:
  struct TNode {
    int FValue;
    int FLow;
  };
  std::vector<TNode> FNodes;
  std::vector<int> FWidths, FOffsets;
};

}  // namespace kw
