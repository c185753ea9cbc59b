/*
 * Builds one winding-rule path from a run's glyph outlines. The face is loaded as a raw font at
 * 256 pixels for the calling thread. Each glyph is stretched by its horizontal scale, brought back
 * to em units, optionally sheared, and moved to its run position.
 */
#include "platform/fonts/kwGlyphOutlines.h"

#include <algorithm>
#include <cmath>

#include <QPainterPath>
#include <QRawFont>

#include "platform/fonts/kwFontPrivate.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwQtPrivateDraw.h"

namespace kw::platform {

Path GlyphRunOutline(const Font& AFont, const GlyphRun& ARun) {
  if (AFont.IsNull()) throw GraphicsError("GlyphRunOutline: null font");
  // Outlines come from one size per thread; 256 pixels keeps them exact enough.
  double pixelSize = 0;
  QRawFont raw = RawFontForThread(*AFont.GetImpl().Face, 256, pixelSize);
  Path result(FillMode::Winding);
  if (!raw.isValid() || pixelSize <= 0) return result;
  // Entries past the shorter of Codes and Positions are dropped.
  size_t count = std::min(ARun.Codes.size(), ARun.Positions.size());
  QPainterPath& out = result.GetImpl().QtPath;
  out.setFillRule(Qt::WindingFill);
  QTransform toEm = QTransform::fromScale(1 / pixelSize, 1 / pixelSize);
  // Applied after the em scaling, so x gains -0.2 times y: a point one em above the baseline (y =
  // -1) moves 0.2 em right.
  if (AFont.GetImpl().SyntheticItalic) toEm *= QTransform(1, 0, -0.2, 1, 0, 0);
  for (size_t i = 0; i < count; ++i) {
    quint32 glyph = ARun.Codes[i];
    // Without GlyphIndices, each code is one UTF-16 unit mapped through the raw font's character
    // map.
    if (!ARun.GlyphIndices) {
      QChar c(ARun.Codes[i]);
      quint32 mapped = 0;
      int n = 1;
      raw.glyphIndexesForChars(&c, 1, &mapped, &n);
      glyph = mapped;
    }
    QPainterPath g = raw.pathForGlyph(glyph);
    double scale = i < ARun.XScales.size() ? ARun.XScales[i] : 1;
    if (std::isfinite(scale) && scale > 0 && scale != 1) g = QTransform::fromScale(scale, 1).map(g);
    g = toEm.map(g);
    out.addPath(g.translated(ARun.Positions[i], i < ARun.YPositions.size() ? ARun.YPositions[i] : 0));
  }
  return result;
}

}  // namespace kw::platform
