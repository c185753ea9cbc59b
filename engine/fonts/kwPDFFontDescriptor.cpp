/*
 * Reads a font descriptor dictionary into the descriptor's fields and finds its embedded font
 * program. Metrics are normalised on the way in: Ascent is stored positive, Descent negative, and
 * out-of-range values are clamped. The program stream is chosen by the descriptor kind, then by
 * sniffing its bytes, and lands in one of the Type 1, OpenType, bare CFF or raw font file buffers.
 * Standard descriptors map alias names to standard font names and build a descriptor dictionary
 * from a built-in metrics table.
 */
#include "engine/fonts/kwPDFFontDescriptor.h"

#include <cmath>
#include <cstring>
#include <map>

#include "engine/base/kwPDFUtils.h"

namespace kw {

namespace {

// A null stream, or one whose decompression throws, reads as no bytes, so a broken program stream
// means no program rather than a failed read.
TkwBytes StreamData(TkwPDFStream* AStream) {
  if (!AStream) return {};
  try {
    return AStream->UncompressedData();
  } catch (const EkwPDFError&) {
    return {};
  }
}

// Reads a big-endian value and returns 0 when fewer than 4 bytes remain. For example, bytes 00 00
// 01 00 give 256.
uint32_t ReadU32(const TkwBytes& D, size_t P) {
  return P + 4 <= D.size() ? static_cast<uint32_t>(D[P]) << 24 | D[P + 1] << 16 | D[P + 2] << 8 | D[P + 3] : 0;
}

// Reads a big-endian 16-bit value, or 0 past the end.
uint16_t ReadU16(const TkwBytes& D, size_t P) {
  return P + 2 <= D.size() ? static_cast<uint16_t>(D[P] << 8 | D[P + 1]) : 0;
}

}  // namespace

// ReadDescriptor forces Descent to be at most 0, so "Descent >= 0" means it was zero. When either
// value is unusable and a bounding box exists, the bbox top is used instead, never below 0. For
// example, Ascent 0 with a bbox top of 898 gives 898.
double TkwPDFCustomFontDescriptor::Ascent() const {
  if ((FAscent == 0 || FDescent >= 0) && !FFontBBox.IsNull()) return std::max<double>(FFontBBox.FTop, 0);
  return FAscent;
}

// Uses the same test as Ascent, so both come from the bbox or neither does. A bbox bottom of -218
// gives -218, and a positive bottom gives 0.
double TkwPDFCustomFontDescriptor::Descent() const {
  if ((FAscent == 0 || FDescent >= 0) && !FFontBBox.IsNull()) return std::min<double>(FFontBBox.FBottom, 0);
  return FDescent;
}

// A non-empty bbox height wins; otherwise the height is ascent minus descent, which may itself
// come from the bbox.
double TkwPDFCustomFontDescriptor::Height() const {
  if (!FFontBBox.IsNull() && FFontBBox.Height() != 0) return FFontBBox.Height();
  return Ascent() - Descent();
}

// A null dictionary leaves the descriptor untouched and marked as having no data.
void TkwPDFCustomFontDescriptor::ReadDescriptor(TkwPDFDictionary* D, const std::string& ABaseFont) {
  if (!D) return;
  FHasData = true;
  FSource = TkwPDFDictionaryRef(D);
  // The index of the matching name is cast to the stretch value, so "Condensed" becomes value 2.
  // An unknown or missing name leaves FFontStretch as it was.
  static const char* const kStretch[] = {"UltraCondensed", "ExtraCondensed", "Condensed", "SemiCondensed", "Normal",
                                         "SemiExpanded",   "Expanded",       "ExtraExpanded", "UltraExpanded"};
  std::string stretch = D->GetName("FontStretch");
  for (int i = 0; i < 9; ++i)
    if (stretch == kStretch[i]) FFontStretch = static_cast<TkwPDFFontStretch>(i);
  // Missing, invalid or non-finite entries all read as 0.
  auto number = [D](const char* AKey) {
    double v = D->GetDouble(AKey, 0);
    return TkwPDFUtils::IsDoubleValid(v) && std::isfinite(v) ? v : 0.0;
  };
  // The sign given in the file is ignored: Descent 217 and -217 both become -217.
  FAscent = std::fabs(number("Ascent"));
  FDescent = -std::fabs(number("Descent"));
  FAvgWidth = number("AvgWidth");
  // Values are clamped to the 16-bit range before narrowing, so 40000 becomes 32767 instead of
  // wrapping.
  FCapHeight = static_cast<int16_t>(std::clamp(number("CapHeight"), -32768.0, 32767.0));
  D->TryGetString("CharSet", FCharSet);
  // The value goes through int64, so any fraction is dropped before the narrowing to 32 bits.
  FFlags = static_cast<uint32_t>(static_cast<int64_t>(number("Flags")));
  FFontBBox = D->GetRectangle("FontBBox");
  std::string s;
  if (D->TryGetString("FontFamily", s)) FFontFamily = s;
  // FontName is taken as a name object, then as a string, and finally falls back to the font's
  // BaseFont.
  FFontName = D->GetName("FontName");
  if (FFontName.empty() && D->TryGetString("FontName", s)) FFontName = s;
  if (FFontName.empty()) FFontName = ABaseFont;
  FItalicAngle = number("ItalicAngle");
  FLeading = number("Leading");
  FMaxWidth = number("MaxWidth");
  FMissingWidth = number("MissingWidth");
  FStemH = number("StemH");
  FStemV = number("StemV");
  FXHeight = static_cast<int16_t>(std::clamp(number("XHeight"), -32768.0, 32767.0));
  // A numeric weight counts only inside (0, 10000) and is truncated. The name "Italic" sets the
  // italic flag, and "Bold" gives 700.
  TkwPDFBase* weight = D->GetObject("FontWeight");
  if (auto* n = kwAsNumber(weight)) {
    double w = n->AsDouble();
    FFontWeight = w > 0 && w < 10000 ? static_cast<uint32_t>(w) : 0;
  } else if (auto* name = kwAsName(weight)) {
    if (name->Value() == "Italic") FFlags |= kItalic;
    if (name->Value() == "Bold") FFontWeight = 700;
  }
  // A missing, rejected or unrecognised weight defaults to 400.
  if (FFontWeight == 0) FFontWeight = 400;
  if (TkwPDFStream* cidSet = kwAsStream(D->GetObject("CIDSet"))) FCIDSetData = StreamData(cidSet);
  // FProgramFromSource records whether a program was found while reading this dictionary.
  ReadFontProgram(D);
  FProgramFromSource = HasFontProgram();
}

// Besides the "OTTO" tag, 12 bytes are needed to hold the table directory header that
// ExtractCFFTable reads.
bool TkwPDFCustomFontDescriptor::IsOpenTypeCFF(const TkwBytes& AData) {
  return AData.size() >= 12 && std::memcmp(AData.data(), "OTTO", 4) == 0;
}

// Checks the CFF header bytes: major version 1, header size at least 4, and offset size from 1 to
// 4.
bool TkwPDFCustomFontDescriptor::LooksLikeCFF(const TkwBytes& AData) {
  return AData.size() >= 4 && AData[0] == 1 && AData[2] >= 4 && AData[3] >= 1 && AData[3] <= 4;
}

// Accepts either a PFB segment marker or a text program starting with "%!".
bool TkwPDFCustomFontDescriptor::LooksLikeType1(const TkwBytes& AData) {
  if (AData.size() >= 2 && AData[0] == 0x80 && AData[1] == 0x01) return true;  // PFB segments
  return AData.size() >= 2 && AData[0] == '%' && AData[1] == '!';
}

// The table count sits at byte 4, and 16-byte records (tag, checksum, offset, length) start at
// byte 12. The result is empty when no "CFF " record exists or the directory is cut short.
TkwBytes TkwPDFCustomFontDescriptor::ExtractCFFTable(const TkwBytes& AOpenType) {
  if (AOpenType.size() < 12) return {};
  uint16_t tables = ReadU16(AOpenType, 4);
  for (size_t i = 0; i < tables; ++i) {
    size_t entry = 12 + i * 16;
    if (entry + 16 > AOpenType.size()) break;
    if (std::memcmp(AOpenType.data() + entry, "CFF ", 4) != 0) continue;
    // These are held as 64-bit values so the bounds check cannot overflow. For example, offset 100
    // and length 50 in a 120-byte file fail the check because 50 > 20, and nothing is returned.
    uint64_t offset = ReadU32(AOpenType, entry + 8), length = ReadU32(AOpenType, entry + 12);
    if (offset > AOpenType.size() || length > AOpenType.size() - offset) return {};
    return TkwBytes(AOpenType.begin() + static_cast<std::ptrdiff_t>(offset),
                    AOpenType.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  return {};
}

void TkwPDFCustomFontDescriptor::ReadType1Program(TkwPDFStream* AStream) {
  if (!AStream) return;
  TkwPDFDictionary* d = AStream->Dictionary();
  // A missing stream dictionary or a negative length gives 0.
  auto length = [d](const char* AKey) { return d ? std::max(0, d->GetInteger(AKey, 0)) : 0; };
  // The lengths as given; a PFB's segment headers and the program's own
  // markers correct them.
  FType1FontFileData =
      TkwType1FontFileData::Create(StreamData(AStream), length("Length1"), length("Length2"), length("Length3"));
}

// Each kind looks at the streams in its own order. A FontFile3 subtype the kind cannot take throws
// EkwPDFAbortException and ends reading of the descriptor.
void TkwPDFCustomFontDescriptor::ReadFontProgram(TkwPDFDictionary* D) {
  TkwPDFStream* file = kwAsStream(D->GetObject("FontFile"));
  TkwPDFStream* file2 = kwAsStream(D->GetObject("FontFile2"));
  TkwPDFStream* file3 = kwAsStream(D->GetObject("FontFile3"));
  std::string subtype3 = file3 && file3->Dictionary() ? file3->Dictionary()->GetName("Subtype") : std::string();
  auto readOpenType = [this](TkwPDFStream* S) {
    FOpenTypeFontFileData = StreamData(S);
    FCompactFontFileData = ExtractCFFTable(FOpenTypeFontFileData);
  };
  switch (FKind) {
    // The FontFile2 bytes decide the form. OpenType-with-CFF fills the OpenType and CFF buffers.
    // Anything else is kept raw, and is also parsed as Type 1 when it looks like one.
    case TkwPDFFontDescriptorKind::TrueType:
      if (file2) {
        TkwBytes data = StreamData(file2);
        if (IsOpenTypeCFF(data)) {
          FOpenTypeFontFileData = data;
          FCompactFontFileData = ExtractCFFTable(data);
        } else {
          if (LooksLikeType1(data)) ReadType1Program(file2);
          FFontFileData = std::move(data);
        }
      } else if (file3) {
        // Type1C bytes without a CFF header are tried as a Type 1 program instead.
        if (subtype3 == "OpenType") {
          readOpenType(file3);
        } else if (subtype3 != "Type1C") {
          throw EkwPDFAbortException();
        } else {
          TkwBytes data = StreamData(file3);
          if (LooksLikeCFF(data))
            FCompactFontFileData = std::move(data);
          else
            ReadType1Program(file3);
        }
      }
      break;
    // FontFile2 with Subtype Type1C is taken as bare CFF. Otherwise a CFF table is pulled out if
    // the directory names one, and the bytes are kept as OpenType or raw TrueType.
    case TkwPDFFontDescriptorKind::CIDType2:
      if (file2) {
        TkwBytes data = StreamData(file2);
        if (file2->Dictionary() && file2->Dictionary()->GetName("Subtype") == "Type1C") {
          FCompactFontFileData = std::move(data);
        } else {
          FCompactFontFileData = ExtractCFFTable(data);
          if (IsOpenTypeCFF(data))
            FOpenTypeFontFileData = std::move(data);
          else
            FFontFileData = std::move(data);
        }
      } else if (file3 && subtype3 == "OpenType") {
        readOpenType(file3);
      }
      break;
    // CFF bytes under an accepted subtype are kept only when the header looks like CFF; otherwise
    // no program is stored. Without FontFile3, FontFile is parsed as Type 1.
    case TkwPDFFontDescriptorKind::CIDType0:
      if (file3) {
        if (subtype3 == "OpenType") {
          readOpenType(file3);
        } else if (subtype3 != "CIDFontType0C" && subtype3 != "Type1C") {
          // A bare CFF CIDFont under another subtype name is not expected.
          throw EkwPDFAbortException();
        } else {
          TkwBytes data = StreamData(file3);
          if (LooksLikeCFF(data)) FCompactFontFileData = std::move(data);
        }
      } else if (file) {
        ReadType1Program(file);
      }
      break;
    // FontFile is preferred, then FontFile3, then FontFile2.
    case TkwPDFFontDescriptorKind::Type1:
      if (file) {
        ReadType1Program(file);
      } else if (file3) {
        if (subtype3 == "OpenType") {
          readOpenType(file3);
        } else {
          TkwBytes data = StreamData(file3);
          if (LooksLikeCFF(data)) FCompactFontFileData = std::move(data);
        }
      } else if (file2) {
        // A TrueType program under a Type 1 font: kept so that it can be drawn.
        FFontFileData = StreamData(file2);
      }
      break;
    // Other kinds read no program at all.
    default:
      break;
  }
}

// ---- standard descriptors ----

std::string TkwPDFStandardFontDescriptor::StandardName(const std::string& AFontName) {
  // The map is built once, on first call. Lookup is by exact name: "Arial,Bold" gives
  // "Helvetica-Bold", while an unknown name such as "Foo" comes back unchanged.
  static const std::map<std::string, std::string> kNames = [] {
    std::map<std::string, std::string> m;
    auto add = [&m](std::initializer_list<const char*> ANames, const char* AStandard) {
      for (const char* n : ANames) m[n] = AStandard;
    };
    add({"Arial", "ArialMT", "Helvetica-Compressed"}, "Helvetica");
    add({"Arial,Bold", "Arial-Bold", "Arial-BoldMT", "Helvetica,Bold"}, "Helvetica-Bold");
    add({"Arial,BoldItalic", "Arial-BoldItalic", "Arial-BoldItalicMT", "Helvetica,BoldItalic", "Helvetica-BoldItalic"},
        "Helvetica-BoldOblique");
    add({"Arial,Italic", "Arial-Italic", "Arial-ItalicMT", "Helvetica,Italic", "Helvetica-Italic"}, "Helvetica-Oblique");
    add({"CourierNew", "CourierNewPSMT"}, "Courier");
    add({"CourierNew,Bold", "CourierNew-Bold", "CourierNewPS-BoldMT"}, "Courier-Bold");
    add({"CourierNew,BoldItalic", "CourierNew-BoldItalic", "CourierNewPS-BoldItalicMT"}, "Courier-BoldOblique");
    add({"CourierNew,Italic", "CourierNew-Italic", "CourierNewPS-ItalicMT"}, "Courier-Oblique");
    add({"Symbol,Bold", "Symbol,BoldItalic", "Symbol,Italic"}, "Symbol");
    add({"TimesNewRoman", "TimesNewRomanPS", "TimesNewRomanPSMT"}, "Times-Roman");
    add({"TimesNewRoman,Bold", "TimesNewRoman-Bold", "TimesNewRomanPS-Bold", "TimesNewRomanPS-BoldMT",
         "TimesNewRomanPSMT,Bold"},
        "Times-Bold");
    add({"TimesNewRoman,BoldItalic", "TimesNewRoman-BoldItalic", "TimesNewRomanPS-BoldItalic",
         "TimesNewRomanPS-BoldItalicMT", "TimesNewRomanPSMT,BoldItalic"},
        "Times-BoldItalic");
    add({"TimesNewRoman,Italic", "TimesNewRoman-Italic", "TimesNewRomanPS-Italic", "TimesNewRomanPS-ItalicMT",
         "TimesNewRomanPSMT,Italic"},
        "Times-Italic");
    return m;
  }();
  auto it = kNames.find(AFontName);
  return it != kNames.end() ? it->second : AFontName;
}

// Builds a descriptor dictionary for a standard font, or returns nullptr when the name, after
// alias mapping, matches no row.
TkwPDFDictionaryRef TkwPDFStandardFontDescriptor::CreateDictionary(const std::string& ABaseFont) {
  struct TRow {
    const char* Name;
    const char* Family;
    int32_t Flags;
    float BBox[4];
    double ItalicAngle;
    int32_t Ascent, Descent, CapHeight, XHeight, StemV, StemH;
  };
  // Symbol and ZapfDingbats have Ascent 0. When their dictionary is read, Ascent() and Descent()
  // therefore come from the FontBBox.
  static const TRow kRows[] = {
      {"Times-Roman", "Times", 0x20022, {-168, -218, 1000, 898}, 0, 683, -217, 662, 450, 84, 28},
      {"Times-Bold", "Times", 0x60022, {-168, -218, 1000, 935}, 0, 683, -217, 676, 461, 139, 44},
      {"Times-Italic", "Times", 0x20062, {-169, -217, 1010, 883}, -15.5, 683, -217, 653, 441, 76, 32},
      {"Times-BoldItalic", "Times", 0x60062, {-200, -218, 996, 921}, -15, 683, -217, 669, 462, 121, 42},
      {"Helvetica", "Helvetica", 0x20020, {-166, -225, 1000, 931}, 0, 718, -207, 718, 523, 88, 76},
      {"Helvetica-Oblique", "Helvetica", 0x20060, {-170, -225, 1116, 931}, -12, 718, -207, 718, 523, 88, 76},
      {"Helvetica-Bold", "Helvetica", 0x60020, {-170, -228, 1003, 962}, 0, 718, -207, 718, 532, 140, 118},
      {"Helvetica-BoldOblique", "Helvetica", 0x60060, {-174, -228, 1114, 962}, -12, 718, -207, 718, 532, 140, 118},
      {"Courier", "Courier", 0x20023, {-23, -250, 715, 805}, 0, 629, -157, 562, 426, 51, 51},
      {"Courier-Oblique", "Courier", 0x20063, {-27, -250, 849, 805}, -12, 629, -157, 562, 426, 51, 51},
      {"Courier-Bold", "Courier", 0x60023, {-113, -250, 749, 801}, 0, 629, -157, 562, 439, 106, 84},
      {"Courier-BoldOblique", "Courier", 0x60063, {-57, -250, 869, 801}, -12, 629, -157, 562, 439, 106, 84},
      {"Symbol", "Symbol", 4, {-180, -293, 1090, 1010}, 0, 0, 0, 0, 0, 85, 92},
      {"ZapfDingbats", "ZapfDingbats", 4, {-1, -143, 981, 820}, 0, 0, 0, 0, 0, 90, 28},
  };
  // Resolving the alias first lets names such as "TimesNewRoman" find the Times-Roman row.
  std::string standard = StandardName(ABaseFont);
  for (const TRow& row : kRows) {
    if (standard != row.Name) continue;
    TkwPDFDictionaryRef d(new TkwPDFDictionary());
    d->AddName("Type", "FontDescriptor");
    // FontName keeps the name as given, not the standard name. For example, "ArialMT" gets the
    // Helvetica metrics but FontName "ArialMT".
    d->AddName("FontName", ABaseFont);
    d->AddString("FontFamily", row.Family);
    d->AddInteger("Flags", row.Flags);
    d->AddRectangle("FontBBox", TkwPDFRectangle(row.BBox[0], row.BBox[1], row.BBox[2], row.BBox[3]));
    d->AddDouble("ItalicAngle", row.ItalicAngle);
    d->AddInteger("Ascent", row.Ascent);
    d->AddInteger("Descent", row.Descent);
    d->AddInteger("CapHeight", row.CapHeight);
    d->AddInteger("XHeight", row.XHeight);
    d->AddInteger("StemV", row.StemV);
    d->AddInteger("StemH", row.StemH);
    return d;
  }
  return nullptr;
}

}  // namespace kw
