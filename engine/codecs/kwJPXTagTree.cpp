#include "engine/codecs/kwJPXTagTree.h"

#include <climits>

namespace kw {

void TkwJPXTagTree::Reset(int AWidth, int AHeight) {
  FWidths.clear();
  FOffsets.clear();
  size_t total = 0;
  int w = AWidth, h = AHeight;
  for (;;) {
    FWidths.push_back(w);
    FOffsets.push_back(int(total));
    total += size_t(w) * size_t(h);
    if (w <= 1 && h <= 1) break;
    w = (w + 1) / 2;
    h = (h + 1) / 2;
  }
  FNodes.assign(total, TNode{INT_MAX, 0});
}

bool TkwJPXTagTree::Decode(TkwJPXBitReader& AReader, int AX, int AY, int AThreshold) {
  // The path from the root down to the leaf.
  const int levels = int(FWidths.size());
  TNode* path[40];
  for (int l = 0; l < levels; ++l)
    path[l] = &FNodes[size_t(FOffsets[size_t(l)]) + size_t(AY >> l) * size_t(FWidths[size_t(l)]) + size_t(AX >> l)];
  int low = 0;
  for (int l = levels - 1; l >= 0; --l) {
    TNode& node = *path[l];
    if (low > node.FLow)
      node.FLow = low;
    else
      low = node.FLow;
    while (low < AThreshold && low < node.FValue) {
      if (AReader.ReadBit())
        node.FValue = low;
      else
        ++low;
    }
    node.FLow = low;
  }
  return path[0]->FValue < AThreshold;
}

}  // namespace kw
