#pragma once
// Font encodings: how a shown string splits into codes and which glyph
// name (simple fonts) or CID (composite fonts) each code selects.
#include <map>
#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/fonts/kwPDFCharacterMapping.h"
#include "engine/fonts/kwPDFCIDSystemInfo.h"
#include "engine/fonts/kwPDFFontTables.h"
#include "engine/model/kwPDFObject.h"
#include "engine/write/kwPDFWriterHelper.h"

namespace kw {

// Where one code lies in the shown string it was split from.
struct TkwPDFCodeSpan {
  uint32_t Start = 0;
  uint32_t Length = 0;  // 0: the code's bytes are not kept
};

// A shown string split into codes. The codes are places in the shown string
// (no copy per code: strings are split once per glyph shown).
struct TkwPDFStringCommandData {
  std::vector<TkwPDFCodeSpan> FCharCodes;  // where the bytes of each code lie
  std::u16string FStr;                     // per code: the CID (composite fonts) or the code (simple fonts)
  std::vector<double> FOffsets;            // per code the adjustment at its first byte, then a final 0
  // The bytes of the code at ASpan in AText, the string that was split.
  static std::span<const uint8_t> Bytes(const TkwBytes& AText, TkwPDFCodeSpan ASpan) {
    if (ASpan.Start >= AText.size()) return {};
    return std::span<const uint8_t>(AText).subspan(ASpan.Start, std::min<size_t>(ASpan.Length, AText.size() - ASpan.Start));
  }
};

class TkwPDFCustomEncoding : public TkwPDFObject, public IkwPDFWritableObject {
public:
  explicit TkwPDFCustomEncoding(TkwPDFObject* AParent = nullptr) : TkwPDFObject(AParent) {}
  // The Encoding entry's value: the encoding's name (identity and
  // predefined CMaps), a dictionary (simple encodings) or a CMap stream.
  using TkwPDFBase::Write;
  TkwPDFBaseRef Write(TkwPDFWriterHelper& AHelper) const override;
  // Encodings are written anew inside their font, never as the file's object.
  int32_t SourceNumber() const override { return kwInvalidValue; }
  // AGlyphOffsets: for TJ, one adjustment per byte position plus one.
  virtual TkwPDFStringCommandData GetStringData(const TkwBytes& ABytes,
                                                const std::vector<double>* AGlyphOffsets) const = 0;
  virtual bool IsVertical() const { return false; }
  virtual bool ShouldUseEmbeddedFontEncoding() const { return false; }
  // The base table of a simple encoding (256 names, nullptr entries for none).
  virtual const char* const* FontFileEncoding() const { return nullptr; }

protected:
  static double OffsetAt(const std::vector<double>* AOffsets, size_t APosition) {
    return AOffsets && APosition < AOffsets->size() ? (*AOffsets)[APosition] : 0.0;
  }
};

using TkwPDFCustomEncodingRef = TkwPDFRef<TkwPDFCustomEncoding>;

// One byte per code; glyph names from Differences over a base table.
class TkwPDFSimpleFontEncoding : public TkwPDFCustomEncoding {
public:
  TkwPDFSimpleFontEncoding(TkwPDFObject* AParent, TkwBaseEncoding ABase);
  std::string GetTypeName() const override;
  TkwPDFStringCommandData GetStringData(const TkwBytes& ABytes, const std::vector<double>* AGlyphOffsets) const override;
  // Type "Encoding", BaseEncoding for MacRoman and WinAnsi, Differences as
  // runs of a first code and names.
  TkwPDFBaseRef Write(TkwPDFWriterHelper& AHelper) const override;
  const char* const* FontFileEncoding() const override { return FTable; }
  TkwBaseEncoding BaseEncoding() const { return FBase; }

  // The Differences entry for the code (AND 255), else the font program's
  // own entry when this encoding defers to it, else the base table's name,
  // else ".notdef".
  std::string GetGlyphName(int32_t ACode) const;
  const std::map<int32_t, std::string>& Differences() const { return FDifferences; }
  void SetDifference(int32_t ACode, std::string AGlyphName) { FDifferences[ACode & 0xFF] = std::move(AGlyphName); }
  // Walks a Differences array: numbers set the current code, names are
  // stored at it and advance it. Codes outside 0..255 are skipped.
  void ReadDifferences(const TkwPDFArray& ADifferences);
  virtual bool IsEmpty() const { return false; }
  // The built-in encoding of the embedded font program (256 names, empty
  // strings for none); consulted only when ShouldUseEmbeddedFontEncoding.
  void SetProgramEncoding(std::shared_ptr<const std::vector<std::string>> AEncoding) {
    FProgramEncoding = std::move(AEncoding);
  }
  bool HasProgramEncoding() const { return FProgramEncoding != nullptr; }

protected:
  TkwBaseEncoding FBase;
  const char* const* FTable;
  std::map<int32_t, std::string> FDifferences;
  std::shared_ptr<const std::vector<std::string>> FProgramEncoding;
};

class TkwPDFStandardEncoding : public TkwPDFSimpleFontEncoding {
public:
  explicit TkwPDFStandardEncoding(TkwPDFObject* AParent = nullptr)
      : TkwPDFSimpleFontEncoding(AParent, TkwBaseEncoding::StandardEncoding) {}
  bool ShouldUseEmbeddedFontEncoding() const override { return true; }
  bool IsEmpty() const override { return FDifferences.empty(); }
};

class TkwPDFDocEncoding : public TkwPDFStandardEncoding {
public:
  using TkwPDFStandardEncoding::TkwPDFStandardEncoding;
  std::string GetTypeName() const override { return "PDFDocEncoding"; }
};

class TkwPDFWinAnsiEncoding : public TkwPDFSimpleFontEncoding {
public:
  explicit TkwPDFWinAnsiEncoding(TkwPDFObject* AParent = nullptr)
      : TkwPDFSimpleFontEncoding(AParent, TkwBaseEncoding::WinAnsiEncoding) {}
};

class TkwPDFMacRomanEncoding : public TkwPDFSimpleFontEncoding {
public:
  explicit TkwPDFMacRomanEncoding(TkwPDFObject* AParent = nullptr)
      : TkwPDFSimpleFontEncoding(AParent, TkwBaseEncoding::MacRomanEncoding) {}
};

class TkwPDFSymbolEncoding : public TkwPDFSimpleFontEncoding {
public:
  explicit TkwPDFSymbolEncoding(TkwPDFObject* AParent = nullptr)
      : TkwPDFSimpleFontEncoding(AParent, TkwBaseEncoding::Symbol) {}
};

class TkwPDFZapfDingbatsEncoding : public TkwPDFSimpleFontEncoding {
public:
  explicit TkwPDFZapfDingbatsEncoding(TkwPDFObject* AParent = nullptr)
      : TkwPDFSimpleFontEncoding(AParent, TkwBaseEncoding::ZapfDingbats) {}
};

// The encoding of a simple font from its Encoding value (nullptr for
// none): a name, a dictionary with BaseEncoding and Differences, or the
// default for the base font.
TkwPDFRef<TkwPDFSimpleFontEncoding> kwCreateSimpleFontEncoding(TkwPDFObject* AParent, TkwPDFBase* AValue,
                                                               const std::string& ABaseFont, bool AHasValue);

// ---- composite fonts ----

class TkwPDFCompositeFontEncoding : public TkwPDFCustomEncoding {
public:
  using TkwPDFCustomEncoding::TkwPDFCustomEncoding;
  // Unicode text that the encoding itself gives a code (Unicode-based
  // CMaps); empty otherwise.
  virtual std::u16string CodeToUnicode(const TkwBytes& /*ACode*/) const { return {}; }
  // The character collection the CMap belongs to, when it says.
  virtual std::string Collection() const { return {}; }
};

using TkwPDFCompositeFontEncodingRef = TkwPDFRef<TkwPDFCompositeFontEncoding>;

// Two bytes per code, the code is the CID.
class TkwPDFCustomIdentityEncoding : public TkwPDFCompositeFontEncoding {
public:
  using TkwPDFCompositeFontEncoding::TkwPDFCompositeFontEncoding;
  TkwPDFStringCommandData GetStringData(const TkwBytes& ABytes, const std::vector<double>* AGlyphOffsets) const override;
};

class TkwPDFHorizontalIdentityEncoding : public TkwPDFCustomIdentityEncoding {
public:
  using TkwPDFCustomIdentityEncoding::TkwPDFCustomIdentityEncoding;
  std::string GetTypeName() const override { return "Identity-H"; }
};

class TkwPDFVerticalIdentityEncoding : public TkwPDFCustomIdentityEncoding {
public:
  using TkwPDFCustomIdentityEncoding::TkwPDFCustomIdentityEncoding;
  std::string GetTypeName() const override { return "Identity-V"; }
  bool IsVertical() const override { return true; }
};

// A CMap known by name. Its code-to-CID data come from the system's CMap
// resources; without them every two bytes form a code with CID 0.
class TkwPDFPredefinedCompositeFontEncoding : public TkwPDFCompositeFontEncoding {
public:
  TkwPDFPredefinedCompositeFontEncoding(TkwPDFObject* AParent, std::string AName);
  std::string GetTypeName() const override { return FName; }
  bool IsVertical() const override { return !FName.empty() && FName.back() == 'V'; }
  TkwPDFStringCommandData GetStringData(const TkwBytes& ABytes, const std::vector<double>* AGlyphOffsets) const override;
  std::u16string CodeToUnicode(const TkwBytes& ACode) const override;
  std::string Collection() const override { return FCollection; }
  const std::string& Name() const { return FName; }
  // The CMap read from the system, or nullptr.
  TkwPDFCharacterMapping* CharacterMapping() const { return FMapping.get(); }

  // The registered names of the predefined CMaps.
  static const std::vector<std::string>& HorizontalNames();
  static const std::vector<std::string>& VerticalNames();

private:
  std::string FName;
  std::string FCollection;
  TkwPDFCharacterMappingRef FMapping;
};

// An embedded CMap stream.
class TkwPDFCustomCompositeFontEncoding : public TkwPDFCompositeFontEncoding {
public:
  explicit TkwPDFCustomCompositeFontEncoding(TkwPDFObject* AParent = nullptr) : TkwPDFCompositeFontEncoding(AParent) {}
  std::string GetTypeName() const override { return FName; }
  bool IsVertical() const override;
  TkwPDFStringCommandData GetStringData(const TkwBytes& ABytes, const std::vector<double>* AGlyphOffsets) const override;
  std::u16string CodeToUnicode(const TkwBytes& ACode) const override;
  std::string Collection() const override;
  TkwPDFCharacterMapping* CharacterMapping() const { return FCharacterMapping.get(); }
  TkwPDFCompositeFontEncoding* BaseEncoding() const { return FBaseEncoding.get(); }
  TkwPDFCIDSystemInfo* CIDSystemInfo() const { return FCIDSystemInfo.get(); }
  // The CMap stream's bytes as read.
  const TkwBytes& Data() const { return FData; }
  // Reads the stream (AStream may be nullptr for a bare dictionary).
  void ReadStream(TkwPDFDictionary* ADictionary, TkwPDFStream* AStream, int ADepth);
  // A stream with Type "CMap", CMapName, CIDSystemInfo, WMode 1 when
  // vertical, UseCMap and the bytes it was read from.
  TkwPDFBaseRef Write(TkwPDFWriterHelper& AHelper) const override;

private:
  std::string FName;
  TkwBytes FData;
  TkwPDFCompositeFontEncodingRef FBaseEncoding;
  TkwPDFCharacterMappingRef FCharacterMapping;
  TkwPDFCIDSystemInfoRef FCIDSystemInfo;
  int32_t FWMode = 0;
};

// The encoding of a Type 0 font from its Encoding value: absent → Identity-H;
// a name → identity or predefined; a stream → embedded CMap; else nullptr.
// ADepth bounds UseCMap chains.
TkwPDFCompositeFontEncodingRef kwCreateCompositeFontEncoding(TkwPDFObject* AParent, TkwPDFBase* AValue,
                                                             bool AHasValue, int ADepth = 0);

}  // namespace kw
