#pragma once
// Font descriptors: metrics, flags and the embedded font program of a font,
// and the descriptors synthesised for the standard fonts.
#include <string>

#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"
#include "engine/model/kwPDFObject.h"
#include "engine/write/kwPDFWriterHelper.h"

namespace kw {

enum class TkwPDFFontStretch {
  UltraCondensed, ExtraCondensed, Condensed, SemiCondensed, Normal, SemiExpanded, Expanded, ExtraExpanded,
  UltraExpanded
};

// A Type 1 program as embedded (FontFile with its three lengths): the
// program layer's record.
using TkwPDFType1FontFileData = TkwType1FontFileData;

// Which program a descriptor reads: the descriptor classes of the font kinds.
enum class TkwPDFFontDescriptorKind { Custom, TrueType, Type0, CIDType0, CIDType2, Type1 };

class TkwPDFCustomFontDescriptor : public TkwPDFObject, public IkwPDFWritableObject {
public:
  static constexpr uint32_t kFixedPitch = 1, kSerif = 2, kSymbolic = 4, kScript = 8, kNonsymbolic = 32,
                            kItalic = 0x40, kForceBold = 0x40000;

  explicit TkwPDFCustomFontDescriptor(TkwPDFObject* AParent = nullptr,
                                      TkwPDFFontDescriptorKind AKind = TkwPDFFontDescriptorKind::Custom)
      : TkwPDFObject(AParent), FKind(AKind) {}
  std::string GetTypeName() const override { return "FontDescriptor"; }

  // Reads the dictionary; ABaseFont fills an empty FontName. Raises
  // EkwPDFAbortException for a program of an unexpected kind.
  void ReadDescriptor(TkwPDFDictionary* ADictionary, const std::string& ABaseFont);

  // The descriptor dictionary with its metrics and its program as a
  // FontFile, FontFile2 or FontFile3 stream; entries of the dictionary it
  // was read from that the model does not hold are kept.
  using TkwPDFBase::Write;
  TkwPDFBaseRef Write(TkwPDFWriterHelper& AHelper) const override;
  // The file's object the descriptor was read from (when it was an
  // indirect object); set by the font that reads it.
  int32_t SourceNumber() const override { return FSourceNumber; }
  void SetSourceNumber(int32_t AValue) { FSourceNumber = AValue; }
  // Type 3 fonts write no Ascent, Descent, CapHeight and StemV.
  void SetWriteMetrics(bool AValue) { FWriteMetrics = AValue; }

  // ---- for descriptors made in code ----
  void SetMetrics(double AAscent, double ADescent, int16_t ACapHeight, double AStemV, double AItalicAngle);
  void SetFlags(uint32_t AValue) { FFlags = AValue; }
  void SetFontBBox(const TkwPDFRectangle& AValue) { FFontBBox = AValue; }
  void SetFontName(std::string AValue) { FFontName = std::move(AValue); }
  void SetFontFamily(std::string AValue) { FFontFamily = std::move(AValue); }
  void SetFontWeight(uint32_t AValue) { FFontWeight = AValue; }
  void SetFontStretch(TkwPDFFontStretch AValue) { FFontStretch = AValue; }
  void SetMissingWidth(double AValue) { FMissingWidth = AValue; }
  // The embedded program: TrueType, OpenType, bare CFF or Type 1 data.
  void SetFontFileData(TkwBytes AValue) {
    FFontFileData = std::move(AValue);
    FProgramFromSource = false;
  }
  void SetOpenTypeFontFileData(TkwBytes AValue) {
    FOpenTypeFontFileData = std::move(AValue);
    FProgramFromSource = false;
  }
  void SetCompactFontFileData(TkwBytes AValue) {
    FCompactFontFileData = std::move(AValue);
    FProgramFromSource = false;
  }
  void SetType1FontFileData(TkwPDFType1FontFileData AValue) {
    FType1FontFileData = std::move(AValue);
    FProgramFromSource = false;
  }
  // Marks the descriptor as one to write (a font writes only descriptors
  // read from a dictionary or given their data in code).
  void SetHasData(bool AValue) { FHasData = AValue; }

  // As reported: a zero ascent or a non-negative descent falls back to the
  // bounding box when it is not empty.
  double Ascent() const;
  double Descent() const;
  double AvgWidth() const { return FAvgWidth; }
  int16_t CapHeight() const { return FCapHeight; }
  uint32_t Flags() const { return FFlags; }
  const TkwPDFRectangle& FontBBox() const { return FFontBBox; }
  const std::string& FontName() const { return FFontName; }
  const std::string& FontFamily() const { return FFontFamily; }
  TkwPDFFontStretch FontStretch() const { return FFontStretch; }
  uint32_t FontWeight() const { return FFontWeight; }
  bool HasData() const { return FHasData; }
  double Height() const;
  double ItalicAngle() const { return FItalicAngle; }
  double MaxWidth() const { return FMaxWidth; }
  double MissingWidth() const { return FMissingWidth; }
  double StemV() const { return FStemV; }
  int16_t XHeight() const { return FXHeight; }
  const TkwBytes& CIDSetData() const { return FCIDSetData; }

  // The embedded program, by form.
  const TkwBytes& FontFileData() const { return FFontFileData; }  // TrueType (FontFile2) data
  const TkwBytes& CompactFontFileData() const { return FCompactFontFileData; }  // a bare CFF program
  const TkwBytes& OpenTypeFontFileData() const { return FOpenTypeFontFileData; }
  const TkwPDFType1FontFileData& Type1FontFileData() const { return FType1FontFileData; }
  bool HasFontProgram() const {
    return !FFontFileData.empty() || !FCompactFontFileData.empty() || !FOpenTypeFontFileData.empty() ||
           !FType1FontFileData.IsNull();
  }
  TkwPDFFontDescriptorKind Kind() const { return FKind; }

  // The CFF table of an OpenType file, empty when it has none.
  static TkwBytes ExtractCFFTable(const TkwBytes& AOpenType);
  static bool IsOpenTypeCFF(const TkwBytes& AData);
  // A CFF program's header looks sound (major version 1, sane header size).
  static bool LooksLikeCFF(const TkwBytes& AData);
  static bool LooksLikeType1(const TkwBytes& AData);

protected:
  void ReadFontProgram(TkwPDFDictionary* ADictionary);
  void ReadType1Program(TkwPDFStream* AStream);

  // The FontFile, FontFile2 or FontFile3 entry with its stream.
  void WriteFontFile(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const;

  double FAscent = 0, FAvgWidth = 0;
  int16_t FCapHeight = 0;
  std::string FCharSet;
  TkwBytes FCIDSetData;
  double FDescent = 0;
  uint32_t FFlags = 0;
  TkwPDFRectangle FFontBBox;
  std::string FFontFamily, FFontName;
  TkwPDFFontStretch FFontStretch = TkwPDFFontStretch::Normal;
  uint32_t FFontWeight = 400;
  bool FHasData = false;
  double FItalicAngle = 0, FLeading = 0, FMaxWidth = 0, FMissingWidth = 0, FStemH = 0, FStemV = 0;
  int16_t FXHeight = 0;
  TkwBytes FFontFileData, FCompactFontFileData, FOpenTypeFontFileData;
  TkwPDFType1FontFileData FType1FontFileData;
  TkwPDFFontDescriptorKind FKind;
  int32_t FSourceNumber = kwInvalidValue;
  TkwPDFDictionaryRef FSource;  // the dictionary read, for the entries the model does not hold
  bool FWriteMetrics = true;
  bool FProgramFromSource = false;  // the program is the one read from FSource, unchanged
};

using TkwPDFCustomFontDescriptorRef = TkwPDFRef<TkwPDFCustomFontDescriptor>;

// Synthesised descriptor dictionaries for the standard fonts.
class TkwPDFStandardFontDescriptor {
public:
  // The standard name a font name stands for (the name itself when none).
  static std::string StandardName(const std::string& AFontName);
  // A FontDescriptor dictionary for the font, or nullptr when it is not a standard font.
  static TkwPDFDictionaryRef CreateDictionary(const std::string& ABaseFont);
};

}  // namespace kw
