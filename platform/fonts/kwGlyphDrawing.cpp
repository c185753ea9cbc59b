// Graphics::DrawGlyphs: text through Qt raw fonts and glyph runs.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <QCoreApplication>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPaintEngine>

#include "platform/fonts/kwFontPrivate.h"
#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwGraphicsError.h"
#include "platform/graphics/kwGraphicsPrivate.h"
#include "platform/graphics/kwQtPrivate.h"

// QtGui's FreeType library of the calling thread (exported by QtGui).
FT_Library qt_getFreetype();

namespace kw::platform {

namespace {

// With stem darkening on, Qt blends CFF and Type 1 glyphs through a slow
// gamma-corrected path (about six times slower per page). The property
// lives on the thread's library, which Qt drops when its last face goes,
// so it is set around every load.
void DisableStemDarkening() {
  FT_Library library = qt_getFreetype();
  if (!library) return;
  FT_Bool noDarkening = 1;
  for (const char* module : {"cff", "type1", "t1cid"}) FT_Property_Set(library, module, "no-stem-darkening", &noDarkening);
}

struct RawFontCache {
  uint64_t Generation = 0;
  std::unordered_map<uint64_t, std::unordered_map<int, QRawFont>> Fonts;  // face id -> size key -> font
  size_t Count = 0;
};

}  // namespace

QRawFont RawFontForThread(const FaceData& AFace, double APixelSize, double& AUsedPixelSize) {
  // Quarter-pixel steps from 0.5 to 2048; the caller corrects the rest with its transform.
  double size = std::clamp(std::round(APixelSize * 4) / 4, 0.5, 2048.0);
  AUsedPixelSize = size;
  // Never destroyed: Qt's font engines must not be torn down after the GUI application.
  thread_local RawFontCache* cache = new RawFontCache;
  uint64_t generation = GFontGeneration.load();
  if (cache->Generation != generation || cache->Count > 512) {
    cache->Fonts.clear();
    cache->Count = 0;
    cache->Generation = generation;
  }
  auto& sizes = cache->Fonts[AFace.Id];
  int key = int(size * 4);
  auto it = sizes.find(key);
  if (it != sizes.end()) return it->second;
  QRawFont font;
  if (!sizes.empty()) {
    // Another size of a face already loaded: a copy of its engine at the new
    // size, on the same FreeType face with the same settings. Loading the
    // data again would ask fontconfig for the settings each time (about
    // 5 M instructions a load).
    font = sizes.begin()->second;
    font.setPixelSize(size);
  }
  if (!font.isValid()) {
    // Before the load (Qt decides how to blend a face's glyphs when it makes
    // its engine) and after it (a library made by the load is new).
    DisableStemDarkening();
    font.loadFromData(AFace.Data, size, QFont::PreferNoHinting);
    DisableStemDarkening();
  }
  sizes.emplace(key, font);
  ++cache->Count;
  return font;
}

void Graphics::DrawGlyphs(const Font& AFont, const GlyphRun& ARun) {
  if (AFont.IsNull()) throw GraphicsError("DrawGlyphs: null font");
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    throw GraphicsError("DrawGlyphs: text drawing needs a QGuiApplication (see EnsureGuiApplication)");
  size_t count = std::min(ARun.Codes.size(), ARun.Positions.size());
  if (count == 0) return;
  const Font::Impl& font = AFont.GetImpl();
  QTransform device = FImpl->DeviceTransform(ARun.Antialias);
  double scale = std::sqrt(std::abs(device.determinant()));
  if (!std::isfinite(scale) || scale <= 0) return;
  double pixelSize = 0;
  QRawFont raw;
  // On a PDF or printer painter the text stays text where the face allows it.
  QPaintEngine* engine = FImpl->Painter->paintEngine();
  bool vector = engine && engine->type() == QPaintEngine::Pdf;
  if (vector && !font.SyntheticBold) {
    pixelSize = std::clamp(std::round(scale * 4) / 4, 0.5, 2048.0);
    raw = RawFontForPrinting(*font.Face, pixelSize);
  }
  if (!raw.isValid()) raw = RawFontForThread(*font.Face, scale, pixelSize);
  if (!raw.isValid()) throw GraphicsError("DrawGlyphs: the font cannot be loaded");

  QList<quint32> glyphs;
  QList<QPointF> positions;
  QList<double> scales;  // horizontal scales, when the run has any
  glyphs.reserve(qsizetype(count));
  positions.reserve(qsizetype(count));
  for (size_t i = 0; i < count; ++i) {
    quint32 glyph = ARun.Codes[i];
    if (!ARun.GlyphIndices) {
      QChar chars[2] = {QChar(ARun.Codes[i]), QChar()};
      int length = 1;
      if (chars[0].isHighSurrogate() && i + 1 < count && QChar(ARun.Codes[i + 1]).isLowSurrogate()) {
        chars[1] = QChar(ARun.Codes[i + 1]);
        length = 2;
      } else if (chars[0].isLowSurrogate()) {
        continue;  // the second half of a pair drawn with the first
      }
      quint32 mapped[2] = {0, 0};
      int mappedCount = 2;
      raw.glyphIndexesForChars(chars, length, mapped, &mappedCount);
      glyph = mapped[0];
    }
    glyphs.append(glyph);
    double y = i < ARun.YPositions.size() ? ARun.YPositions[i] : 0;
    positions.append(QPointF(ARun.Positions[i] * pixelSize, y * pixelSize));
    if (!ARun.XScales.empty()) {
      double s = i < ARun.XScales.size() ? ARun.XScales[i] : 1;
      scales.append(std::isfinite(s) && s > 0 ? s : 1);
    }
  }

  // Glyph space (em = 1) -> raw font pixels (em = pixelSize) -> device.
  QTransform transform = QTransform::fromScale(1 / pixelSize, 1 / pixelSize);
  if (font.SyntheticItalic) transform *= QTransform(1, 0, -0.2, 1, 0, 0);
  transform *= device;

  QPainter& p = *FImpl->Painter;
  p.save();
  p.setTransform(transform);
  p.setRenderHint(QPainter::Antialiasing, ARun.Antialias);
  p.setRenderHint(QPainter::TextAntialiasing, ARun.Antialias);
  QColor color = ToQColor(ARun.Color);
  // Qt draws a raw font's cached glyphs antialiased whatever the hints say, so
  // aliased text and synthetic bold are drawn as glyph outlines.
  if (font.SyntheticBold || (!ARun.Antialias && !vector)) {
    QPainterPath outline;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
      QPainterPath g = raw.pathForGlyph(glyphs[i]);
      if (!scales.isEmpty() && scales[i] != 1) g = QTransform::fromScale(scales[i], 1).map(g);
      outline.addPath(g.translated(positions[i]));
    }
    outline.setFillRule(Qt::WindingFill);
    p.fillPath(outline, color);
    if (font.SyntheticBold)
      p.strokePath(outline, QPen(color, pixelSize / 32, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  } else {
    p.setPen(color);
    // Glyphs of one horizontal scale go as one run, drawn under that scale
    // (their positions divided by it).
    for (qsizetype first = 0; first < glyphs.size();) {
      double s = scales.isEmpty() ? 1 : scales[first];
      qsizetype last = first + 1;
      while (last < glyphs.size() && (scales.isEmpty() ? 1 : scales[last]) == s) ++last;
      QGlyphRun run;
      run.setRawFont(raw);
      if (first == 0 && last == glyphs.size() && s == 1) {
        run.setGlyphIndexes(glyphs);
        run.setPositions(positions);
        p.drawGlyphRun(QPointF(0, 0), run);
      } else {
        QList<QPointF> scaled;
        scaled.reserve(last - first);
        for (qsizetype i = first; i < last; ++i) scaled.append(QPointF(positions[i].x() / s, positions[i].y()));
        run.setGlyphIndexes(glyphs.mid(first, last - first));
        run.setPositions(scaled);
        p.setTransform(QTransform::fromScale(s, 1) * transform);
        p.drawGlyphRun(QPointF(0, 0), run);
        p.setTransform(transform);
      }
      first = last;
    }
  }
  p.restore();
}

}  // namespace kw::platform
