#pragma once
// Glyph outlines as paths: for stroked text and for text used as a clip.
#include "platform/graphics/kwGraphics.h"
#include "platform/graphics/kwPath.h"

namespace kw::platform {

// The outlines of the glyphs of ARun (its Color and Antialias are ignored) as
// one path in glyph space: one em is one unit, x right, y down, glyph i at
// (ARun.Positions[i], 0). The path fills with the Winding rule. Throws
// GraphicsError for a null font.
Path GlyphRunOutline(const Font& AFont, const GlyphRun& ARun);

}  // namespace kw::platform
