#pragma once
// Composite (Type 0) fonts and their CIDFont descendants.
#include <map>

#include "engine/fonts/kwPDFCustomFont.h"

namespace kw {

class TkwPDFType0Font : public TkwPDFCustomFont {
public:
  // CIDs above this are not given widths of their own.
  static constexpr int32_t kMaxCID = 0xFFFF;

  using TkwPDFCustomFont::TkwPDFCustomFont;
  std::string GetSubTypeName() const override { return "Type0"; }
  double GetCharacterWidth(int32_t ACID) const override;
  // The vertical advance (w1y) of a CID and its position vector.
  double GetVerticalAdvance(int32_t ACID) const;
  std::u16string CodeToUnicode(std::span<const uint8_t> ACode, int32_t ACID) const override;
  TkwPDFCompositeFontEncoding* CompositeEncoding() const {
    return static_cast<TkwPDFCompositeFontEncoding*>(FEncoding.get());
  }
  const std::vector<uint16_t>& CIDToGIDMap() const { return FCIDToGIDMap; }
  int32_t DefaultWidth() const { return FDefaultWidth; }
  TkwPDFCIDSystemInfo* SystemInfo() const { return FSystemInfo.get(); }
  const std::string& CIDBaseFont() const { return FCIDBaseFont; }
  // The glyph index of a CID: the CIDToGIDMap entry, else the CID.
  int32_t GlyphIndex(int32_t ACID) const;

protected:
  TkwPDFDictionary* GetDescriptorDictionary(TkwPDFDictionary* ADictionary) const override;
  TkwPDFDictionary* GetWidthsDictionary(TkwPDFDictionary* ADictionary) const override;
  void ReadWidths(TkwPDFDictionary* ADictionary) override;
  void ReadEncoding(TkwPDFDictionary* ADictionary) override;
  void ReadCompleted(TkwPDFDictionary* ADictionary) override;
  void FillGlyph(TkwPDFShownGlyph& AGlyph) const override;
  bool IsComposite() const override { return true; }
  // The descriptor goes into the descendant.
  bool ShouldWriteFontDescriptor() const override { return false; }
  // DescendantFonts with the one descendant dictionary.
  void WriteEntries(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const override;
  // The CIDFont dictionary: widths, system info, descriptor, CIDToGIDMap.
  TkwPDFRef<TkwPDFWriterDictionary> WriteDescendant(TkwPDFWriterHelper& AHelper) const;
  // The descendant font dictionary (the first element of DescendantFonts);
  // raises EkwPDFException when there is none.
  TkwPDFDictionary* Descendant(TkwPDFDictionary* ADictionary) const;

  std::vector<uint16_t> FCIDToGIDMap;
  int32_t FDefaultWidth = 1000;
  TkwPDFCIDSystemInfoRef FSystemInfo;
  std::string FCIDBaseFont;
  double FDefaultVerticalY = 880, FDefaultVerticalAdvance = -1000;  // DW2
  struct TVerticalMetric {
    double W1y, Vx, Vy;
  };
  std::map<int32_t, TVerticalMetric> FVerticalMetrics;  // W2
  bool FHasDefaultVertical = false;  // DW2 was given
  TkwPDFDictionaryRef FDescendantSource;  // the descendant as read
};

class TkwPDFCIDType0Font : public TkwPDFType0Font {
public:
  using TkwPDFType0Font::TkwPDFType0Font;

protected:
  TkwPDFFontDescriptorKind DescriptorKind() const override { return TkwPDFFontDescriptorKind::CIDType0; }
};

class TkwPDFCIDType2Font : public TkwPDFType0Font {
public:
  using TkwPDFType0Font::TkwPDFType0Font;

protected:
  TkwPDFFontDescriptorKind DescriptorKind() const override { return TkwPDFFontDescriptorKind::CIDType2; }
};

}  // namespace kw
