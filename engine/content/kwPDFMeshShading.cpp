#include "engine/content/kwPDFMeshShading.h"

#include <cmath>

#include "engine/model/kwPDFDocumentRepository.h"

namespace kw {

// Reads big-endian bit fields from the decoded stream; reading past the end fails.
class TkwPDFMeshShading::TBitReader {
public:
  explicit TBitReader(const TkwBytes& AData) : FData(AData) {}
  bool AtEnd() const { return FByte >= FData.size(); }
  // Bits left before the end.
  uint64_t Remaining() const { return AtEnd() ? 0 : uint64_t(FData.size() - FByte) * 8 - FBit; }
  bool Read(int ABits, uint32_t& AValue) {
    if (ABits <= 0 || ABits > 32 || Remaining() < uint64_t(ABits)) return false;
    uint64_t v = 0;
    for (int left = ABits; left > 0;) {
      int take = std::min(left, 8 - FBit);
      uint8_t byte = uint8_t(FData[FByte]);
      v = (v << take) | ((byte >> (8 - FBit - take)) & ((1u << take) - 1));
      left -= take;
      FBit += take;
      if (FBit == 8) FBit = 0, ++FByte;
    }
    AValue = uint32_t(v);
    return true;
  }
  // The next field starts on a byte boundary.
  void Align() {
    if (FBit) FBit = 0, ++FByte;
  }

private:
  const TkwBytes& FData;
  size_t FByte = 0;
  int FBit = 0;
};

struct TkwPDFMeshShading::TLayout {
  int CoordBits = 0, ComponentBits = 0, FlagBits = 0;
  double XMin = 0, XScale = 0, YMin = 0, YScale = 0;
  std::vector<double> ValueMin, ValueScale;  // per value

  double Map(uint32_t ARaw, double AMin, double AScale) const { return AMin + double(ARaw) * AScale; }
};

namespace {

bool IsOneOf(int AValue, std::initializer_list<int> AValues) {
  for (int v : AValues)
    if (v == AValue) return true;
  return false;
}

double ScaleFor(double AMin, double AMax, int ABits) {
  return (AMax - AMin) / (ABits >= 32 ? 4294967295.0 : double((uint64_t(1) << ABits) - 1));
}

}  // namespace

void TkwPDFMeshShading::ReadOwnKeys(TkwPDFDictionary* D) {
  TkwPDFStream* stream = D->StreamRef();
  if (!stream || !FColorSpace) return;
  TLayout layout;
  layout.CoordBits = D->GetInteger("BitsPerCoordinate", 0);
  layout.ComponentBits = D->GetInteger("BitsPerComponent", 0);
  layout.FlagBits = D->GetInteger("BitsPerFlag", 0);
  if (!IsOneOf(layout.CoordBits, {1, 2, 4, 8, 12, 16, 24, 32}) ||
      !IsOneOf(layout.ComponentBits, {1, 2, 4, 8, 12, 16}))
    throw EkwPDFAbortException();
  if (FType != 5 && !IsOneOf(layout.FlagBits, {2, 4, 8})) throw EkwPDFAbortException();
  FValueCount = FFunctions.empty() ? size_t(std::max(1, FColorSpace->ComponentCount())) : 1;
  std::vector<double> decode = kwfn::ReadNumbers(GetRepository(), D->GetValue("Decode"));
  if (decode.size() < 4 + 2 * FValueCount) throw EkwPDFAbortException();
  for (double v : decode)
    if (!std::isfinite(v) || !TkwPDFUtils::IsDoubleValid(v)) throw EkwPDFAbortException();
  layout.XMin = decode[0];
  layout.XScale = ScaleFor(decode[0], decode[1], layout.CoordBits);
  layout.YMin = decode[2];
  layout.YScale = ScaleFor(decode[2], decode[3], layout.CoordBits);
  for (size_t i = 0; i < FValueCount; ++i) {
    layout.ValueMin.push_back(decode[4 + 2 * i]);
    layout.ValueScale.push_back(ScaleFor(decode[4 + 2 * i], decode[5 + 2 * i], layout.ComponentBits));
  }
  if (!FFunctions.empty()) FParameterRange = {decode[4], decode[5]};

  TkwBytes data = stream->UncompressData(true);
  TBitReader reader(data);
  switch (FType) {
    case 4: ReadFreeForm(reader, layout); break;
    case 5: {
      int perRow = D->GetInteger("VerticesPerRow", 0);
      if (perRow < 2) throw EkwPDFAbortException();
      ReadLattice(reader, layout, perRow);
      break;
    }
    default: ReadPatches(reader, layout); break;
  }
  if (FTruncated)
    if (TkwPDFDocumentRepository* repository = GetRepository())
      repository->Warnings().Add("mesh shading data is truncated or too large; what was read is painted", Number());
}

uint32_t TkwPDFMeshShading::ReadColor(TBitReader& AReader, const TLayout& ALayout) {
  uint32_t offset = uint32_t(FValues.size());
  for (size_t i = 0; i < FValueCount; ++i) {
    uint32_t raw = 0;
    if (!AReader.Read(ALayout.ComponentBits, raw)) {
      FValues.resize(offset);
      throw EkwPDFAbortException();
    }
    FValues.push_back(ALayout.Map(raw, ALayout.ValueMin[i], ALayout.ValueScale[i]));
  }
  return offset;
}

bool TkwPDFMeshShading::ReadVertex(TBitReader& AReader, const TLayout& ALayout, TVertex& AVertex) {
  uint32_t x = 0, y = 0;
  if (!AReader.Read(ALayout.CoordBits, x) || !AReader.Read(ALayout.CoordBits, y)) return false;
  AVertex.X = ALayout.Map(x, ALayout.XMin, ALayout.XScale);
  AVertex.Y = ALayout.Map(y, ALayout.YMin, ALayout.YScale);
  try {
    AVertex.Value = ReadColor(AReader, ALayout);
  } catch (const EkwPDFAbortException&) {
    return false;
  }
  // Each vertex starts on a byte boundary.
  AReader.Align();
  return true;
}

void TkwPDFMeshShading::ReadFreeForm(TBitReader& AReader, const TLayout& ALayout) {
  // A triangle is three vertices of flag 0, or one vertex that continues the
  // previous triangle along edge (b, c) (flag 1) or (a, c) (flag 2).
  uint32_t a = 0, b = 0, c = 0;
  int pending = 0;  // vertices of a new triangle read so far
  bool haveTriangle = false;
  while (!AReader.AtEnd()) {
    if (FVertices.size() >= kMaxVertices) {
      FTruncated = true;
      return;
    }
    uint32_t flag = 0;
    TVertex v;
    if (!AReader.Read(ALayout.FlagBits, flag) || !ReadVertex(AReader, ALayout, v)) {
      // Every vertex starts on a byte: bytes left that hold no whole vertex are a cut.
      FTruncated = true;
      return;
    }
    uint32_t index = uint32_t(FVertices.size());
    FVertices.push_back(v);
    if (pending > 0 || flag == 0 || !haveTriangle) {
      // Flags of the second and third vertex of a new triangle are ignored.
      if (pending == 0) a = index;
      else if (pending == 1) b = index;
      else c = index;
      if (++pending < 3) continue;
      pending = 0;
    } else if (flag == 1) {
      a = b, b = c, c = index;
    } else {
      b = c, c = index;
    }
    FTriangles.push_back({a, b, c});
    haveTriangle = true;
  }
}

void TkwPDFMeshShading::ReadLattice(TBitReader& AReader, const TLayout& ALayout, int AVerticesPerRow) {
  size_t perRow = size_t(AVerticesPerRow);
  while (!AReader.AtEnd()) {
    if (FVertices.size() >= kMaxVertices) {
      FTruncated = true;
      break;
    }
    TVertex v;
    if (!ReadVertex(AReader, ALayout, v)) break;
    FVertices.push_back(v);
  }
  size_t rows = FVertices.size() / perRow;
  if (FVertices.size() % perRow != 0) FTruncated = true;
  for (size_t r = 0; r + 1 < rows; ++r) {
    for (size_t i = 0; i + 1 < perRow; ++i) {
      uint32_t p = uint32_t(r * perRow + i), q = p + 1, s = uint32_t(p + perRow), t = s + 1;
      FTriangles.push_back({p, q, s});
      FTriangles.push_back({q, t, s});
    }
  }
}

void TkwPDFMeshShading::ReadPatches(TBitReader& AReader, const TLayout& ALayout) {
  // The points in the order the stream lists them, as indices i * 4 + j of p[i][j].
  static constexpr int kOrder[16] = {0, 1, 2, 3, 7, 11, 15, 14, 13, 12, 8, 4, 5, 6, 10, 9};
  const int pointCount = FType == 7 ? 16 : 12;
  TPatch previous;
  bool havePrevious = false;
  while (!AReader.AtEnd()) {
    if (FPatches.size() >= kMaxPatches) {
      FTruncated = true;
      return;
    }
    uint32_t flag = 0;
    if (!AReader.Read(ALayout.FlagBits, flag)) return;
    if (flag > 3) flag = 0;
    // A patch that continues one that does not exist starts afresh (its data is a new patch's).
    if (!havePrevious) flag = 0;
    TPatch patch;
    int first = 0, firstColor = 0;
    if (flag != 0) {
      // The shared edge of the previous patch becomes p00 p01 p02 p03, its corner colours c00 c03.
      static constexpr int kEdges[4][4] = {{0, 0, 0, 0}, {3, 7, 11, 15}, {15, 14, 13, 12}, {12, 8, 4, 0}};
      static constexpr int kCorners[4][2] = {{0, 0}, {1, 2}, {2, 3}, {3, 0}};
      for (int k = 0; k < 4; ++k) {
        patch.P[2 * k] = previous.P[2 * kEdges[flag][k]];
        patch.P[2 * k + 1] = previous.P[2 * kEdges[flag][k] + 1];
      }
      patch.Colors[0] = previous.Colors[kCorners[flag][0]];
      patch.Colors[1] = previous.Colors[kCorners[flag][1]];
      first = 4;
      firstColor = 2;
    }
    bool complete = true;
    for (int k = first; k < pointCount && complete; ++k) {
      uint32_t x = 0, y = 0;
      complete = AReader.Read(ALayout.CoordBits, x) && AReader.Read(ALayout.CoordBits, y);
      patch.P[2 * kOrder[k]] = ALayout.Map(x, ALayout.XMin, ALayout.XScale);
      patch.P[2 * kOrder[k] + 1] = ALayout.Map(y, ALayout.YMin, ALayout.YScale);
    }
    for (int k = firstColor; k < 4 && complete; ++k) {
      try {
        patch.Colors[k] = ReadColor(AReader, ALayout);
      } catch (const EkwPDFAbortException&) {
        complete = false;
      }
    }
    if (!complete) {
      FTruncated = true;
      return;
    }
    AReader.Align();
    if (FType == 6) {
      // A Coons patch's inner points follow from its boundary.
      auto at = [&](int i, int j, int xy) { return patch.P[2 * (i * 4 + j) + xy]; };
      for (int xy = 0; xy < 2; ++xy) {
        patch.P[2 * 5 + xy] = (-4 * at(0, 0, xy) + 6 * (at(0, 1, xy) + at(1, 0, xy)) - 2 * (at(0, 3, xy) + at(3, 0, xy)) +
                               3 * (at(3, 1, xy) + at(1, 3, xy)) - at(3, 3, xy)) / 9;
        patch.P[2 * 6 + xy] = (-4 * at(0, 3, xy) + 6 * (at(0, 2, xy) + at(1, 3, xy)) - 2 * (at(0, 0, xy) + at(3, 3, xy)) +
                               3 * (at(3, 2, xy) + at(1, 0, xy)) - at(3, 0, xy)) / 9;
        patch.P[2 * 9 + xy] = (-4 * at(3, 0, xy) + 6 * (at(3, 1, xy) + at(2, 0, xy)) - 2 * (at(3, 3, xy) + at(0, 0, xy)) +
                               3 * (at(0, 1, xy) + at(2, 3, xy)) - at(0, 3, xy)) / 9;
        patch.P[2 * 10 + xy] = (-4 * at(3, 3, xy) + 6 * (at(3, 2, xy) + at(2, 3, xy)) - 2 * (at(3, 0, xy) + at(0, 3, xy)) +
                                3 * (at(0, 2, xy) + at(2, 0, xy)) - at(0, 0, xy)) / 9;
      }
    }
    FPatches.push_back(patch);
    previous = patch;
    havePrevious = true;
  }
}

}  // namespace kw
