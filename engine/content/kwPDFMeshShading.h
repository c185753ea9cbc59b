#pragma once
// Mesh shadings: free-form (4) and lattice (5) Gouraud triangle meshes,
// Coons (6) and tensor-product (7) patch meshes. The stream's packed data is
// decoded once when the shading is read into vertices, triangles and
// patches in shading space; the painter rasterizes them.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/content/kwPDFShading.h"

namespace kw {

class TkwPDFMeshShading : public TkwPDFCustomShading {
public:
  // Bounds on what one shading may hold, whatever its stream says.
  static constexpr size_t kMaxVertices = size_t(1) << 21;
  static constexpr size_t kMaxPatches = size_t(1) << 18;

  struct TVertex {
    double X = 0, Y = 0;
    uint32_t Value = 0;  // offset of its values in Values()
  };
  // p[i][j] at P[i * 4 + j] (i along u, j along v); corner colours for
  // p00, p03, p33, p30 as offsets into Values().
  struct TPatch {
    std::array<double, 32> P{};  // x, y of the 16 points
    std::array<uint32_t, 4> Colors{};
  };

  TkwPDFMeshShading(TkwPDFObject* AParent, int AType) : TkwPDFCustomShading(AParent), FType(AType) {}
  int GetShadingType() const override { return FType; }
  bool IsFunctionRequired() const override { return false; }

  // Values per vertex: 1 (the parameter t) with a function, else the colour components.
  size_t ValueCount() const { return FValueCount; }
  // The range of t (the first colour pair of Decode), for a function's input.
  const TkwPDFRange& ParameterRange() const { return FParameterRange; }
  const std::vector<double>& Values() const { return FValues; }
  const std::vector<TVertex>& Vertices() const { return FVertices; }
  const std::vector<std::array<uint32_t, 3>>& Triangles() const { return FTriangles; }
  const std::vector<TPatch>& Patches() const { return FPatches; }
  // The data ended inside a triangle or patch, or exceeded the bounds above.
  bool IsTruncated() const { return FTruncated; }

protected:
  void ReadOwnKeys(TkwPDFDictionary* ADictionary) override;

private:
  class TBitReader;
  struct TLayout;
  bool ReadVertex(TBitReader& AReader, const TLayout& ALayout, TVertex& AVertex);
  uint32_t ReadColor(TBitReader& AReader, const TLayout& ALayout);
  void ReadFreeForm(TBitReader& AReader, const TLayout& ALayout);
  void ReadLattice(TBitReader& AReader, const TLayout& ALayout, int AVerticesPerRow);
  void ReadPatches(TBitReader& AReader, const TLayout& ALayout);

  int FType;
  size_t FValueCount = 1;
  TkwPDFRange FParameterRange{0, 1};
  std::vector<double> FValues;
  std::vector<TVertex> FVertices;
  std::vector<std::array<uint32_t, 3>> FTriangles;
  std::vector<TPatch> FPatches;
  bool FTruncated = false;
};

}  // namespace kw
