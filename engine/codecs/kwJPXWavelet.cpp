#include "engine/codecs/kwJPXWavelet.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "platform/kwTaskPool.h"

namespace kw {
namespace {

// Columns filtered together: one cache line of samples per row.
constexpr int kGroup = 16;

// Lifting over n samples of G interleaved signals; x points at sample 0 and
// has one extra sample before and after, refreshed by whole-sample symmetric
// extension before each step. Low-pass samples sit where (i + cas) is even.
template <int G, typename T>
inline void Extend(T* x, int n) {
  std::memcpy(x - G, x + G, sizeof(T) * G);
  std::memcpy(x + size_t(n) * G, x + size_t(n - 2) * G, sizeof(T) * G);
}

template <int G>
void Lift53(int32_t* x, int n, int cas) {
  if (n == 1) {
    if (cas)
      for (int g = 0; g < G; ++g) x[g] /= 2;
    return;
  }
  Extend<G>(x, n);
  for (int i = cas; i < n; i += 2) {
    int32_t* p = x + size_t(i) * G;
    for (int g = 0; g < G; ++g) p[g] -= (p[g - G] + p[g + G] + 2) >> 2;
  }
  Extend<G>(x, n);
  for (int i = 1 - cas; i < n; i += 2) {
    int32_t* p = x + size_t(i) * G;
    for (int g = 0; g < G; ++g) p[g] += (p[g - G] + p[g + G]) >> 1;
  }
}

template <int G>
void LiftStep(float* x, int n, int AFirst, float ACoefficient) {
  Extend<G>(x, n);
  for (int i = AFirst; i < n; i += 2) {
    float* p = x + size_t(i) * G;
    for (int g = 0; g < G; ++g) p[g] -= ACoefficient * (p[g - G] + p[g + G]);
  }
}

template <int G>
void Lift97(float* x, int n, int cas) {
  if (n == 1) {
    if (cas)
      for (int g = 0; g < G; ++g) x[g] *= 0.5f;
    return;
  }
  constexpr float K = 1.230174104914001f, InvK = 0.8128930661159609f;
  for (int i = 0; i < n; ++i) {
    float* p = x + size_t(i) * G;
    const float scale = ((i + cas) & 1) ? InvK : K;
    for (int g = 0; g < G; ++g) p[g] *= scale;
  }
  LiftStep<G>(x, n, cas, 0.443506852043971f);
  LiftStep<G>(x, n, 1 - cas, 0.882911075530934f);
  LiftStep<G>(x, n, cas, -0.052980118572961f);
  LiftStep<G>(x, n, 1 - cas, -1.586134342059924f);
}

template <typename T, int G>
void Lift(T* x, int n, int cas) {
  if constexpr (std::is_same_v<T, int32_t>)
    Lift53<G>(x, n, cas);
  else
    Lift97<G>(x, n, cas);
}

// Rows [ARow0, ARow1) of one level: low-pass samples [0, sn), high-pass [sn, n).
template <typename T>
void Rows(T* AData, size_t AStride, int n, int sn, int cas, int64_t ARow0, int64_t ARow1) {
  std::vector<T> buffer(size_t(n) + 2);
  T* x = buffer.data() + 1;
  const int dn = n - sn;
  for (int64_t y = ARow0; y < ARow1; ++y) {
    T* row = AData + size_t(y) * AStride;
    for (int k = 0; k < sn; ++k) x[2 * k + cas] = row[k];
    for (int k = 0; k < dn; ++k) x[2 * k + 1 - cas] = row[sn + k];
    Lift<T, 1>(x, n, cas);
    std::memcpy(row, x, sizeof(T) * size_t(n));
  }
}

// Columns [ACol0, ACol1) of one level, kGroup at a time.
template <typename T>
void Columns(T* AData, size_t AStride, int n, int sn, int cas, int64_t ACol0, int64_t ACol1) {
  std::vector<T> buffer((size_t(n) + 2) * kGroup);
  T* x = buffer.data() + kGroup;
  const int dn = n - sn;
  for (int64_t c = ACol0; c < ACol1; c += kGroup) {
    const int count = int(std::min<int64_t>(kGroup, ACol1 - c));
    auto load = [&](int ATarget, int ASource) {
      std::memcpy(x + size_t(ATarget) * kGroup, AData + size_t(ASource) * AStride + size_t(c), sizeof(T) * size_t(count));
    };
    for (int k = 0; k < sn; ++k) load(2 * k + cas, k);
    for (int k = 0; k < dn; ++k) load(2 * k + 1 - cas, sn + k);
    Lift<T, kGroup>(x, n, cas);
    for (int i = 0; i < n; ++i)
      std::memcpy(AData + size_t(i) * AStride + size_t(c), x + size_t(i) * kGroup, sizeof(T) * size_t(count));
  }
}

template <typename T>
void Inverse(T* AData, size_t AStride, const std::vector<TkwJPXArea>& ALevels, bool AParallel) {
  for (size_t r = 1; r < ALevels.size(); ++r) {
    const TkwJPXArea& res = ALevels[r];
    const TkwJPXArea& lower = ALevels[r - 1];
    const int width = int(res.Width()), height = int(res.Height());
    if (width <= 0 || height <= 0) continue;
    const int casX = int(res.X0 & 1), casY = int(res.Y0 & 1);
    const int snX = int(lower.Width()), snY = int(lower.Height());
    // Work in slices of rows or columns; in parallel when asked and worth it.
    const int64_t rowSlices = AParallel && int64_t(width) * height >= 65536 ? 8 : 1;
    auto slice = [](int64_t ACount, int64_t ASlices, int64_t AIndex, int64_t AAlign) {
      int64_t step = (ACount + ASlices - 1) / ASlices;
      step = (step + AAlign - 1) / AAlign * AAlign;
      return std::pair<int64_t, int64_t>(std::min(ACount, AIndex * step), std::min(ACount, (AIndex + 1) * step));
    };
    platform::TaskPool::ParallelFor(0, rowSlices, [&](int64_t i) {
      const auto [y0, y1] = slice(height, rowSlices, i, 1);
      Rows<T>(AData, AStride, width, snX, casX, y0, y1);
    });
    platform::TaskPool::ParallelFor(0, rowSlices, [&](int64_t i) {
      const auto [x0, x1] = slice(width, rowSlices, i, kGroup);
      if (x1 > x0) Columns<T>(AData, AStride, height, snY, casY, x0, x1);
    });
  }
}

}  // namespace

void TkwJPXDiscreteWaveletTransformation::InverseReversible(int32_t* AData, size_t AStride,
                                                            const std::vector<TkwJPXArea>& ALevels, bool AParallel) {
  Inverse<int32_t>(AData, AStride, ALevels, AParallel);
}

void TkwJPXDiscreteWaveletTransformation::InverseIrreversible(float* AData, size_t AStride,
                                                              const std::vector<TkwJPXArea>& ALevels, bool AParallel) {
  Inverse<float>(AData, AStride, ALevels, AParallel);
}

}  // namespace kw
