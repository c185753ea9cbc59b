#include "engine/codecs/kwJPXCoefficientBitModel.h"

#include <algorithm>
#include <cstring>

namespace kw {
namespace {

// Per-coefficient state: the significance of the eight neighbours, the signs
// of the four direct ones, and the coefficient's own state.
enum : uint32_t {
  kN = 1u << 0, kW = 1u << 1, kE = 1u << 2, kS = 1u << 3,
  kNW = 1u << 4, kNE = 1u << 5, kSW = 1u << 6, kSE = 1u << 7,
  kNeighbours = 0xFF,
  kSignN = 1u << 8, kSignW = 1u << 9, kSignE = 1u << 10, kSignS = 1u << 11,
  kSignificant = 1u << 12,
  kVisited = 1u << 13,  // coded in this bit-plane's significance pass
  kRefined = 1u << 14,
  kNegative = 1u << 15,
  // The neighbours below a stripe, left out with vertically causal contexts.
  kBelowStripe = kS | kSW | kSE | kSignS,
};

enum : int { kRunLengthContext = 17, kUniformContext = 18 };

// Zero-coding context labels per orientation, indexed by the neighbour bits.
struct TContextTables {
  uint8_t Zero[4][256];
  uint8_t Sign[256];  // context label, bit 7: the decoded bit is inverted
  TContextTables() {
    for (int i = 0; i < 256; ++i) {
      const int n = i & 1, w = (i >> 1) & 1, e = (i >> 2) & 1, s = (i >> 3) & 1;
      const int d = ((i >> 4) & 1) + ((i >> 5) & 1) + ((i >> 6) & 1) + ((i >> 7) & 1);
      const int h = w + e, v = n + s;
      for (int o = 0; o < 4; ++o) {
        int label;
        if (o == 3) {
          const int hv = h + v;
          if (d >= 3) label = 8;
          else if (d == 2) label = hv >= 1 ? 7 : 6;
          else if (d == 1) label = hv >= 2 ? 5 : hv == 1 ? 4 : 3;
          else label = hv >= 2 ? 2 : hv;
        } else {
          // LL and LH: horizontal neighbours first; HL: vertical ones.
          const int a = o == 1 ? v : h, b = o == 1 ? h : v;
          if (a == 2) label = 8;
          else if (a == 1) label = b >= 1 ? 7 : d >= 1 ? 6 : 5;
          else if (b == 2) label = 4;
          else if (b == 1) label = 3;
          else label = d >= 2 ? 2 : d;
        }
        Zero[o][i] = uint8_t(label);
      }
      // Sign coding: low nibble significance of N, W, E, S; high nibble their signs.
      auto contribution = [i](int ABit) { return (i >> ABit) & 1 ? ((i >> (ABit + 4)) & 1 ? -1 : 1) : 0; };
      const int hc = std::clamp(contribution(1) + contribution(2), -1, 1);
      const int vc = std::clamp(contribution(0) + contribution(3), -1, 1);
      int label;
      if (hc == 0) label = vc == 0 ? 9 : 10;
      else label = vc == 0 ? 12 : (vc == hc ? 13 : 11);
      const bool invert = hc < 0 || (hc == 0 && vc < 0);
      Sign[i] = uint8_t(label | (invert ? 0x80 : 0));
    }
  }
};

const TContextTables kTables;

}  // namespace

void TkwJPXCoefficientBitModel::ResetContexts() {
  std::memset(FContexts, 0, sizeof(FContexts));
  FContexts[0] = 4 * 2;
  FContexts[kRunLengthContext] = 3 * 2;
  FContexts[kUniformContext] = 46 * 2;
}

inline int TkwJPXCoefficientBitModel::DecodeSign(uint32_t AFlags) {
  const uint8_t entry = kTables.Sign[(AFlags & 0xF) | ((AFlags >> 4) & 0xF0)];
  return FDecoder.Decode(FContexts[entry & 0x7F]) ^ (entry >> 7);
}

inline void TkwJPXCoefficientBitModel::BecomeSignificant(uint32_t* AFlag, int32_t* AData, int AOne, int ANegative) {
  *AData = AOne | (AOne >> 1);
  const int fs = FFlagStride;
  AFlag[-fs - 1] |= kSE;
  AFlag[-fs + 1] |= kSW;
  AFlag[fs - 1] |= kNE;
  AFlag[fs + 1] |= kNW;
  if (ANegative) {
    AFlag[-fs] |= kS | kSignS;
    AFlag[-1] |= kE | kSignE;
    AFlag[1] |= kW | kSignW;
    AFlag[fs] |= kN | kSignN;
    *AFlag |= kSignificant | kNegative;
  } else {
    AFlag[-fs] |= kS;
    AFlag[-1] |= kE;
    AFlag[1] |= kW;
    AFlag[fs] |= kN;
    *AFlag |= kSignificant;
  }
}

// Visits the coefficients in coding order: stripes of four rows, each
// column top to bottom; AVisit(flags, data, row in stripe).
template <typename TVisit>
inline void TkwJPXCoefficientBitModel::ForEachInStripes(TVisit AVisit) {
  const int w = FWidth, h = FHeight, fs = FFlagStride;
  for (int y0 = 0; y0 < h; y0 += 4) {
    const int rows = std::min(4, h - y0);
    for (int x = 0; x < w; ++x) {
      uint32_t* f = FFlags.data() + size_t(y0 + 1) * size_t(fs) + size_t(x + 1);
      int32_t* d = FData.data() + size_t(y0) * size_t(w) + size_t(x);
      for (int r = 0; r < rows; ++r, f += fs, d += w) AVisit(f, d, r);
    }
  }
}

void TkwJPXCoefficientBitModel::SignificancePass(int AOne, bool ARaw) {
  ForEachInStripes([this, AOne, ARaw](uint32_t* f, int32_t* d, int r) {
    uint32_t fl = *f;
    if ((fl & kSignificant) || !(fl & kNeighbours)) return;
    if (FCausal && r == 3) {
      fl &= ~kBelowStripe;
      if (!(fl & kNeighbours)) return;
    }
    if (ARaw) {
      if (FRaw.Decode()) BecomeSignificant(f, d, AOne, FRaw.Decode());
    } else if (FDecoder.Decode(FContexts[FZeroContexts[fl & kNeighbours]])) {
      BecomeSignificant(f, d, AOne, DecodeSign(fl));
    }
    *f |= kVisited;
  });
}

void TkwJPXCoefficientBitModel::RefinementPass(int AHalf, bool ARaw) {
  ForEachInStripes([this, AHalf, ARaw](uint32_t* f, int32_t* d, int r) {
    uint32_t fl = *f;
    if ((fl & (kSignificant | kVisited)) != kSignificant) return;
    if (FCausal && r == 3) fl &= ~kBelowStripe;
    int bit;
    if (ARaw) {
      bit = FRaw.Decode();
    } else {
      const int label = (fl & kRefined) ? 16 : (fl & kNeighbours) ? 15 : 14;
      bit = FDecoder.Decode(FContexts[label]);
    }
    *d += bit ? AHalf : -AHalf;
    *f |= kRefined;
  });
}

void TkwJPXCoefficientBitModel::CleanupPass(int AOne) {
  const int w = FWidth, h = FHeight, fs = FFlagStride;
  for (int y0 = 0; y0 < h; y0 += 4) {
    const int rows = std::min(4, h - y0);
    for (int x = 0; x < w; ++x) {
      uint32_t* column = FFlags.data() + size_t(y0 + 1) * size_t(fs) + size_t(x + 1);
      int32_t* data = FData.data() + size_t(y0) * size_t(w) + size_t(x);
      int r = 0;
      if (rows == 4) {
        const uint32_t last = FCausal ? column[3 * fs] & ~kBelowStripe : column[3 * fs];
        const uint32_t busy = kSignificant | kVisited | kNeighbours;
        if (!((column[0] | column[fs] | column[2 * fs] | last) & busy)) {
          // Run-length mode: one decision for the whole column.
          if (!FDecoder.Decode(FContexts[kRunLengthContext])) continue;
          r = FDecoder.Decode(FContexts[kUniformContext]) << 1;
          r |= FDecoder.Decode(FContexts[kUniformContext]);
          uint32_t* f = column + size_t(r) * size_t(fs);
          uint32_t fl = *f;
          if (FCausal && r == 3) fl &= ~kBelowStripe;
          BecomeSignificant(f, data + size_t(r) * size_t(w), AOne, DecodeSign(fl));
          ++r;
        }
      }
      for (; r < rows; ++r) {
        uint32_t* f = column + size_t(r) * size_t(fs);
        uint32_t fl = *f;
        if (fl & (kSignificant | kVisited)) continue;
        if (FCausal && r == 3) fl &= ~kBelowStripe;
        if (FDecoder.Decode(FContexts[FZeroContexts[fl & kNeighbours]]))
          BecomeSignificant(f, data + size_t(r) * size_t(w), AOne, DecodeSign(fl));
      }
      for (r = 0; r < rows; ++r) column[size_t(r) * size_t(fs)] &= ~kVisited;
    }
  }
}

void TkwJPXCoefficientBitModel::Decode(const TkwJPXCodeBlockInput& AInput, int32_t* AOutput, size_t AStride) {
  FWidth = AInput.FWidth;
  FHeight = AInput.FHeight;
  FFlagStride = FWidth + 2;
  const size_t count = size_t(FWidth) * size_t(FHeight);
  FFlags.assign(size_t(FFlagStride) * size_t(FHeight + 2), 0);
  FData.assign(count, 0);
  FZeroContexts = kTables.Zero[AInput.FOrientation & 3];
  FCausal = (AInput.FStyle & kwJPXVerticallyCausal) != 0;
  ResetContexts();

  // The top bit-plane sits at bit `shift`: one fractional bit below the
  // lowest plane keeps the reconstruction's half step.
  int shift = AInput.FMagnitudeBits - AInput.FZeroBitPlanes;
  if (shift > 0 && shift <= 30) {
    const bool bypass = (AInput.FStyle & kwJPXSelectiveBypass) != 0;
    int passType = 2;  // 0 significance, 1 refinement, 2 cleanup
    int segment = 0, segmentPasses = 0;
    size_t offset = 0;
    bool raw = false;
    for (int pass = 0; pass < AInput.FPassCount; ++pass) {
      if (segmentPasses == 0) {
        if (segment >= AInput.FSegmentCount) break;
        const auto [passes, length] = AInput.FSegments[segment++];
        raw = bypass && pass >= 10 && passType != 2;
        if (raw)
          FRaw.Init(AInput.FData + offset, length);
        else
          FDecoder.Init(AInput.FData + offset, length);
        offset += length;
        segmentPasses = passes;
      }
      if (passType == 0) {
        SignificancePass(1 << shift, raw);
      } else if (passType == 1) {
        RefinementPass(1 << (shift - 1), raw);
      } else {
        CleanupPass(1 << shift);
        if (AInput.FStyle & kwJPXSegmentationSymbols)
          for (int i = 0; i < 4; ++i) FDecoder.Decode(FContexts[kUniformContext]);
      }
      --segmentPasses;
      if (AInput.FStyle & kwJPXResetContexts) ResetContexts();
      if (passType == 2) {
        passType = 0;
        if (--shift == 0) break;
      } else {
        ++passType;
      }
    }
  }

  const uint32_t* f = FFlags.data() + FFlagStride + 1;
  const int32_t* d = FData.data();
  for (int y = 0; y < FHeight; ++y, f += FFlagStride, d += FWidth, AOutput += AStride)
    for (int x = 0; x < FWidth; ++x) AOutput[x] = (f[x] & kNegative) ? -d[x] : d[x];
}

}  // namespace kw
