#pragma once
// Type 3 fonts: glyphs drawn by content-stream procedures under a font matrix.
#include <map>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFCommand.h"

namespace kw {

class TkwPDFResources;

class TkwPDFType3Font : public TkwPDFSimpleFont {
public:
  using TkwPDFSimpleFont::TkwPDFSimpleFont;
  std::string GetSubTypeName() const override { return "Type3"; }
  double WidthFactor() const override { return FWidthFactor; }
  double HeightFactor() const override { return FHeightFactor; }
  const TkwPDFRectangle& Type3FontBBox() const { return FFontBBox; }
  const TkwPDFTransformationMatrix& Matrix() const { return FMatrix; }
  TkwPDFResources* Resources() const { return FResources.get(); }
  // The glyph procedures by glyph name, parsed on first use (so that a
  // procedure that selects this same font finds it made).
  const std::map<std::string, TkwPDFCommandListRef>& CharProcs() const;
  // Procedures beyond this many are not parsed.
  static constexpr size_t kMaxCharProcs = 4096;

protected:
  void ReadCompleted(TkwPDFDictionary* ADictionary) override;
  TkwPDFFontMetricsMetadata ComputeMetrics() const override;
  // FontBBox, FontMatrix, Resources and CharProcs.
  void WriteEntries(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const override;

private:
  mutable std::map<std::string, TkwPDFCommandListRef> FCharProcs;
  mutable bool FCharProcsParsed = false;
  TkwPDFDictionaryRef FCharProcsDictionary;
  TkwPDFRectangle FFontBBox;
  double FHeightFactor = 0.001;
  TkwPDFTransformationMatrix FMatrix;
  TkwPDFRef<TkwPDFResources> FResources;
  double FWidthFactor = 0.001;
};

}  // namespace kw
