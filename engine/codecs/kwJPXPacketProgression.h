#pragma once
// The order of a tile's packets: the five progression orders of the
// standard, with the progression changes of POC segments.
#include <functional>

namespace kw {

class TkwJPXTile;

class TkwJPXPacketProgression {
public:
  // Calls AVisit(component, resolution, precinct, layer) for each packet of
  // ATile in codestream order, each packet once; stops when AVisit returns false.
  using TVisit = std::function<bool(int, int, int, int)>;
  static void Run(TkwJPXTile& ATile, const TVisit& AVisit);
};

}  // namespace kw
