/*
 * Keeps a run's glyph list and its total width in step: every add or remove adjusts FWidth by the
 * glyph's Advance(). The encoders size their output from BytesPerCode().
 */
#include "engine/fonts/kwPDFGlyphRun.h"

namespace kw {

void TkwPDFGlyphRun::Append(const TkwPDFGlyph& AGlyph) {
  FGlyphs.push_back(AGlyph);
  FWidth += AGlyph.Advance();
}

void TkwPDFGlyphRun::Append(const TkwPDFGlyphRun& AGlyphRun) {
  // Appending the run to itself goes through a copy, because pushing onto FGlyphs while iterating
  // it would invalidate the iterators.
  if (&AGlyphRun == this) {
    TkwPDFGlyphList copy = FGlyphs;
    for (const auto& g : copy) Append(g);
    return;
  }
  for (const auto& g : AGlyphRun.FGlyphs) Append(g);
}

void TkwPDFGlyphRun::Prepend(const TkwPDFGlyph& AGlyph) {
  FGlyphs.insert(FGlyphs.begin(), AGlyph);
  FWidth += AGlyph.Advance();
}

void TkwPDFGlyphRun::Prepend(const TkwPDFGlyphRun& AGlyphRun, int32_t ASpaceGlyphIndex) {
  TkwPDFGlyphList source = AGlyphRun.FGlyphs;
  size_t k = 0;
  // Trace: source [A, space, B] prepended to [X] yields [A, B, space, X].
  for (size_t i = source.size(); i-- > 0;) {
    const TkwPDFGlyph& g = source[i];
    if (g.FIndex == ASpaceGlyphIndex) {
      FGlyphs.insert(FGlyphs.begin() + static_cast<std::ptrdiff_t>(std::min(k, FGlyphs.size())), g);
    } else {
      FGlyphs.insert(FGlyphs.begin(), g);
      ++k;
    }
    FWidth += g.Advance();
  }
}

void TkwPDFGlyphRun::RemoveLast() {
  if (FGlyphs.empty()) return;
  FWidth -= FGlyphs.back().Advance();
  FGlyphs.pop_back();
}

std::vector<double> TkwPDFGlyphRun::GlyphOffsets() const {
  if (FGlyphs.empty()) return {};
  size_t step = static_cast<size_t>(BytesPerCode());
  std::vector<double> out(step * (FGlyphs.size() + 1), 0.0);
  for (size_t i = 0; i < FGlyphs.size(); ++i) out[i * step] = FGlyphs[i].FOffset;
  return out;
}

TkwBytes TkwPDFGlyphRun::TextData() const {
  TkwBytes out;
  int n = BytesPerCode();
  for (const auto& g : FGlyphs)
    for (int b = n - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>((g.FIndex >> (8 * b)) & 0xFF));
  return out;
}

}  // namespace kw
