// Text of the rendering interpreter: glyph runs through the drawable font of
// each font, the stroking and clipping text modes through glyph outlines,
// and Type 3 glyph procedures.
#include <algorithm>
#include <cmath>

#include "engine/content/kwPDFCommandText.h"
#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/fonts/kwPDFType3Font.h"
#include "engine/render/kwPDFGraphicsPathBuilder.h"
#include "engine/render/kwPDFRenderingInterpreter.h"
#include "platform/fonts/kwGlyphOutlines.h"

namespace kw {
namespace {

using TMatrix = TkwPDFTransformationMatrix;
using platform::Matrix;

bool Fills(TkwPDFTextRenderingMode M) {
  using T = TkwPDFTextRenderingMode;
  return M == T::trmFill || M == T::trmFillAndStroke || M == T::trmFillAndClip || M == T::trmFillStrokeAndClip;
}
bool Strokes(TkwPDFTextRenderingMode M) {
  using T = TkwPDFTextRenderingMode;
  return M == T::trdStroke || M == T::trmFillAndStroke || M == T::trmStrokeAndClip || M == T::trmFillStrokeAndClip;
}
bool Clips(TkwPDFTextRenderingMode M) { return int(M) >= int(TkwPDFTextRenderingMode::trmFillAndClip); }

// Whether a glyph procedure declares its metrics with d1 (a shape without
// colour of its own); the declaration comes first, after at most a few
// harmless operators that some producers put before it.
bool IsUncoloredGlyph(const TkwPDFCommandList& ACommands) {
  size_t n = std::min<size_t>(ACommands.Count(), 4);
  for (size_t i = 0; i < n; ++i) {
    const TkwPDFCustomCommand* command = ACommands.Commands()[i].get();
    if (dynamic_cast<const TkwPDFSetCacheDeviceCommand*>(command)) return true;
    if (dynamic_cast<const TkwPDFSetCharWidthCommand*>(command)) return false;
  }
  return false;
}

}  // namespace

const TkwPDFTextFontFace* TkwPDFRenderingInterpreter::FaceFor(TkwPDFCustomFont* AFont) {
  auto it = FFaces.find(AFont);
  if (it == FFaces.end()) it = FFaces.emplace(AFont, kwResolveFontFace(*AFont)).first;
  return it->second.Font().IsNull() ? nullptr : &it->second;
}

void TkwPDFRenderingInterpreter::DoDrawString(const TkwPDFStringData& AString) {
  if (!FGraphics || IsCanceled() || AString.Characters.empty()) return;
  TkwPDFTextState& ts = TextState();
  auto* font = dynamic_cast<TkwPDFCustomFont*>(ts.FFont.get());
  if (!font) return;
  if (auto* type3 = dynamic_cast<TkwPDFType3Font*>(font)) {
    if (PaintsVectors()) DrawType3String(*type3, AString);
    return;
  }
  TkwPDFTextRenderingMode mode = ts.FRenderingMode;
  if (!PaintsVectors() && !Clips(mode)) return;
  double hscale = ts.FFontSize * ts.FHorizontalScaling / 100;
  if (hscale == 0 || ts.FFontSize == 0 || !std::isfinite(hscale)) return;
  const TkwPDFTextFontFace* face = FaceFor(font);
  if (!face) {
    AddWarning("no font can draw " + font->BaseFont());
    return;
  }
  // Glyph space (one em per unit, y down) to text space, user space and the device.
  TMatrix glyph = TMatrix::Multiply(TMatrix(1, 0, 0, -1, 0, 0), ts.TextSpaceMatrix());
  TMatrix toUser = TMatrix::Multiply(glyph, ts.FTextMatrix);
  Matrix userToDevice = UserToDevice();
  Matrix toDevice = TkwPDFGraphicsPathBuilder::ToMatrix(toUser) * userToDevice;
  if (!std::isfinite(toDevice.Determinant()) || toDevice.Determinant() == 0) return;

  size_t n = AString.Characters.size();
  std::vector<uint16_t> all;
  bool glyphIndices = kwGetTextCodes(*face, AString.Characters, all);
  std::vector<uint16_t> codes;
  std::vector<double> positions, yPositions, xScales;
  codes.reserve(n);
  positions.reserve(n);
  // Pen positions in em units of glyph space (y down); vertical writing
  // advances along y and places each glyph by its position vector.
  bool vertical = AString.Vertical && AString.Origins.size() >= n;
  // A substitute narrowed to the font's widths, glyph by glyph.
  const std::vector<double>& substituteScales = face->Data.SubstituteScales;
  bool scaled = substituteScales.size() == 256 && glyphIndices && !vertical;
  double pen = 0, minX = 0, maxX = 0, minY = 0, maxY = 0;
  for (size_t i = 0; i < n && i < all.size(); ++i) {
    // A substitute's space or missing character draws nothing.
    if (glyphIndices || (all[i] != u' ' && all[i] != 0)) {
      double gx = vertical ? AString.Origins[i].X / hscale : pen / hscale;
      double gy = vertical ? -(pen + AString.Origins[i].Y) / ts.FFontSize : 0;
      codes.push_back(all[i]);
      positions.push_back(gx);
      if (scaled) xScales.push_back(substituteScales[AString.Characters[i].Code & 0xFF]);
      if (vertical) yPositions.push_back(gy);
      minX = std::min(minX, gx), maxX = std::max(maxX, gx), minY = std::min(minY, gy), maxY = std::max(maxY, gy);
    }
    pen += i < AString.Advances.size() ? AString.Advances[i] : 0;
  }
  if (codes.empty()) return;
  if (!vertical) maxX = std::max(maxX, pen / hscale);
  platform::GlyphRun run;
  run.Codes = codes;
  run.Positions = positions;
  run.YPositions = yPositions;
  run.XScales = xScales;
  run.GlyphIndices = glyphIndices;
  run.Color = FillColor();
  // The run's device bounds: the glyph origins and about one em around them.
  platform::RectF em{minX - 0.5, minY - 1.5, maxX - minX + 2, maxY - minY + 2.5};
  platform::PointF corners[4] = {toDevice.Map({em.Left(), em.Top()}), toDevice.Map({em.Right(), em.Top()}),
                                 toDevice.Map({em.Right(), em.Bottom()}), toDevice.Map({em.Left(), em.Bottom()})};
  double l = corners[0].X, r = l, t = corners[0].Y, b = t;
  for (auto& p : corners) l = std::min(l, p.X), r = std::max(r, p.X), t = std::min(t, p.Y), b = std::max(b, p.Y);
  platform::RectF bounds{l, t, r - l, b - t};

  if (PaintsVectors() && Fills(mode) && !IsPatternColor(false)) {
    PaintStep(bounds, [&](platform::Graphics& G) {
      G.SetTransform(toDevice * FGraphicsBase);
      G.DrawGlyphs(face->Font(), run);
      G.SetTransform(FGraphicsBase);
    });
  }
  if (PaintsVectors() && Fills(mode) && IsPatternColor(false)) {
    platform::Path outline = platform::GlyphRunOutline(face->Font(), run);
    outline.SetFillMode(platform::FillMode::Winding);
    outline.Transform(toDevice);
    FillWithPattern(outline, bounds);
  }
  if ((PaintsVectors() && Strokes(mode)) || Clips(mode)) {
    platform::Path outline = platform::GlyphRunOutline(face->Font(), run);
    if (PaintsVectors() && Strokes(mode)) {
      platform::Path user = outline;
      user.Transform(TkwPDFGraphicsPathBuilder::ToMatrix(toUser));
      StrokeUserPath(user);
    }
    if (Clips(mode)) {
      outline.Transform(toDevice);
      if (!FTextClip) FTextClip.emplace(platform::FillMode::Winding);
      FTextClip->AddPath(outline);
    }
  }
}

void TkwPDFRenderingInterpreter::StrokeUserPath(const platform::Path& APath) {
  const TkwPDFGraphicsStateParameters& p = *FGraphicsState->FParameters;
  Matrix m = UserToDevice();
  double scale = std::sqrt(std::fabs(m.Determinant()));
  if (!(scale > 0) || !std::isfinite(scale)) return;
  platform::Brush brush = platform::Brush::Solid(StrokeColor());
  if (IsPatternColor(true) && !PatternBrush(true, ClipBounds(), brush)) return;
  platform::Pen pen(brush, std::fabs(p.FLineWidth));
  if (!(pen.Width * scale >= 1)) pen.Width = 0;  // one device pixel
  pen.Join = p.FLineJoinStyle == 1 ? platform::LineJoin::Round
             : p.FLineJoinStyle == 2 ? platform::LineJoin::Bevel
                                     : platform::LineJoin::Miter;
  pen.MiterLimit = std::max(1.0, p.FMiterLimit);
  platform::RectF bounds = APath.GetBounds(&m);
  double grow = pen.Width * scale * pen.MiterLimit + 2;
  bounds = {bounds.X - grow, bounds.Y - grow, bounds.Width + 2 * grow, bounds.Height + 2 * grow};
  PaintStep(bounds, [&](platform::Graphics& G) {
    G.SetTransform(m * FGraphicsBase);
    G.DrawPath(pen, APath);
    G.SetTransform(FGraphicsBase);
  });
}

void TkwPDFRenderingInterpreter::DoEndText() {
  if (!FTextClip) return;
  platform::Region region(*FTextClip);
  FTextClip.reset();
  if (FCurrentClip) FCurrentClip->Intersect(region);
  else FCurrentClip = region;
  UpdateClip();
}

void TkwPDFRenderingInterpreter::DrawType3String(TkwPDFType3Font& AFont, const TkwPDFStringData& AString) {
  // A glyph that shows text of its own font, or nesting beyond the limit, draws nothing.
  if (FType3Depth >= kMaxType3Depth) return;
  if (std::find(FType3Fonts.begin(), FType3Fonts.end(), &AFont) != FType3Fonts.end()) return;
  if (TextState().FRenderingMode == TkwPDFTextRenderingMode::trmInvisible) return;
  const auto& procs = AFont.CharProcs();
  TMatrix fontMatrix = AFont.Matrix().IsNull() ? TMatrix(0.001f, 0, 0, 0.001f, 0, 0) : AFont.Matrix();
  TkwPDFTextState& ts = TextState();
  TMatrix textMatrix = ts.FTextMatrix, lineMatrix = ts.FTextLineMatrix;
  TMatrix textSpace = ts.TextSpaceMatrix();
  TMatrix ctm = TransformMatrix();
  double x = 0;
  FType3Fonts.push_back(&AFont);
  ++FType3Depth;
  for (size_t i = 0; i < AString.Characters.size(); ++i) {
    if (IsCanceled()) break;
    auto it = procs.find(AFont.GetGlyphName(int32_t(AString.Characters[i].Code)));
    if (it != procs.end() && it->second) {
      TMatrix at = TMatrix::Multiply(TMatrix::CreateTranslate(float(x), 0), textMatrix);
      TMatrix glyph = TMatrix::Multiply(TMatrix::Multiply(TMatrix::Multiply(fontMatrix, textSpace), at), ctm);
      SaveGraphicsState();
      FGraphicsState->FTransformMatrix = glyph;
      // A procedure's unmatched Q stops at its own level.
      size_t savedLock = FGraphicsStateStackLock;
      FGraphicsStateStackLock = GraphicsStateStackDepth();
      auto finish = [&] {
        while (GraphicsStateStackDepth() > FGraphicsStateStackLock) RestoreGraphicsState();
        FGraphicsStateStackLock = savedLock;
        RestoreGraphicsState();
      };
      bool savedUncolored = FUncoloredGlyph;
      FUncoloredGlyph = savedUncolored || IsUncoloredGlyph(*it->second);
      try {
        if (glyph.Determinant() != 0) ExecuteCommand(*it->second);
      } catch (...) {
        FUncoloredGlyph = savedUncolored;
        finish();
        --FType3Depth;
        FType3Fonts.pop_back();
        throw;
      }
      FUncoloredGlyph = savedUncolored;
      finish();
      TextState().FTextMatrix = textMatrix;
      TextState().FTextLineMatrix = lineMatrix;
    }
    x += i < AString.Advances.size() ? AString.Advances[i] : 0;
  }
  --FType3Depth;
  FType3Fonts.pop_back();
}

void TkwPDFRenderingInterpreter::SetColorSpaceForStrokingOperations(TkwPDFCustomColorSpace* ASpace) {
  if (!FUncoloredGlyph) TkwPDFCustomCommandInterpreter::SetColorSpaceForStrokingOperations(ASpace);
}

void TkwPDFRenderingInterpreter::SetColorSpaceForNonStrokingOperations(TkwPDFCustomColorSpace* ASpace) {
  if (!FUncoloredGlyph) TkwPDFCustomCommandInterpreter::SetColorSpaceForNonStrokingOperations(ASpace);
}

void TkwPDFRenderingInterpreter::SetColorForStrokingOperations(const TkwPDFColor& AColor) {
  if (!FUncoloredGlyph) TkwPDFCustomCommandInterpreter::SetColorForStrokingOperations(AColor);
}

void TkwPDFRenderingInterpreter::SetColorForNonStrokingOperations(const TkwPDFColor& AColor) {
  if (!FUncoloredGlyph) TkwPDFCustomCommandInterpreter::SetColorForNonStrokingOperations(AColor);
}

}  // namespace kw
