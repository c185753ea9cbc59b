#pragma once
// Shadings: smooth colour transitions painted by `sh` or through a shading
// pattern. The function-based (1), axial (2) and radial (3) kinds are read
// here; the mesh kinds (4–7) in kwPDFMeshShading.h.
//
// A shading is immutable once read, so several render threads may paint it
// at the same time.
#include <array>
#include <span>
#include <vector>

#include "engine/content/kwPDFColorSpace.h"
#include "engine/content/kwPDFFunction.h"

namespace kw {

class TkwPDFCustomShading;
using TkwPDFShadingRef = TkwPDFRef<TkwPDFCustomShading>;

class TkwPDFCustomShading : public TkwPDFObject {
public:
  using TkwPDFObject::TkwPDFObject;
  std::string GetTypeName() const override { return "Shading"; }

  // Makes the shading a dictionary (a stream's dictionary, or a reference to
  // either) describes: nothing for an unknown ShadingType or anything that is
  // not a dictionary; EkwPDFAbortException for a malformed one.
  static TkwPDFShadingRef CreateShading(TkwPDFCustomRepository* ARepository, TkwPDFObject* AParent,
                                        TkwPDFBase* ARawObject);

  virtual int GetShadingType() const = 0;
  // Nothing is painted without a colour space.
  TkwPDFCustomColorSpace* ColorSpace() const { return FColorSpace.get(); }
  // Null when the shading has none.
  const TkwPDFColor& BackgroundColor() const { return FBackgroundColor; }
  const std::vector<TkwPDFFunctionRef>& Functions() const { return FFunctions; }
  // Where the shading may paint, in shading space; null when unbounded.
  const TkwPDFRectangle& BoundingBox() const { return FBoundingBox; }
  bool UseAntiAliasing() const { return FUseAntiAliasing; }

  // How many inputs the functions take.
  virtual int FunctionInputCount() const { return 1; }
  virtual bool IsFunctionRequired() const { return true; }
  // The colour for function arguments (or, without functions, for colour
  // components), in the shading's colour space and converted to RGB. The
  // components are padded or cut to the space's count.
  TkwPDFARGBColor TransformFunction(std::span<const double> AArguments) const;

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override;
  // The kind's own keys, read after the common ones.
  virtual void ReadOwnKeys(TkwPDFDictionary* /*ADictionary*/) {}

  TkwPDFColorSpaceRef FColorSpace;
  TkwPDFColor FBackgroundColor;
  std::vector<TkwPDFFunctionRef> FFunctions;
  TkwPDFRectangle FBoundingBox;
  bool FUseAntiAliasing = false;
};

// Type 1: the colour is a function of (x, y) over a domain rectangle.
class TkwPDFFunctionBasedShading : public TkwPDFCustomShading {
public:
  using TkwPDFCustomShading::TkwPDFCustomShading;
  int GetShadingType() const override { return 1; }
  int FunctionInputCount() const override { return 2; }
  // x0 x1 y0 y1 (default 0 1 0 1).
  const std::array<double, 4>& Domain() const { return FDomain; }
  // Domain space to shading space.
  const TkwPDFTransformationMatrix& Matrix() const { return FMatrix; }

protected:
  void ReadOwnKeys(TkwPDFDictionary* ADictionary) override;
  std::array<double, 4> FDomain{0, 1, 0, 1};
  TkwPDFTransformationMatrix FMatrix = TkwPDFTransformationMatrix::Create();
};

// Axial and radial shadings: a parameter t over a domain, extended or not beyond both ends.
class TkwPDFGradientShading : public TkwPDFCustomShading {
public:
  using TkwPDFCustomShading::TkwPDFCustomShading;
  const TkwPDFRange& Domain() const { return FDomain; }
  bool ExtendStart() const { return FExtend[0]; }
  bool ExtendEnd() const { return FExtend[1]; }
  virtual size_t CoordsCount() const = 0;

protected:
  void ReadOwnKeys(TkwPDFDictionary* ADictionary) override;
  // Coords of the expected count (all zero otherwise).
  virtual void ReadCoords(const std::vector<double>& ACoords) = 0;
  TkwPDFRange FDomain{0, 1};
  bool FExtend[2] = {false, false};
};

// Type 2: t runs along the axis from (x0, y0) to (x1, y1).
class TkwPDFAxialShading : public TkwPDFGradientShading {
public:
  using TkwPDFGradientShading::TkwPDFGradientShading;
  int GetShadingType() const override { return 2; }
  size_t CoordsCount() const override { return 4; }
  // x0, y0, x1, y1.
  const std::array<double, 4>& Bounds() const { return FBounds; }

protected:
  void ReadCoords(const std::vector<double>& ACoords) override;
  std::array<double, 4> FBounds{};
};

// Type 3: t runs over circles blending from (x0, y0, r0) to (x1, y1, r1).
class TkwPDFRadialShading : public TkwPDFGradientShading {
public:
  using TkwPDFGradientShading::TkwPDFGradientShading;
  int GetShadingType() const override { return 3; }
  size_t CoordsCount() const override { return 6; }
  // x0, y0, x1, y1 (the centres).
  const std::array<double, 4>& Bounds() const { return FBounds; }
  // r0, r1 (never negative).
  const std::array<double, 2>& Radius() const { return FRadius; }

protected:
  void ReadCoords(const std::vector<double>& ACoords) override;
  std::array<double, 4> FBounds{};
  std::array<double, 2> FRadius{};
};

}  // namespace kw
