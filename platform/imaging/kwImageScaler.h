#pragma once
// Scaling of pixel rows to another size: Fant (area averaging: each target
// pixel is the average of the source area it covers) or nearest neighbour.
// Works row by row: source rows are pulled as needed, never all held.
#include <cstdint>
#include <functional>
#include <memory>

namespace kw::platform {

enum class ScaleMode { Fant, NearestNeighbor };

class ImageScaler {
public:
  // Fills one source row of ASourceWidth x AChannels bytes; false when no row is left.
  using RowSource = std::function<bool(uint8_t* ARow)>;

  // Throws GraphicsError for empty sizes, sizes above kMaxImagePixels or a
  // channel count outside 1..4.
  ImageScaler(int ASourceWidth, int ASourceHeight, int ATargetWidth, int ATargetHeight, int AChannels,
              ScaleMode AMode, RowSource ASource);
  ~ImageScaler();

  int TargetWidth() const;
  int TargetHeight() const;
  // Writes the next target row (TargetWidth x channels bytes); false after the
  // last row. Missing source rows read as zero.
  bool ReadRow(uint8_t* ARow);

  struct Impl;

private:
  std::unique_ptr<Impl> FImpl;
};

// Scales a whole image held in memory.
void ScaleImage(const uint8_t* ASource, int ASourceStride, int ASourceWidth, int ASourceHeight, uint8_t* ATarget,
                int ATargetStride, int ATargetWidth, int ATargetHeight, int AChannels, ScaleMode AMode);

}  // namespace kw::platform
