#pragma once
// Glyph runs: glyph indexes with advances and positioning adjustments, the
// form in which shown text reaches the drawing device and the writer.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"

namespace kw {

struct TkwPDFGlyph {
  int32_t FIndex = 0;
  double FWidth = 0;   // advance in thousandths
  double FOffset = 0;  // adjustment in thousandths, positive to the left (as in TJ)
  TkwPDFGlyph() = default;
  TkwPDFGlyph(int32_t AIndex, double AWidth, double AOffset = 0) : FIndex(AIndex), FWidth(AWidth), FOffset(AOffset) {}
  double Advance() const { return FWidth - FOffset; }
};

using TkwPDFGlyphList = std::vector<TkwPDFGlyph>;

// One-byte glyph codes.
class TkwPDFGlyphRun : public TkwPDFReferencedObject {
public:
  const TkwPDFGlyphList& Glyphs() const { return FGlyphs; }
  double Width() const { return FWidth; }
  bool Empty() const { return FGlyphs.empty(); }
  void Append(const TkwPDFGlyph& AGlyph);
  void Append(const TkwPDFGlyphRun& AGlyphRun);
  void Prepend(const TkwPDFGlyph& AGlyph);
  // Walks the other run from its last glyph to its first: a glyph whose
  // index is ASpaceGlyphIndex goes to position k, any other to the front,
  // k counting the non-space glyphs inserted so far.
  void Prepend(const TkwPDFGlyphRun& AGlyphRun, int32_t ASpaceGlyphIndex);
  void RemoveLast();
  // (bytes per code) x (glyphs + 1) values, glyph i's offset at i x bytes per code.
  std::vector<double> GlyphOffsets() const;
  // Each glyph index as bytes-per-code big-endian bytes.
  TkwBytes TextData() const;
  virtual int BytesPerCode() const { return 1; }
  virtual TkwPDFRef<TkwPDFGlyphRun> CreateCompatible() const { return TkwPDFRef<TkwPDFGlyphRun>(new TkwPDFGlyphRun()); }

protected:
  TkwPDFGlyphList FGlyphs;
  double FWidth = 0;
};

using TkwPDFGlyphRunRef = TkwPDFRef<TkwPDFGlyphRun>;
using TkwPDFGlyphRunList = std::vector<TkwPDFGlyphRunRef>;

// Two-byte glyph codes.
class TkwPDFCompositeFontGlyphRun : public TkwPDFGlyphRun {
public:
  int BytesPerCode() const override { return 2; }
  TkwPDFRef<TkwPDFGlyphRun> CreateCompatible() const override {
    return TkwPDFRef<TkwPDFGlyphRun>(new TkwPDFCompositeFontGlyphRun());
  }
};

// Two-byte glyph codes of a font whose codes are the glyph indices of its
// embedded program (the runs the embedded glyph mapper makes).
class TkwPDFCompositeFontGlyphRun2 : public TkwPDFCompositeFontGlyphRun {
public:
  TkwPDFRef<TkwPDFGlyphRun> CreateCompatible() const override {
    return TkwPDFRef<TkwPDFGlyphRun>(new TkwPDFCompositeFontGlyphRun2());
  }
};

}  // namespace kw
