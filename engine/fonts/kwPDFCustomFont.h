#pragma once
// Font dictionaries as model objects: the base of every font kind, simple
// fonts and TrueType fonts, the decoding of shown strings into glyphs with
// advances and Unicode text, and the creation of fonts from dictionaries.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/content/kwPDFTextFont.h"
#include "engine/fonts/kwPDFCharacterMapping.h"
#include "engine/fonts/kwPDFFontDescriptor.h"
#include "engine/fonts/kwPDFFontEncoding.h"
#include "engine/fonts/kwPDFGlyphRun.h"
#include "engine/model/kwPDFObjectFactory.h"

namespace kw {

class TkwPDFDocumentRepository;

struct TkwPDFFontMetricsMetadata {
  double FAscent = 0, FDescent = 0, FEmSize = 0;
  bool FIsNull = true;
  static TkwPDFFontMetricsMetadata Create(double AAscent, double ADescent, double AEmSize) {
    return {AAscent, ADescent, AEmSize, false};
  }
  bool IsNull() const { return FIsNull; }
};

// Told when a font goes away.
class IkwPDFDocumentSharedObjectListener {
public:
  virtual ~IkwPDFDocumentSharedObjectListener() = default;
  virtual void SharedObjectDestroyed(TkwPDFObject* AObject) = 0;
};

// One code of a shown string.
struct TkwPDFShownGlyph {
  TkwBytes Code;            // the code's bytes
  int32_t CharCode = 0;     // simple fonts: the code; composite fonts: the CID
  int32_t GlyphIndex = 0;   // simple fonts: the code; composite fonts: the glyph of the CID
  double Width = 0;         // horizontal advance in glyph units (x WidthFactor for text space)
  double VerticalAdvance = 0;  // vertical fonts: the w1y advance in glyph units (negative is downwards)
  double Vx = 0, Vy = 0;       // vertical fonts: the position vector in glyph units
  double Offset = 0;        // the TJ adjustment before the glyph, in thousandths
  std::u16string Text;      // the Unicode text it stands for (may be empty)
};

class TkwPDFCustomFont : public TkwPDFObject, public IkwPDFTextFont, public IkwPDFWritableObject {
public:
  explicit TkwPDFCustomFont(TkwPDFObject* AParent);
  ~TkwPDFCustomFont() override;
  std::string GetTypeName() const override { return "Font"; }
  virtual std::string GetSubTypeName() const { return {}; }

  // Reads the font dictionary: the encoding, widths, ToUnicode and descriptor.
  void ReadFont(TkwPDFDictionary* ADictionary);

  // ---- writing ----
  // The font dictionary: Type, Subtype, BaseFont, Encoding, FontDescriptor,
  // ToUnicode and each kind's own entries; entries of the dictionary it was
  // read from that the model does not hold are kept as they were.
  using TkwPDFBase::Write;
  TkwPDFBaseRef Write(TkwPDFWriterHelper& AHelper) const override;
  int32_t SourceNumber() const override { return Number(); }
  // For fonts made in code: the base font name, the encoding, the descriptor.
  void SetBaseFont(const std::string& AValue);
  void SetEncoding(TkwPDFCustomEncoding* AValue) {
    FEncoding = AValue;
    FHasEncodingEntry = AValue != nullptr;
    CodeTextsChanged();
  }
  void SetFontDescriptor(TkwPDFCustomFontDescriptor* AValue) { FFontDescriptor = AValue; }

  // ---- what text showing asks ----
  // The width of a code (simple fonts) or CID (Type 0) in glyph units.
  virtual double GetCharacterWidth(int32_t ACharCode) const = 0;
  double WidthFactor() const override { return 0.001; }
  virtual double HeightFactor() const { return 0.001; }
  // What the interpreter asks (IkwPDFTextFont): DecodeString's codes as shown characters.
  void SplitString(const TkwBytes& AText, std::vector<TkwPDFShownCharacter>& ACharacters) const override;
  bool IsVertical() const { return FEncoding && FEncoding->IsVertical(); }
  bool IsVerticalWriting() const override { return IsVertical(); }
  // Splits a shown string and gives each code its glyph, advance and text.
  std::vector<TkwPDFShownGlyph> DecodeString(const TkwBytes& ABytes, const std::vector<double>* AAdjustments = nullptr) const;
  // The glyphs of a shown string as a run (one- or two-byte codes).
  TkwPDFGlyphRunRef CreateGlyphRun(const TkwBytes& ABytes, const std::vector<double>* AAdjustments = nullptr) const;
  // The Unicode text of one code (with its CID for composite fonts).
  virtual std::u16string CodeToUnicode(std::span<const uint8_t> ACode, int32_t ACharCode) const;

  // ---- properties ----
  int16_t AvgGlyphWidth() const { return FAvgGlyphWidth; }
  const std::string& BaseFont() const { return FBaseFont; }
  const std::string& Name() const { return FName; }
  const std::string& SubsetName() const { return FSubsetName; }
  const std::string& UniqueName() const { return FUniqueName; }
  static constexpr int32_t BoldWeight() { return 700; }
  TkwPDFCustomEncoding* Encoding() const { return FEncoding.get(); }
  TkwPDFCustomFontDescriptor* FontDescriptor() const { return FFontDescriptor.get(); }
  TkwPDFRectangle FontBBox() const { return FFontDescriptor->FontBBox(); }
  // The ToUnicode map, parsed on first request; nullptr when there is none
  // or it cannot be parsed.
  TkwPDFCharacterMapping* CMap() const;
  // Replaces the ToUnicode map (and its bytes).
  void SetCMap(TkwPDFCharacterMapping* AMapping);
  const TkwPDFToUnicodeMap* ToUnicode() const { return FToUnicode.get(); }
  const std::vector<double>& Widths() const { return FWidths; }
  bool ForceBold() const;
  bool Symbolic() const;
  bool Italic() const { return FFontDescriptor->ItalicAngle() != 0; }
  int32_t Weight() const;
  uint8_t PitchAndFamily() const;
  double MaxGlyphWidth() const;
  bool ShouldUseEmbeddedFontEncoding() const { return FEncoding && FEncoding->ShouldUseEmbeddedFontEncoding(); }
  const TkwPDFFontMetricsMetadata& Metrics() const;

  void AddListener(IkwPDFDocumentSharedObjectListener* AListener);
  void RemoveListener(IkwPDFDocumentSharedObjectListener* AListener);

  // Splits "ABCDEF+Name" into the subset tag and the name.
  static void SplitSubsetName(const std::string& ABaseFont, std::string& ASubsetName, std::string& AName);

protected:
  void DoRead(TkwPDFDictionary* ADictionary) override { ReadFont(ADictionary); }
  virtual TkwPDFFontDescriptorKind DescriptorKind() const { return TkwPDFFontDescriptorKind::Custom; }
  virtual TkwPDFDictionary* GetDescriptorDictionary(TkwPDFDictionary* ADictionary) const;
  virtual TkwPDFDictionary* GetWidthsDictionary(TkwPDFDictionary* ADictionary) const { return ADictionary; }
  virtual void ReadWidths(TkwPDFDictionary* ADictionary) = 0;
  virtual void ReadEncoding(TkwPDFDictionary* ADictionary) = 0;
  virtual void ReadDescriptor(TkwPDFDictionary* ADictionary);
  virtual void ReadToUnicode(TkwPDFDictionary* ADictionary);
  virtual void ReadCompleted(TkwPDFDictionary* /*ADictionary*/) {}
  virtual TkwPDFFontMetricsMetadata ComputeMetrics() const;
  // The glyph of a code, its width and vertical advance.
  virtual void FillGlyph(TkwPDFShownGlyph& AGlyph) const = 0;
  virtual bool IsComposite() const { return false; }
  // Adds the entries after BaseFont, Encoding, FontDescriptor and ToUnicode.
  virtual void WriteEntries(TkwPDFWriterDictionary& /*ADictionary*/, TkwPDFWriterHelper& /*AHelper*/) const {}
  // Whether the Encoding entry is written.
  virtual bool ShouldWriteEncoding() const { return FEncoding != nullptr; }
  // Whether the FontDescriptor entry is written: a descriptor read from a
  // dictionary or given its data in code.
  virtual bool ShouldWriteFontDescriptor() const { return FFontDescriptor && FFontDescriptor->HasData(); }
  // The font dictionary as read (nil for fonts made in code).
  TkwPDFDictionary* SourceDictionary() const { return FSource.get(); }

  int16_t FAvgGlyphWidth = 0;
  mutable TkwPDFCharacterMappingRef FCMap;
  mutable bool FCMapTried = false;
  mutable std::atomic<bool> FCMapReady{false};  // FCMap is final: read it without the lock
  TkwPDFCustomEncodingRef FEncoding;
  std::vector<IkwPDFDocumentSharedObjectListener*> FListeners;
  mutable TkwPDFFontMetricsMetadata FMetrics;
  std::string FName, FSubsetName;
  TkwPDFRef<TkwPDFToUnicodeMap> FToUnicode;
  std::string FUniqueName;
  TkwPDFCustomFontDescriptorRef FFontDescriptor;
  std::vector<double> FWidths;
  std::string FBaseFont;
  TkwPDFDictionaryRef FSource;
  bool FHasEncodingEntry = false;  // the dictionary named an encoding (or one was set in code)
  mutable std::recursive_mutex FLazyLock;
  // The encoding or the Unicode map changed: texts kept per code are stale.
  virtual void CodeTextsChanged() {}
};

using TkwPDFCustomFontRef = TkwPDFRef<TkwPDFCustomFont>;

// One-byte codes, glyph names through a simple encoding, a Widths array.
class TkwPDFSimpleFont : public TkwPDFCustomFont {
public:
  using TkwPDFCustomFont::TkwPDFCustomFont;
  double GetCharacterWidth(int32_t ACharCode) const override;
  std::u16string CodeToUnicode(std::span<const uint8_t> ACode, int32_t ACharCode) const override;
  TkwPDFSimpleFontEncoding* SimpleEncoding() const { return static_cast<TkwPDFSimpleFontEncoding*>(FEncoding.get()); }
  int32_t FirstChar() const { return FFirstChar; }
  int32_t LastChar() const { return FLastChar; }
  bool UseDefaultWidths() const { return FUseDefaultWidths; }
  // The glyph name of a code through the encoding.
  std::string GetGlyphName(int32_t ACode) const;

protected:
  void WriteEntries(TkwPDFWriterDictionary& ADictionary, TkwPDFWriterHelper& AHelper) const override;
  bool ShouldWriteEncoding() const override;
  void ReadWidths(TkwPDFDictionary* ADictionary) override;
  void ReadEncoding(TkwPDFDictionary* ADictionary) override;
  void ReadCompleted(TkwPDFDictionary* ADictionary) override;
  void FillGlyph(TkwPDFShownGlyph& AGlyph) const override;
  virtual bool IsTrueType() const { return false; }
  void UseSubstituteWidths();

  int32_t FFirstChar = 0;
  int32_t FLastChar = 255;
  bool FUseDefaultWidths = false;

private:
  // The text of a code by its glyph name (the encoding, the glyph lists),
  // looked up once per code: fonts are shared by the pages rendered on
  // several threads, so an entry is written once under the lock and then
  // only read.
  struct TGlyphNameTexts {
    std::array<std::atomic<bool>, 256> Ready{};
    std::array<std::u16string, 256> Text;
  };
  const std::u16string& GlyphNameText(uint8_t ACode) const;
  std::u16string ComputeGlyphNameText(int32_t ACode) const;
  mutable std::unique_ptr<TGlyphNameTexts> FGlyphNameTexts;  // made under FLazyLock
  mutable std::atomic<TGlyphNameTexts*> FGlyphNameTextsReady{nullptr};
  // The text of each one-byte code (Unicode map, else glyph name) when it is
  // one UTF-16 unit, kept the same way: text recognition asks for it once per
  // shown character. Small, as documents may hold thousands of fonts.
  struct TCodeTexts {
    std::array<std::atomic<uint8_t>, 256> State{};  // kCodeText...
    std::array<char16_t, 256> Unit{};
  };
  static constexpr uint8_t kCodeTextUnknown = 0, kCodeTextKept = 1, kCodeTextComputed = 2;
  std::u16string ComputeCodeText(std::span<const uint8_t> ACode, int32_t ACharCode) const;
  void CodeTextsChanged() override;
  mutable std::unique_ptr<TCodeTexts> FCodeTexts;  // made under FLazyLock
  mutable std::atomic<TCodeTexts*> FCodeTextsReady{nullptr};
};

class TkwPDFTrueTypeFont : public TkwPDFSimpleFont {
public:
  using TkwPDFSimpleFont::TkwPDFSimpleFont;
  std::string GetSubTypeName() const override { return "TrueType"; }

protected:
  TkwPDFFontDescriptorKind DescriptorKind() const override { return TkwPDFFontDescriptorKind::TrueType; }
  bool IsTrueType() const override { return true; }
};

// The built-in encoding of an embedded Type 1 or CFF program: 256 glyph
// names by code (empty strings where the program has none), or nullptr
// when the program cannot say. The font program layer installs the reader;
// until then embedded programs' own encodings are not consulted.
using TkwPDFFontProgramEncodingReader =
    std::function<std::shared_ptr<const std::vector<std::string>>(const TkwPDFCustomFontDescriptor& ADescriptor)>;
void kwSetFontProgramEncodingReader(TkwPDFFontProgramEncodingReader AReader);
std::shared_ptr<const std::vector<std::string>> kwReadFontProgramEncoding(const TkwPDFCustomFontDescriptor& ADescriptor);

// Creates and reads the font of a font dictionary; nullptr when the
// dictionary makes no font (no Subtype and no BaseFont, or no BaseFont
// outside Type 3). Raises what reading raises.
TkwPDFCustomFontRef kwCreateFont(TkwPDFObject* AParent, TkwPDFDictionary* ADictionary);
// Registers the "Font" creator with the model's object factory.
void kwRegisterFontClasses();

}  // namespace kw
