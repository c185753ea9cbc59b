#pragma once
// Reads a JPEG 2000 image row by row at a chosen resolution: the tiles of one
// tile row are decoded together (in parallel on the task pool) into a strip
// of 8-bit pixels, and freed when the next tile row starts.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/codecs/kwJPXImage.h"

namespace kw {

struct TkwJPXDecodeOptions {
  int FReduce = 0;             // resolution levels left out (each halves the size)
  bool FParallel = true;       // tiles and code-blocks on the task pool
  std::vector<int> FChannels;  // output channels in order (components or palette channels); empty: all
  bool FApplyPalette = true;   // false: palette indexes as they are
};

class TkwJPXRowDecoder {
public:
  TkwJPXRowDecoder(std::shared_ptr<const TkwJPXImage> AImage, TkwJPXDecodeOptions AOptions);

  int Width() const { return int(FX1 - FX0); }
  int Height() const { return int(FY1 - FY0); }
  int Channels() const { return int(FOptions.FChannels.size()); }
  // Writes the next row (Width() × Channels() bytes); false after the last.
  bool ReadRow(uint8_t* ARow);
  // Whether a tile's data ended early or were damaged (what was there is shown).
  bool IsTruncated() const { return FTruncated; }

  // The most levels that can be left out while the image stays at least
  // AMinWidth × AMinHeight.
  static int ReduceFor(const TkwJPXImage& AImage, int AMinWidth, int AMinHeight);
  // The whole image in one buffer, rows top to bottom.
  static std::vector<uint8_t> DecodeAll(std::shared_ptr<const TkwJPXImage> AImage, const TkwJPXDecodeOptions& AOptions,
                                        int& AWidth, int& AHeight, int& AChannels);

private:
  void DecodeTileRow(int ARow);

  std::shared_ptr<const TkwJPXImage> FImage;
  TkwJPXDecodeOptions FOptions;
  int64_t FX0 = 0, FX1 = 0, FY0 = 0, FY1 = 0;  // the image at the decoded resolution
  int64_t FNextRow = 0;                        // reference-grid row
  int FTileRow = -1;
  int64_t FStripY0 = 0, FStripY1 = 0;
  std::vector<uint8_t> FStrip;
  bool FTruncated = false;
};

}  // namespace kw
