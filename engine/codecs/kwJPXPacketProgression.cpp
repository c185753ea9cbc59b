#include "engine/codecs/kwJPXPacketProgression.h"

#include <algorithm>

#include "engine/codecs/kwJPXTile.h"

namespace kw {
namespace {

class TProgression {
public:
  TProgression(TkwJPXTile& ATile, const TkwJPXPacketProgression::TVisit& AVisit) : FTile(ATile), FVisit(AVisit) {}

  // Runs one progression over the given ranges; false once the visitor stops.
  bool Run(const TkwJPXProgressionChange& AChange) {
    auto& comps = FTile.Components();
    FLayerEnd = std::min(AChange.FLayerEnd, FTile.Parameters().FStyle.FLayerCount);
    FResolutionStart = AChange.FResolutionStart;
    FComponentStart = AChange.FComponentStart;
    FComponentEnd = std::min<int>(AChange.FComponentEnd, int(comps.size()));
    int maxLevels = 0;
    for (const auto& c : comps) maxLevels = std::max(maxLevels, c.FCodingStyle.FDecompositionLevelCount + 1);
    FResolutionEnd = std::min(AChange.FResolutionEnd, maxLevels);
    switch (AChange.FOrder) {
      case TkwJPXProgressionOrder::poLayerResolutionComponentPosition:
        for (int l = 0; l < FLayerEnd; ++l)
          for (int r = FResolutionStart; r < FResolutionEnd; ++r)
            for (int c = FComponentStart; c < FComponentEnd; ++c)
              if (!AllPrecincts(c, r, l)) return false;
        return true;
      case TkwJPXProgressionOrder::poResolutionLayerComponentPosition:
        for (int r = FResolutionStart; r < FResolutionEnd; ++r)
          for (int l = 0; l < FLayerEnd; ++l)
            for (int c = FComponentStart; c < FComponentEnd; ++c)
              if (!AllPrecincts(c, r, l)) return false;
        return true;
      case TkwJPXProgressionOrder::poResolutionPositionComponentLayer:
        for (int r = FResolutionStart; r < FResolutionEnd; ++r)
          if (!Positions(FComponentStart, FComponentEnd, r, r + 1, [&](int64_t x, int64_t y) {
                for (int c = FComponentStart; c < FComponentEnd; ++c)
                  if (!Layers(c, r, x, y)) return false;
                return true;
              }))
            return false;
        return true;
      case TkwJPXProgressionOrder::poPositionComponentResolutionLayer:
        return Positions(FComponentStart, FComponentEnd, FResolutionStart, FResolutionEnd, [&](int64_t x, int64_t y) {
          for (int c = FComponentStart; c < FComponentEnd; ++c)
            for (int r = FResolutionStart; r < FResolutionEnd; ++r)
              if (!Layers(c, r, x, y)) return false;
          return true;
        });
      case TkwJPXProgressionOrder::poComponentPositionResolutionLayer:
        for (int c = FComponentStart; c < FComponentEnd; ++c)
          if (!Positions(c, c + 1, FResolutionStart, FResolutionEnd, [&](int64_t x, int64_t y) {
                for (int r = FResolutionStart; r < FResolutionEnd; ++r)
                  if (!Layers(c, r, x, y)) return false;
                return true;
              }))
            return false;
        return true;
    }
    return true;
  }

private:
  bool Packet(int AComponent, int AResolution, int APrecinct, int ALayer) {
    TkwJPXPrecinct& p =
        FTile.Components()[size_t(AComponent)].FResolutionLevels[size_t(AResolution)].FPrecincts[size_t(APrecinct)];
    // Each packet once: a precinct's layers come in order.
    if (ALayer != p.FLayersRead) return true;
    ++p.FLayersRead;
    return FVisit(AComponent, AResolution, APrecinct, ALayer);
  }

  bool AllPrecincts(int AComponent, int AResolution, int ALayer) {
    const TkwJPXTileComponent& tc = FTile.Components()[size_t(AComponent)];
    if (AResolution > tc.FCodingStyle.FDecompositionLevelCount) return true;
    const int count = int(tc.FResolutionLevels[size_t(AResolution)].FPrecincts.size());
    for (int k = 0; k < count; ++k)
      if (!Packet(AComponent, AResolution, k, ALayer)) return false;
    return true;
  }

  // The precinct of component c at resolution r that starts at reference grid
  // point (x, y), or -1.
  int PrecinctAt(int AComponent, int AResolution, int64_t AX, int64_t AY) {
    const TkwJPXTileComponent& tc = FTile.Components()[size_t(AComponent)];
    const int nl = tc.FCodingStyle.FDecompositionLevelCount;
    if (AResolution > nl) return -1;
    const TkwJPXResolutionLevel& res = tc.FResolutionLevels[size_t(AResolution)];
    if (res.FPrecincts.empty()) return -1;
    const int level = nl - AResolution;
    const int64_t dx = tc.FComponent.FHorizontalSeparation, dy = tc.FComponent.FVerticalSeparation;
    const int rpx = res.FPrecinctWidthExponent + level, rpy = res.FPrecinctHeightExponent + level;
    if (rpx > 62 - 8 || rpy > 62 - 8) return -1;
    const bool rowStart = AY % (dy << rpy) == 0 || (AY == FTile.Y0 && ((res.Y0 << level) % (int64_t(1) << rpy)) != 0);
    const bool columnStart =
        AX % (dx << rpx) == 0 || (AX == FTile.X0 && ((res.X0 << level) % (int64_t(1) << rpx)) != 0);
    if (!rowStart || !columnStart) return -1;
    const int64_t cx = (AX + (dx << level) - 1) / (dx << level), cy = (AY + (dy << level) - 1) / (dy << level);
    const int64_t i = (cx >> res.FPrecinctWidthExponent) - (res.X0 >> res.FPrecinctWidthExponent);
    const int64_t j = (cy >> res.FPrecinctHeightExponent) - (res.Y0 >> res.FPrecinctHeightExponent);
    if (i < 0 || j < 0 || i >= res.FPrecinctsWide || j >= res.FPrecinctsHigh) return -1;
    return int(j * res.FPrecinctsWide + i);
  }

  bool Layers(int AComponent, int AResolution, int64_t AX, int64_t AY) {
    const int k = PrecinctAt(AComponent, AResolution, AX, AY);
    if (k < 0) return true;
    for (int l = 0; l < FLayerEnd; ++l)
      if (!Packet(AComponent, AResolution, k, l)) return false;
    return true;
  }

  // Walks the reference grid points where a precinct of the given components
  // and resolutions may start, row by row.
  template <typename TAction>
  bool Positions(int AComponentStart, int AComponentEnd, int AResolutionStart, int AResolutionEnd, TAction AAction) {
    int64_t stepX = 0, stepY = 0;
    for (int c = AComponentStart; c < AComponentEnd; ++c) {
      const TkwJPXTileComponent& tc = FTile.Components()[size_t(c)];
      const int nl = tc.FCodingStyle.FDecompositionLevelCount;
      for (int r = AResolutionStart; r < std::min(AResolutionEnd, nl + 1); ++r) {
        const TkwJPXResolutionLevel& res = tc.FResolutionLevels[size_t(r)];
        const int sx = std::min(res.FPrecinctWidthExponent + nl - r, 40);
        const int sy = std::min(res.FPrecinctHeightExponent + nl - r, 40);
        const int64_t x = int64_t(tc.FComponent.FHorizontalSeparation) << sx;
        const int64_t y = int64_t(tc.FComponent.FVerticalSeparation) << sy;
        stepX = stepX ? std::min(stepX, x) : x;
        stepY = stepY ? std::min(stepY, y) : y;
      }
    }
    if (!stepX || !stepY) return true;
    for (int64_t y = FTile.Y0; y < FTile.Y1; y += stepY - (y % stepY))
      for (int64_t x = FTile.X0; x < FTile.X1; x += stepX - (x % stepX))
        if (!AAction(x, y)) return false;
    return true;
  }

  TkwJPXTile& FTile;
  const TkwJPXPacketProgression::TVisit& FVisit;
  int FLayerEnd = 0, FResolutionStart = 0, FResolutionEnd = 0, FComponentStart = 0, FComponentEnd = 0;
};

}  // namespace

void TkwJPXPacketProgression::Run(TkwJPXTile& ATile, const TVisit& AVisit) {
  TProgression progression(ATile, AVisit);
  const TkwJPXCodingParameters& p = ATile.Parameters();
  std::vector<TkwJPXProgressionChange> changes = p.FProgressionChanges;
  // The coding style's order covers what the changes leave.
  TkwJPXProgressionChange whole;
  whole.FLayerEnd = p.FStyle.FLayerCount;
  whole.FResolutionEnd = kwJPXMaxDecompositionLevels + 1;
  whole.FComponentEnd = int(ATile.Components().size());
  whole.FOrder = p.FStyle.FProgressionOrder;
  changes.push_back(whole);
  for (const TkwJPXProgressionChange& change : changes)
    if (!progression.Run(change)) return;
}

}  // namespace kw

