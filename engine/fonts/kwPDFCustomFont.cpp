/*
 * Reads a font dictionary into an encoding, widths, an optional ToUnicode stream and a descriptor,
 * then turns shown strings into glyphs with a code, glyph index, width and Unicode text. The
 * parsed CMap, the per-code texts and the glyph-name texts are built lazily on first use. Each is
 * published through an atomic ready flag or pointer, so that later readers skip FLazyLock. Simple
 * fonts add FirstChar-based widths, with standard or substitute tables as fallbacks. kwCreateFont
 * picks the font class from Subtype, and kwRegisterFontClasses installs a factory that reuses
 * fonts already resolved by object number and turns read errors into warnings.
 */
#include "engine/fonts/kwPDFCustomFont.h"

#include <algorithm>
#include <cmath>

#include "engine/model/kwPDFDocumentRepository.h"
#include "platform/graphics/kwGraphicsError.h"
#include "engine/base/kwPDFUtils.h"
#include "engine/fonts/kwPDFFontSubstitutionHelper.h"
#include "engine/fonts/kwPDFSimpleFontDefaultWidths.h"
#include "engine/fonts/kwPDFType0Font.h"
#include "engine/fonts/kwPDFType1Font.h"
#include "engine/fonts/kwPDFType3Font.h"
#include "engine/fonts/kwPDFUnicodeConverter.h"

namespace kw {

namespace {

// One reader shared by all fonts; the setter replaces it and kwReadFontProgramEncoding copies it,
// both under ProgramEncodingLock.
TkwPDFFontProgramEncodingReader& ProgramEncodingReader() {
  static TkwPDFFontProgramEncodingReader reader;
  return reader;
}

std::mutex& ProgramEncodingLock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void kwSetFontProgramEncodingReader(TkwPDFFontProgramEncodingReader AReader) {
  // Assigning under the lock keeps a concurrent copy in kwReadFontProgramEncoding from seeing a
  // half-assigned function object.
  std::lock_guard lock(ProgramEncodingLock());
  ProgramEncodingReader() = std::move(AReader);
}

std::shared_ptr<const std::vector<std::string>> kwReadFontProgramEncoding(const TkwPDFCustomFontDescriptor& ADescriptor) {
  // The reader is copied under the lock and called outside it, so a slow parse of one program
  // blocks neither other fonts nor the setter.
  TkwPDFFontProgramEncodingReader reader;
  {
    std::lock_guard lock(ProgramEncodingLock());
    reader = ProgramEncodingReader();
  }
  // Null when no reader is set or the descriptor has no program; callers then keep the
  // dictionary's encoding.
  if (!reader || !ADescriptor.HasFontProgram()) return nullptr;
  try {
    return reader(ADescriptor);
  } catch (const EkwPDFError&) {
    // The encoding then comes from the font dictionary alone.
    return nullptr;
  } catch (const platform::GraphicsError&) {
    // Graphics errors from the reader are handled like parse errors: no program encoding.
    return nullptr;
  }
}

// ---- TkwPDFCustomFont ----

TkwPDFCustomFont::TkwPDFCustomFont(TkwPDFObject* AParent)
    : TkwPDFObject(AParent), FUniqueName(TkwPDFUtils::GenerateGUID()),
      FFontDescriptor(new TkwPDFCustomFontDescriptor(this)) {}

// The list is moved out first, so a listener that calls RemoveListener from its callback edits the
// emptied member and not the vector being iterated.
TkwPDFCustomFont::~TkwPDFCustomFont() {
  std::vector<IkwPDFDocumentSharedObjectListener*> listeners = std::move(FListeners);
  for (auto* listener : listeners) listener->SharedObjectDestroyed(this);
}

void TkwPDFCustomFont::AddListener(IkwPDFDocumentSharedObjectListener* AListener) {
  // Null and duplicate listeners are ignored, so each listener is told of the destruction at most
  // once.
  if (AListener && std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
    FListeners.push_back(AListener);
}

void TkwPDFCustomFont::RemoveListener(IkwPDFDocumentSharedObjectListener* AListener) {
  // Removes every occurrence; removing a listener that was never added does nothing.
  FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), AListener), FListeners.end());
}

// A subset prefix is six characters left unchanged by toupper (digits pass too) followed by '+'.
// 'ABCDEF+Arial' gives subset 'ABCDEF' and name 'Arial'; 'abcdef+Arial', or a name under seven
// characters, leaves the subset empty and the name whole.
void TkwPDFCustomFont::SplitSubsetName(const std::string& ABaseFont, std::string& ASubsetName, std::string& AName) {
  ASubsetName.clear();
  AName = ABaseFont;
  if (ABaseFont.size() < 7 || ABaseFont[6] != '+') return;
  for (int i = 0; i < 6; ++i)
    if (std::toupper(static_cast<unsigned char>(ABaseFont[i])) != ABaseFont[i]) return;
  ASubsetName = ABaseFont.substr(0, 6);
  AName = ABaseFont.substr(7);
}

void TkwPDFCustomFont::ReadFont(TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return;
  FSource = TkwPDFDictionaryRef(ADictionary);
  FBaseFont = ADictionary->GetName("BaseFont");
  // A BaseFont written as a string instead of a name is accepted too.
  if (FBaseFont.empty()) ADictionary->TryGetString("BaseFont", FBaseFont);
  SplitSubsetName(FBaseFont, FSubsetName, FName);
  // The encoding is read before the widths because default and substitute widths are looked up by
  // glyph name through it.
  ReadEncoding(ADictionary);
  ReadWidths(GetWidthsDictionary(ADictionary));
  // Only nonzero valid widths count toward the average. For example, widths 500, 0 and 700 give
  // 600, which is clamped into the int16_t range.
  double sum = 0;
  size_t count = 0;
  for (double w : FWidths)
    if (w != 0 && TkwPDFUtils::IsDoubleValid(w)) {
      sum += w;
      ++count;
    }
  FAvgGlyphWidth = count ? static_cast<int16_t>(std::clamp(std::round(sum / count), -32768.0, 32767.0)) : 0;
  // The descriptor is read before ReadCompleted because that step looks at both the widths and
  // whether the descriptor holds a program.
  ReadToUnicode(ADictionary);
  ReadDescriptor(ADictionary);
  ReadCompleted(ADictionary);
}

TkwPDFDictionary* TkwPDFCustomFont::GetDescriptorDictionary(TkwPDFDictionary* ADictionary) const {
  return kwAsDictionaryOrStreamDictionary(ADictionary->GetObject("FontDescriptor"));
}

void TkwPDFCustomFont::ReadDescriptor(TkwPDFDictionary* ADictionary) {
  TkwPDFDictionary* descriptor = GetDescriptorDictionary(ADictionary);
  if (!descriptor) return;
  // Replaces the constructor's default descriptor only when the dictionary has one; otherwise the
  // default stays.
  FFontDescriptor = new TkwPDFCustomFontDescriptor(this, DescriptorKind());
  FFontDescriptor->SetNumber(descriptor->Number());
  // Only an indirect descriptor is an object of the file that others may share.
  TkwPDFDictionary* owner = GetWidthsDictionary(ADictionary);  // the font or its descendant
  // The unresolved entry is tested, so a source number is recorded only for an indirect reference
  // and not for an inline dictionary.
  if (TkwPDFBase* entry = owner ? owner->GetValue("FontDescriptor") : nullptr;
      entry && entry->ObjectType() == TkwPDFBaseType::otIndirectReference)
    FFontDescriptor->SetSourceNumber(entry->Number());
  FFontDescriptor->ReadDescriptor(descriptor, FBaseFont);
}

void TkwPDFCustomFont::ReadToUnicode(TkwPDFDictionary* ADictionary) {
  // CodeTextsChanged drops the per-code texts built from the previous map and encoding.
  FCMapReady.store(false, std::memory_order_release);  // CMap() looks again
  CodeTextsChanged();
  TkwPDFStream* stream = kwAsStream(ADictionary->GetObject("ToUnicode"));
  if (!stream) return;
  // A stream that cannot be decoded leaves the font without ToUnicode. When a repository exists, a
  // warning is placed at the stream's object number.
  try {
    FToUnicode = new TkwPDFToUnicodeMap(stream->UncompressedData());
  } catch (const EkwPDFError& e) {
    // Text is then mapped to Unicode through the encoding alone.
    FToUnicode.reset();
    if (TkwPDFDocumentRepository* repository = GetRepository()) {
      EkwPDFError placed(e);
      placed.AtPlace(stream->Number(), -1);
      repository->Warnings().Add("ToUnicode map unreadable", placed);
    }
  }
}

TkwPDFCharacterMapping* TkwPDFCustomFont::CMap() const {
  // Asked once per glyph shown: after the first call the map is only read.
  if (FCMapReady.load(std::memory_order_acquire)) return FCMap.get();
  // Slow path, taken until the flag is set. The acquire load above pairs with the release stores
  // here and in SetCMap, so a thread that sees true also sees FCMap.
  std::lock_guard lock(FLazyLock);
  // FCMapTried makes parsing happen at most once: when Create returns null, later calls do not
  // parse the stream again.
  if (!FCMap && !FCMapTried && FToUnicode) {
    FCMapTried = true;
    FCMap = TkwPDFCharacterMapping::Create(FToUnicode->Data());
  }
  // Set even when no map was made, so later calls return null without locking.
  FCMapReady.store(true, std::memory_order_release);
  return FCMap.get();
}

void TkwPDFCustomFont::SetCMap(TkwPDFCharacterMapping* AMapping) {
  std::lock_guard lock(FLazyLock);
  FCMap = AMapping;
  FCMapTried = true;
  FCMapReady.store(true, std::memory_order_release);
  // The map counts as already tried, so CMap() never parses over it. The ToUnicode holder is
  // rebuilt from the map's bytes, and a null map clears both.
  FToUnicode = AMapping ? new TkwPDFToUnicodeMap(AMapping->Data()) : nullptr;
  CodeTextsChanged();
}

bool TkwPDFCustomFont::ForceBold() const {
  return (FFontDescriptor->Flags() & TkwPDFCustomFontDescriptor::kForceBold) == TkwPDFCustomFontDescriptor::kForceBold;
}

bool TkwPDFCustomFont::Symbolic() const {
  return (FFontDescriptor->Flags() & TkwPDFCustomFontDescriptor::kSymbolic) == TkwPDFCustomFontDescriptor::kSymbolic;
}

int32_t TkwPDFCustomFont::Weight() const {
  // ForceBold overrides the descriptor; a descriptor without data gives 400.
  if (ForceBold()) return 700;
  return FFontDescriptor->HasData() ? static_cast<int32_t>(FFontDescriptor->FontWeight()) : 400;
}

uint8_t TkwPDFCustomFont::PitchAndFamily() const {
  uint32_t flags = FFontDescriptor->Flags();
  // Starts at 1 for fixed pitch or 2 otherwise, then ORs in 0x10 for serif and 0x40 for script; a
  // fixed-pitch serif font gives 0x11.
  uint8_t value = (flags & TkwPDFCustomFontDescriptor::kFixedPitch) ? 1 : 2;
  if (flags & TkwPDFCustomFontDescriptor::kSerif) value |= 0x10;
  if (flags & TkwPDFCustomFontDescriptor::kScript) value |= 0x40;
  return value;
}

double TkwPDFCustomFont::MaxGlyphWidth() const {
  double max = 0;
  // Starts from 0, so negative widths never raise the result, and an empty list gives 0.
  for (double w : FWidths) max = std::max(max, w);
  return max;
}

const TkwPDFFontMetricsMetadata& TkwPDFCustomFont::Metrics() const {
  // Computed on first use under FLazyLock; after that the cached value is returned.
  std::lock_guard lock(FLazyLock);
  if (FMetrics.IsNull()) FMetrics = ComputeMetrics();
  return FMetrics;
}

TkwPDFFontMetricsMetadata TkwPDFCustomFont::ComputeMetrics() const {
  // The program's own figures come through the font program facade; without
  // it the descriptor decides.
  double ascent = FFontDescriptor->Ascent(), descent = FFontDescriptor->Descent();
  // A span over 2048 is scaled from 2048 to 1000 units. Ascent 1900 with descent -500 (span 2400)
  // becomes about 927.7 and -244.1.
  if (ascent - descent > 2048) {
    ascent *= 1000.0 / 2048;
    descent *= 1000.0 / 2048;
  }
  return TkwPDFFontMetricsMetadata::Create(ascent, descent, 1000);
}

std::u16string TkwPDFCustomFont::CodeToUnicode(std::span<const uint8_t> ACode, int32_t) const {
  if (TkwPDFCharacterMapping* map = CMap()) {
    // Only a text entry that covers exactly the whole code counts. A CID entry, a longer or
    // shorter match, or no map gives empty text.
    TkwPDFCharacterMappingSearchResult r = map->FindCode(ACode.data(), ACode.size(), 0);
    if (r.Found() && r.CID < 0 && static_cast<size_t>(r.CodeLength) == ACode.size()) return r.Value;
  }
  return {};
}

void TkwPDFCustomFont::SplitString(const TkwBytes& AText, std::vector<TkwPDFShownCharacter>& ACharacters) const {
  // The interpreter's hot path: one pass, the code bytes read in place.
  if (!FEncoding) return;
  // FCharCodes locates each code's bytes inside AText; FStr holds the character codes, and 0 is
  // used where FStr is shorter.
  TkwPDFStringCommandData data = FEncoding->GetStringData(AText, nullptr);
  ACharacters.reserve(ACharacters.size() + data.FCharCodes.size());
  for (size_t i = 0; i < data.FCharCodes.size(); ++i) {
    std::span<const uint8_t> code = TkwPDFStringCommandData::Bytes(AText, data.FCharCodes[i]);
    TkwPDFShownGlyph g;
    g.CharCode = i < data.FStr.size() ? data.FStr[i] : 0;
    // FillGlyph reads CharCode, so it is set first.
    FillGlyph(g);
    ACharacters.push_back({static_cast<uint32_t>(g.CharCode), std::string(code.begin(), code.end()), g.Width,
                           g.GlyphIndex, CodeToUnicode(code, g.CharCode), g.VerticalAdvance, g.Vx, g.Vy});
  }
}

std::vector<TkwPDFShownGlyph> TkwPDFCustomFont::DecodeString(const TkwBytes& ABytes,
                                                             const std::vector<double>* AAdjustments) const {
  std::vector<TkwPDFShownGlyph> glyphs;
  if (!FEncoding) return glyphs;
  TkwPDFStringCommandData data = FEncoding->GetStringData(ABytes, AAdjustments);
  glyphs.reserve(data.FCharCodes.size());
  for (size_t i = 0; i < data.FCharCodes.size(); ++i) {
    std::span<const uint8_t> code = TkwPDFStringCommandData::Bytes(ABytes, data.FCharCodes[i]);
    TkwPDFShownGlyph g;
    g.Code.assign(code.begin(), code.end());
    g.CharCode = i < data.FStr.size() ? data.FStr[i] : 0;
    // Offsets come from the adjustments passed to GetStringData; 0 where none were produced for a
    // code.
    g.Offset = i < data.FOffsets.size() ? data.FOffsets[i] : 0;
    FillGlyph(g);
    g.Text = CodeToUnicode(code, g.CharCode);
    glyphs.push_back(std::move(g));
  }
  return glyphs;
}

TkwPDFGlyphRunRef TkwPDFCustomFont::CreateGlyphRun(const TkwBytes& ABytes, const std::vector<double>* AAdjustments) const {
  // Composite fonts get a composite run; each glyph keeps its index, width and offset.
  TkwPDFGlyphRunRef run = IsComposite() ? TkwPDFGlyphRunRef(new TkwPDFCompositeFontGlyphRun())
                                        : TkwPDFGlyphRunRef(new TkwPDFGlyphRun());
  for (const TkwPDFShownGlyph& g : DecodeString(ABytes, AAdjustments))
    run->Append(TkwPDFGlyph(g.GlyphIndex, g.Width, g.Offset));
  return run;
}

// ---- TkwPDFSimpleFont ----

void TkwPDFSimpleFont::ReadEncoding(TkwPDFDictionary* ADictionary) {
  // Clamped to 0..255: LastChar 300 becomes 255, a missing FirstChar is 0 and a missing LastChar
  // is 255.
  FFirstChar = std::clamp(ADictionary->GetInteger("FirstChar", 0), 0, 255);
  FLastChar = std::clamp(ADictionary->GetInteger("LastChar", 255), 0, 255);
  TkwPDFBase* value = ADictionary->GetObject("Encoding");
  // The entry's presence, not whether it resolved, is what kwCreateSimpleFontEncoding is told.
  FHasEncodingEntry = ADictionary->Contains("Encoding");
  FEncoding = kwCreateSimpleFontEncoding(this, value, FBaseFont, ADictionary->Contains("Encoding"));
  if (!FEncoding) FEncoding = new TkwPDFStandardEncoding(this);  // an ill-typed entry: the default
}

std::string TkwPDFSimpleFont::GetGlyphName(int32_t ACode) const {
  // Without an encoding every code is .notdef.
  return FEncoding ? SimpleEncoding()->GetGlyphName(ACode) : std::string(".notdef");
}

void TkwPDFSimpleFont::ReadWidths(TkwPDFDictionary* ADictionary) {
  FWidths.clear();
  TkwPDFArray* widths = kwAsArray(ADictionary->GetObject("Widths"));
  if (widths && widths->Count() > 0) {
    // At most 256 entries are read. An entry that is not a finite number after reference
    // resolution is stored as kwInvalidValue, so later entries keep their FirstChar offset.
    size_t count = std::min<size_t>(widths->Count(), 256);
    TkwPDFDocumentRepository* repository = GetRepository();
    for (size_t i = 0; i < count; ++i) {
      TkwPDFBase* e = widths->GetElement(i);
      if (repository && e && e->ObjectType() == TkwPDFBaseType::otIndirectReference) e = repository->ResolveReference(e);
      auto* n = kwAsNumber(e);
      FWidths.push_back(n && std::isfinite(n->AsDouble()) ? n->AsDouble() : kwInvalidValue);
    }
    return;
  }
  // With no Widths array, FirstChar above LastChar leaves the list empty.
  if (FFirstChar > FLastChar) return;
  // Courier gets 600 for every code from FirstChar to LastChar, so 32..126 gives 95 entries.
  if (TkwPDFSimpleFontDefaultWidths::IsCourier(FBaseFont, IsTrueType())) {
    FWidths.assign(static_cast<size_t>(FLastChar - FFirstChar + 1), 600);
    return;
  }
  auto table = TkwPDFSimpleFontDefaultWidths::WidthsFor(FBaseFont);
  if (table.empty()) return;
  for (int32_t code = FFirstChar; code <= FLastChar; ++code) {
    // Other standard fonts look each width up by the glyph name of the code; a negative result
    // (unknown name) is stored as 0.
    int32_t w = TkwPDFSimpleFontDefaultWidths::GlyphWidthOrEquivalent(table, GetGlyphName(code & 0xFF));
    FWidths.push_back(w < 0 ? 0 : w);
  }
  FUseDefaultWidths = true;
}

void TkwPDFSimpleFont::ReadCompleted(TkwPDFDictionary*) {
  // Substitute widths are used only when nothing supplied widths, no program is embedded and the
  // font is not Type 3.
  if (FWidths.empty() && !FFontDescriptor->HasFontProgram() && !dynamic_cast<TkwPDFType3Font*>(this))
    UseSubstituteWidths();
  // The embedded program's own encoding, for encodings that defer to it.
  if (FEncoding && FEncoding->ShouldUseEmbeddedFontEncoding() && FFontDescriptor->HasFontProgram())
    if (auto table = kwReadFontProgramEncoding(*FFontDescriptor)) SimpleEncoding()->SetProgramEncoding(std::move(table));
}

void TkwPDFSimpleFont::UseSubstituteWidths() {
  // A font without widths or a program of its own is drawn with an installed
  // substitute of its kind; its codes advance by that substitute's widths
  // (the standard font whose metrics it shares) instead of all by zero.
  if (FFirstChar > FLastChar) return;
  const TkwPDFCustomFontDescriptor& d = *FFontDescriptor;
  std::string style = TkwFontFamilyInfos::NormalizeStyle(FBaseFont);
  // Bold comes from a weight of 600 or more, the ForceBold flag, or bold, black or demi in the
  // normalized style. Italic comes from a nonzero angle, the Italic flag, or italic or oblique.
  bool bold = d.FontWeight() >= 600 || (d.Flags() & TkwPDFCustomFontDescriptor::kForceBold) ||
              style.find("bold") != std::string::npos || style.find("black") != std::string::npos ||
              style.find("demi") != std::string::npos;
  bool italic = d.ItalicAngle() != 0 || (d.Flags() & TkwPDFCustomFontDescriptor::kItalic) ||
                style.find("italic") != std::string::npos || style.find("oblique") != std::string::npos;
  // The fixed-pitch and serif flags together with bold and italic choose which substitute table is
  // used.
  auto table = TkwPDFSimpleFontDefaultWidths::SubstituteWidthsFor(
      d.Flags() & TkwPDFCustomFontDescriptor::kFixedPitch, d.Flags() & TkwPDFCustomFontDescriptor::kSerif, bold, italic);
  if (table.empty()) return;
  for (int32_t code = FFirstChar; code <= FLastChar; ++code) {
    int32_t w = TkwPDFSimpleFontDefaultWidths::GlyphWidthOrEquivalent(table, GetGlyphName(code & 0xFF));
    FWidths.push_back(w < 0 ? 0 : w);
  }
  // Recomputes the average that ReadFont took from the still empty list (0), this time over the
  // nonzero substitute widths.
  double sum = 0;
  size_t count = 0;
  for (double w : FWidths)
    if (w != 0) sum += w, ++count;
  if (count) FAvgGlyphWidth = static_cast<int16_t>(std::round(sum / double(count)));
  FUseDefaultWidths = true;
}

double TkwPDFSimpleFont::GetCharacterWidth(int32_t ACharCode) const {
  // Widths are indexed from FirstChar: with FirstChar 32, code 65 reads entry 33. Codes outside
  // the list and invalid entries fall back to MissingWidth, and the 64-bit subtraction cannot
  // overflow.
  int64_t index = int64_t(ACharCode) - FFirstChar;
  if (!FWidths.empty() && index >= 0 && index < static_cast<int64_t>(FWidths.size())) {
    double w = FWidths[static_cast<size_t>(index)];
    if (TkwPDFUtils::IsDoubleValid(w)) return w;
  }
  return FFontDescriptor->MissingWidth();
}

void TkwPDFSimpleFont::FillGlyph(TkwPDFShownGlyph& AGlyph) const {
  // A simple font uses the character code itself as the glyph index.
  AGlyph.GlyphIndex = AGlyph.CharCode;
  AGlyph.Width = GetCharacterWidth(AGlyph.CharCode);
}

std::u16string TkwPDFSimpleFont::CodeToUnicode(std::span<const uint8_t> ACode, int32_t ACharCode) const {
  // Only a single byte equal to its character code uses the 256-entry cache; any other code is
  // computed on each call.
  if (ACode.size() != 1 || ACharCode != ACode[0]) return ComputeCodeText(ACode, ACharCode);
  uint8_t code = ACode[0];
  // Unit is written before State is stored with release, so a reader that sees kCodeTextKept also
  // sees the unit. Texts of other lengths are marked computed and rebuilt on each call.
  TCodeTexts* texts = FCodeTextsReady.load(std::memory_order_acquire);
  if (texts) {
    uint8_t state = texts->State[code].load(std::memory_order_acquire);
    if (state == kCodeTextKept) return std::u16string(1, texts->Unit[code]);
    if (state == kCodeTextComputed) return ComputeCodeText(ACode, ACharCode);
  }
  // The text is computed before taking the lock, so two threads may compute the same code; only
  // the first to find it unknown records it.
  std::u16string text = ComputeCodeText(ACode, ACharCode);
  std::lock_guard lock(FLazyLock);
  if (!FCodeTexts) {
    FCodeTexts = std::make_unique<TCodeTexts>();
    FCodeTextsReady.store(FCodeTexts.get(), std::memory_order_release);
  }
  texts = FCodeTexts.get();
  if (texts->State[code].load(std::memory_order_relaxed) == kCodeTextUnknown) {
    bool kept = text.size() == 1;
    if (kept) texts->Unit[code] = text[0];
    texts->State[code].store(kept ? kCodeTextKept : kCodeTextComputed, std::memory_order_release);
  }
  return text;
}

void TkwPDFSimpleFont::CodeTextsChanged() {
  // Like the map itself, changed before the font is shown on other threads.
  std::lock_guard lock(FLazyLock);
  // The pointer is cleared before the table is freed. Later calls then build a new table from the
  // current ToUnicode and encoding.
  FCodeTextsReady.store(nullptr, std::memory_order_release);
  FCodeTexts.reset();
}

std::u16string TkwPDFSimpleFont::ComputeCodeText(std::span<const uint8_t> ACode, int32_t ACharCode) const {
  // ToUnicode is tried first. When it gives nothing and an encoding exists, the glyph name of the
  // low byte supplies the text.
  std::u16string text = TkwPDFCustomFont::CodeToUnicode(ACode, ACharCode);
  if (!text.empty() || !FEncoding) return text;
  return GlyphNameText(static_cast<uint8_t>(ACharCode & 0xFF));
}

std::u16string TkwPDFSimpleFont::ComputeGlyphNameText(int32_t ACode) const {
  // Glyph-name conversion is tried first, then the encoding's character for the code; a zero
  // character yields empty text.
  std::u16string text = TkwPDFUnicodeConverter::GlyphNameToText(GetGlyphName(ACode));
  if (!text.empty()) return text;
  char16_t c = TkwPDFUnicodeConverter::GetGlyphCode(*SimpleEncoding(), ACode);
  return c ? std::u16string(1, c) : std::u16string();
}

const std::u16string& TkwPDFSimpleFont::GlyphNameText(uint8_t ACode) const {
  TGlyphNameTexts* texts = FGlyphNameTextsReady.load(std::memory_order_acquire);
  // Same publishing order as the code-text cache: Text is written before Ready is released and is
  // not written again, so the returned reference stays valid while the table lives.
  if (texts && texts->Ready[ACode].load(std::memory_order_acquire)) return texts->Text[ACode];
  std::lock_guard lock(FLazyLock);
  if (!FGlyphNameTexts) {
    FGlyphNameTexts = std::make_unique<TGlyphNameTexts>();
    FGlyphNameTextsReady.store(FGlyphNameTexts.get(), std::memory_order_release);
  }
  texts = FGlyphNameTexts.get();
  if (!texts->Ready[ACode].load(std::memory_order_relaxed)) {
    texts->Text[ACode] = ComputeGlyphNameText(ACode);
    texts->Ready[ACode].store(true, std::memory_order_release);
  }
  return texts->Text[ACode];
}

// ---- creation ----

TkwPDFCustomFontRef kwCreateFont(TkwPDFObject* AParent, TkwPDFDictionary* ADictionary) {
  if (!ADictionary) return nullptr;
  std::string subtype = ADictionary->GetName("Subtype");
  bool hasBaseFont = ADictionary->Contains("BaseFont");
  // A font needs a Subtype or a BaseFont, and without BaseFont only Type3 is accepted.
  if (subtype.empty() && !hasBaseFont) return nullptr;
  if (!hasBaseFont && subtype != "Type3") return nullptr;
  std::string kind = subtype;
  if (subtype == "Type0") {
    kind.clear();
    // For Type0 the kind is the Subtype of the first descendant, with references resolved when the
    // parent has a repository.
    if (TkwPDFArray* descendants = kwAsArray(ADictionary->GetObject("DescendantFonts")); descendants && descendants->Count()) {
      TkwPDFBase* first = descendants->GetElement(0);
      if (TkwPDFDocumentRepository* repository = AParent ? AParent->GetRepository() : nullptr)
        first = repository->ResolveReference(first);
      if (TkwPDFDictionary* d = kwAsDictionary(first)) kind = d->GetName("Subtype");
    }
    // Only a CIDFont can descend from a composite font; anything else is unknown.
    if (kind != "CIDFontType0" && kind != "CIDFontType2") kind.clear();
  }
  TkwPDFCustomFontRef font;
  if (kind == "TrueType")
    font = new TkwPDFTrueTypeFont(AParent);
  else if (kind == "Type1")
    font = new TkwPDFType1Font(AParent);
  else if (kind == "MMType1")
    font = new TkwPDFMMType1Font(AParent);
  else if (kind == "Type3")
    font = new TkwPDFType3Font(AParent);
  else if (kind == "CIDFontType0")
    font = new TkwPDFCIDType0Font(AParent);
  else if (kind == "CIDFontType2")
    font = new TkwPDFCIDType2Font(AParent);
  else
    font = new TkwPDFUnknownFont(AParent, subtype);
  // Errors thrown while reading propagate to the caller; the registered factory turns them into a
  // warning.
  font->Read(ADictionary);
  return font;
}

void kwRegisterFontClasses() {
  TkwPDFObjectFactory::RegisterClass(
      "Font", [](TkwPDFDocumentRepository& ARepository, TkwPDFObject* /*AParent*/, const TkwPDFDeferredObjectInfo& AInfo,
                 TkwPDFDictionary* ADictionary) -> TkwPDFObjectRef {
        if (!ADictionary) return nullptr;
        TkwPDFDictionary* fontDictionary = kwAsDictionaryOrStreamDictionary(ADictionary->GetObject(AInfo.Name));
        if (!fontDictionary) return nullptr;
        // Under the repository lock, an object already resolved for the same valid number is
        // returned, so a shared font is built only once.
        std::lock_guard lock(ARepository.Lock());
        if (TkwPDFUtils::IsIntegerValid(AInfo.Number))
          if (TkwPDFObject* existing = ARepository.TryGetResolvedObject(AInfo.Number)) return TkwPDFObjectRef(existing);
        try {
          TkwPDFCustomFontRef font = kwCreateFont(ARepository.Parent(), fontDictionary);
          // The number is set only when it is valid; otherwise the font keeps none.
          if (font && TkwPDFUtils::IsIntegerValid(AInfo.Number)) font->SetNumber(AInfo.Number);
          return TkwPDFObjectRef(font.get());
        } catch (const EkwPDFError& e) {
          // A font that cannot be read shows nothing; the page goes on.
          EkwPDFError placed(e);
          placed.AtPlace(TkwPDFUtils::IsIntegerValid(AInfo.Number) ? AInfo.Number : kwNoObjectNumber, -1);
          // The warning is placed at the font's number, or at kwNoObjectNumber when it has none,
          // and null is returned in place of a font.
          ARepository.Warnings().Add("Font unreadable; its text is not shown", placed);
          return nullptr;
        }
      });
}

}  // namespace kw
