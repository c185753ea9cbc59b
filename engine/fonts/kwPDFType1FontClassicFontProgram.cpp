/*
 * Splits Type 1 font file data into its clear-text, encrypted and trailer parts, handles the eexec
 * cipher, and rebuilds font programs and font files from them. TkwType1FontFileData::Create or
 * Parse produces the three lengths over one byte buffer, and the slicing accessors assume those
 * lengths fit inside it. TkwPDFType1FontClassicFontProgram::Parse runs the clear text through a
 * PostScript interpreter, which is handed the decrypted binary part through OnEexec. It then
 * copies the font dictionary's entries into plain fields, decrypting Subrs and CharStrings. Those
 * fields feed ToPostScript, the glyph mapping, width lookup, and the PFB and PFM writers.
 */
#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwPDFObjects.h"
#include "engine/fonts/kwPDFType1ProgramInterpreter.h"

namespace kw {

namespace {

// NUL, tab, line feed, form feed, carriage return and space are PostScript white space.
bool IsWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }
// Returns the digit's value 0 to 15 in either letter case, or -1 for any other byte, so callers
// can test for non-hex with a sign check.
int HexValue(uint8_t c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// AFrom is clamped to the data size, so a start past the end finds nothing instead of reading out
// of range. Returns npos when absent.
size_t Find(const TkwBytes& AData, const std::string& AText, size_t AFrom = 0) {
  auto it = std::search(AData.begin() + std::min(AFrom, AData.size()), AData.end(), AText.begin(), AText.end());
  return it == AData.end() ? std::string::npos : size_t(it - AData.begin());
}

// find_end yields the last occurrence; this is used for the trailing "cleartomark", which can also
// appear earlier in the program.
size_t FindLast(const TkwBytes& AData, const std::string& AText) {
  auto it = std::find_end(AData.begin(), AData.end(), AText.begin(), AText.end());
  return it == AData.end() ? std::string::npos : size_t(it - AData.begin());
}

// Whole numbers below 1e15 in magnitude print without a decimal point, so 2.0 gives "2". Other
// values use nine significant digits, so 0.001 stays "0.001".
std::string FormatNumber(double AValue) {
  char text[40];
  if (AValue == std::floor(AValue) && std::fabs(AValue) < 1e15)
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(AValue));
  else
    std::snprintf(text, sizeof text, "%.9g", AValue);
  return text;
}

// Only parentheses and backslashes need escaping inside a PostScript literal string, so "a(b"
// becomes "(a\(b)".
std::string EscapeString(const std::string& AText) {
  std::string out = "(";
  for (char c : AText) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + ")";
}

// Rebuilds PostScript source for one value, used for the FontInfo entries that ToPostScript writes
// back out.
std::string Serialise(const TkwPSValue& AValue, int ADepth = 0) {
  switch (AValue.Type) {
    case TkwPSType::Integer: case TkwPSType::Real: return FormatNumber(AValue.Number);
    case TkwPSType::Boolean: return AValue.Number != 0 ? "true" : "false";
    // An executable name is written bare; a literal name gets the leading slash.
    case TkwPSType::Name: return (AValue.Executable ? "" : "/") + AValue.Text;
    case TkwPSType::String: return EscapeString(AValue.Text);
    case TkwPSType::Array: {
      // Arrays nested more than eight levels deep are cut to an empty "[]", which bounds the
      // recursion on self-referencing arrays.
      if (ADepth > 8) return "[]";
      // Executable arrays (procedures) keep their braces so they read back as procedures.
      std::string out = AValue.Executable ? "{" : "[";
      for (size_t i = 0; i < AValue.Array->size(); ++i) {
        if (i) out += " ";
        out += Serialise((*AValue.Array)[i], ADepth + 1);
      }
      return out + (AValue.Executable ? "}" : "]");
    }
    // Dictionaries, operators and other kinds have no text form here and become null.
    default: return "null";
  }
}

// Returns ADefault when the key is missing or holds a non-number, so a malformed entry never
// throws.
double Number(const TkwPSDictionary& ADict, const char* AKey, double ADefault) {
  const auto* v = ADict.Find(AKey);
  return v && v->IsNumber() ? v->Number : ADefault;
}

// Accepts both strings and names, since font dictionaries store entries such as FontName in either
// form. Anything else yields an empty string.
std::string Text(const TkwPSDictionary& ADict, const char* AKey) {
  const auto* v = ADict.Find(AKey);
  return v && (v->Type == TkwPSType::String || v->Type == TkwPSType::Name) ? v->Text : std::string();
}

// Where the encrypted part begins in the bytes after "eexec": line breaks
// and blanks before it belong to the clear text. A binary part may itself
// begin with such a byte, so each candidate start is tried and the first
// whose decrypted text is readable wins.
size_t CipherStart(const TkwBytes& ACipher) {
  // At most four leading blanks are counted.
  size_t blanks = 0;
  while (blanks < ACipher.size() && blanks < 4 &&
         (ACipher[blanks] == '\r' || ACipher[blanks] == '\n' || ACipher[blanks] == ' ' || ACipher[blanks] == '\t'))
    ++blanks;
  // When hex digits follow the blanks, the blanks are clear text and the cipher starts right after
  // them.
  if (TkwPDFType1FontEexecCipher::IsASCIICipher(ACipher.data() + blanks, ACipher.size() - blanks)) return blanks;
  // For binary data, each start from 0 up to the blank count is trial-decrypted on at most 24
  // bytes. For example, with "\r\n" before the cipher, starts 0, 1 and 2 are tried in that order.
  for (size_t start = 0; start <= blanks; ++start) {
    size_t n = std::min<size_t>(ACipher.size() - start, 24);
    // Fewer than eight bytes are too few to judge, so the blank count is used instead.
    if (n < 8) break;
    TkwBytes plain = TkwPDFType1FontEexecCipher::Decrypt(ACipher.data() + start, n);
    // Decrypted text of a real start is printable ASCII or tab, line feed or carriage return; a
    // wrong start turns into arbitrary bytes.
    if (std::all_of(plain.begin(), plain.end(), [](uint8_t c) { return (c >= 32 && c < 127) || c == 9 || c == 10 || c == 13; }))
      return start;
  }
  return blanks;
}

// Writes the low 16 bits little-endian. Negative values wrap to two's complement, so -500 gives
// the bytes 0C FE.
void PutLE16(TkwBytes& AOut, int64_t AValue) {
  AOut.push_back(uint8_t(AValue & 0xFF));
  AOut.push_back(uint8_t((AValue >> 8) & 0xFF));
}
void PutLE32(TkwBytes& AOut, int64_t AValue) {
  PutLE16(AOut, AValue & 0xFFFF);
  PutLE16(AOut, (AValue >> 16) & 0xFFFF);
}
// Overwrites four bytes already in AOut to back-patch an offset or size; AOffset + 4 must not
// exceed AOut's size.
void SetLE32(TkwBytes& AOut, size_t AOffset, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut[AOffset + i] = uint8_t(AValue >> (8 * i));
}

}  // namespace

// ---- file data ----

TkwType1FontFileData TkwType1FontFileData::Create(const TkwBytes& AData, int64_t APlainTextLength,
                                                        int64_t ACipherTextLength, int64_t ANullSegmentLength) {
  // Negative length hints are treated as zero.
  TkwType1FontFileData out;
  int64_t plain = std::max<int64_t>(APlainTextLength, 0), cipher = std::max<int64_t>(ACipherTextLength, 0),
          trailer = std::max<int64_t>(ANullSegmentLength, 0);
  // PFB data carry their own segment lengths, which replace the caller's hints.
  if (IsPfbData(AData)) {
    // Segments: clear text, binary part, trailer; consecutive segments of
    // the same kind are joined.
    int64_t lengths[3] = {0, 0, 0};
    TkwBytes data;
    size_t p = 0;
    int phase = 0;
    int lastType = 1;
    // Each segment header is the byte 128, a type byte and a 32-bit little-endian length. Type 3
    // ends the file.
    while (p + 6 <= AData.size() && AData[p] == 128 && phase < 3) {
      int type = AData[p + 1];
      if (type == 3) break;
      size_t length = size_t(AData[p + 2]) | (size_t(AData[p + 3]) << 8) | (size_t(AData[p + 4]) << 16) |
                      (size_t(AData[p + 5]) << 24);
      p += 6;
      // A length that runs past the data is cut to what remains.
      length = std::min(length, AData.size() - p);
      // The phase moves on whenever the segment type changes. Types 1,1,2,1 fill lengths[0] with
      // the first two, lengths[1] with the third and lengths[2] with the fourth. A fourth change
      // of kind (phase 3) stops reading.
      if (type != lastType) ++phase;
      if (phase == 0 && type == 2) phase = 1;
      lastType = type;
      if (phase > 2) break;
      lengths[phase] += int64_t(length);
      // Segment headers are dropped, so FData holds only the joined contents.
      data.insert(data.end(), AData.begin() + p, AData.begin() + p + length);
      p += length;
    }
    out.FData = std::move(data);
    plain = lengths[0];
    cipher = lengths[1];
    trailer = lengths[2];
  } else {
    out.FData = AData;
  }
  int64_t size = int64_t(out.FData.size());
  // Each length is clamped to what remains after the previous parts, which keeps PlainText,
  // CipherText and NullSegment inside FData.
  plain = std::min(plain, size);
  cipher = std::min(cipher, size - plain);
  trailer = std::min(trailer, size - plain - cipher);
  // The clear text ends right after the first "eexec".
  size_t eexec = Find(out.FData, "eexec");
  if (eexec != std::string::npos) {
    // The 5 is the length of "eexec". If the hinted clear text was 100 bytes but "eexec" starts at
    // 90, the clear text becomes 95 bytes and the cipher gains 5.
    int64_t end = int64_t(eexec + 5);
    cipher = std::max<int64_t>(0, plain + cipher - end);
    plain = end;
    cipher = std::min(cipher, size - plain);
  }
  // Without a trailer length, the trailer is found as the last "cleartomark" past the clear text.
  // Zeros and white space directly before it are included.
  if (trailer == 0) {
    size_t mark = FindLast(out.FData, "cleartomark");
    if (mark != std::string::npos && int64_t(mark) > plain) {
      size_t start = mark;
      while (start > size_t(plain) && (out.FData[start - 1] == '0' || IsWhite(out.FData[start - 1]))) --start;
      int64_t length = size - int64_t(start);
      trailer = length;
      // The cipher is reset to end where the trailer starts, replacing any earlier cipher length.
      cipher = std::max<int64_t>(0, int64_t(start) - plain);
    }
  }
  out.FPlainTextLength = plain;
  out.FCipherTextLength = cipher;
  out.FNullSegmentLength = trailer;
  // Empty data mark the result as null; the classic program parser returns no program for it.
  out.FIsNull = out.FData.empty();
  return out;
}

TkwType1FontFileData TkwType1FontFileData::Parse(const TkwPDFDictionary& AStreamDictionary,
                                                       const TkwBytes& ADecodedData) {
  // Each length key must hold a number; a missing or non-numeric entry aborts the parse with
  // EkwPDFAbortException.
  auto length = [&](const char* AKey) {
    auto* n = kwAsNumber(AStreamDictionary.GetObject(AKey));
    if (!n) throw EkwPDFAbortException();
    return int64_t(n->AsDouble());
  };
  int64_t l1 = length("Length1"), l2 = length("Length2"), l3 = length("Length3");
  // Negative lengths, or lengths summing to more than the decoded bytes, abort too. A sum below
  // the size is accepted, and Create then refines the split.
  if (l1 < 0 || l2 < 0 || l3 < 0 || int64_t(ADecodedData.size()) < l1 + l2 + l3) throw EkwPDFAbortException();
  return Create(ADecodedData, l1, l2, l3);
}

TkwBytes TkwType1FontFileData::PlainText() const {
  // Relies on the lengths set by Create or WithPlainText lying within FData.
  return TkwBytes(FData.begin(), FData.begin() + FPlainTextLength);
}
TkwBytes TkwType1FontFileData::CipherText() const {
  return TkwBytes(FData.begin() + FPlainTextLength, FData.begin() + FPlainTextLength + FCipherTextLength);
}
TkwBytes TkwType1FontFileData::NullSegment() const {
  int64_t start = FPlainTextLength + FCipherTextLength;
  return TkwBytes(FData.begin() + start, FData.begin() + start + FNullSegmentLength);
}

// Builds new file data with replaced clear text, keeping the old encrypted part and trailer.
TkwType1FontFileData TkwType1FontFileData::WithPlainText(const std::string& APlainText) const {
  TkwType1FontFileData out;
  out.FData.assign(APlainText.begin(), APlainText.end());
  TkwBytes cipher = CipherText(), trailer = NullSegment();
  // The cipher text read after "eexec" may start with the line break.
  size_t skip = CipherStart(cipher);
  out.FData.insert(out.FData.end(), cipher.begin() + skip, cipher.end());
  out.FData.insert(out.FData.end(), trailer.begin(), trailer.end());
  out.FPlainTextLength = int64_t(APlainText.size());
  out.FCipherTextLength = int64_t(cipher.size() - skip);
  out.FNullSegmentLength = int64_t(trailer.size());
  out.FIsNull = false;
  return out;
}

// ---- cipher ----

bool TkwPDFType1FontEexecCipher::IsASCIICipher(const uint8_t* AData, size_t ASize) {
  // Decides from the first four bytes only: each must be white space or a hex digit. Fewer than
  // four bytes count as binary.
  if (ASize < 4) return false;
  for (size_t i = 0; i < 4; ++i)
    if (!IsWhite(AData[i]) && HexValue(AData[i]) < 0) return false;
  return true;
}

TkwBytes TkwPDFType1FontEexecCipher::Decrypt(const uint8_t* AData, size_t ASize, uint16_t AKey, size_t ASkip) {
  // ASkip leading decrypted bytes are discarded, so the input must hold at least that many.
  if (ASize < ASkip) throw EkwPDFException("Encrypted data too short");
  TkwBytes out;
  out.reserve(ASize - ASkip);
  uint16_t r = AKey;
  for (size_t i = 0; i < ASize; ++i) {
    uint8_t c = AData[i];
    // Each plain byte is the cipher byte XOR the high byte of the running key. The key is then
    // advanced from the cipher byte, not the plain byte, so decryption must walk the bytes in
    // order from the start.
    uint8_t p = uint8_t(c ^ (r >> 8));
    r = uint16_t((c + r) * 52845u + 22719u);
    if (i >= ASkip) out.push_back(p);
  }
  return out;
}

TkwBytes TkwPDFType1FontEexecCipher::DecryptHex(const uint8_t* AData, size_t ASize) {
  TkwBytes binary;
  binary.reserve(ASize / 2);
  int high = -1;
  for (size_t i = 0; i < ASize; ++i) {
    int v = HexValue(AData[i]);
    // White space between hex digits is ignored.
    if (v < 0) {
      if (IsWhite(AData[i])) continue;
      break;  // the hexadecimal part ends at the first other byte
    }
    // Two digits make one byte, high nibble first. A lone final digit is dropped.
    if (high < 0)
      high = v;
    else {
      binary.push_back(uint8_t(high * 16 + v));
      high = -1;
    }
  }
  // The binary is decrypted with Decrypt's default key and skip count.
  return Decrypt(binary.data(), binary.size());
}

TkwBytes TkwPDFType1FontEexecCipher::Encrypt(const TkwBytes& APlain, uint16_t AKey) {
  TkwBytes out;
  out.reserve(APlain.size() + 4);
  uint16_t r = AKey;
  // Mirrors Decrypt: the key advances from the produced cipher byte, so decrypting the output with
  // the same key restores the input.
  auto put = [&](uint8_t p) {
    uint8_t c = uint8_t(p ^ (r >> 8));
    r = uint16_t((c + r) * 52845u + 22719u);
    out.push_back(c);
  };
  // Four zero bytes are encrypted first, so a reader skipping four leading bytes gets APlain back.
  for (int i = 0; i < 4; ++i) put(0);
  for (uint8_t p : APlain) put(p);
  return out;
}

// ---- classic program ----

TkwPDFRef<TkwPDFType1FontClassicFontProgram> TkwPDFType1FontClassicFontProgram::Parse(
    const std::string& ABaseFont, const TkwType1FontFileData& AFontFileData) {
  if (AFontFileData.IsNull()) return nullptr;
  TkwPDFType1ProgramInterpreter ps;
  // The interpreter gets the decrypted binary part through OnEexec. Both hex and binary cipher
  // text are handled, after the leading blanks are skipped.
  ps.OnEexec = [&]() -> TkwBytes {
    TkwBytes cipher = AFontFileData.CipherText();
    size_t start = CipherStart(cipher);
    const uint8_t* p = cipher.data() + start;
    size_t n = cipher.size() - start;
    if (TkwPDFType1FontEexecCipher::IsASCIICipher(p, n)) return TkwPDFType1FontEexecCipher::DecryptHex(p, n);
    return TkwPDFType1FontEexecCipher::Decrypt(p, n);
  };
  try {
    TkwBytes program = AFontFileData.PlainText();
    // Some programs are stored decrypted: then the whole data are run as text.
    if (AFontFileData.FCipherTextLength == 0) program = AFontFileData.FData;
    // Execution errors are swallowed, so fonts with broken tails still yield whatever definitions
    // ran first.
    ps.Execute(program);
  } catch (const EkwPDFException&) {
    // What was defined before the failure is used when it holds a font.
  }
  std::shared_ptr<TkwPSDictionary> font;
  auto directory = ps.FontDirectory();
  // The dictionary registered under the PDF BaseFont name is preferred.
  if (const auto* v = directory->Find(ABaseFont); v && v->Type == TkwPSType::Dictionary) font = v->Dictionary;
  // Otherwise the directory's last dictionary entry in its Entries order is taken.
  if (!font)
    for (auto it = directory->Entries.rbegin(); it != directory->Entries.rend(); ++it)
      if (it->second.Type == TkwPSType::Dictionary) {
        font = it->second.Dictionary;
        break;
      }
  // As a last resort, the operand stack is searched from the top for a dictionary holding
  // CharStrings.
  if (!font) {
    // A program whose definefont failed may still have left its dictionary.
    for (auto it = ps.Stack().rbegin(); it != ps.Stack().rend(); ++it)
      if (it->Type == TkwPSType::Dictionary && it->Dictionary->Find("CharStrings")) {
        font = it->Dictionary;
        break;
      }
  }
  if (!font) return nullptr;
  const auto* charStrings = font->Find("CharStrings");
  // Without a CharStrings dictionary there are no glyphs, so no program is returned.
  if (!charStrings || charStrings->Type != TkwPSType::Dictionary) return nullptr;

  auto out = kwMake<TkwPDFType1FontClassicFontProgram>();
  out->FFontName = Text(*font, "FontName");
  if (const auto* v = font->Find("UniqueID"); v && v->IsNumber()) out->FUniqueID = int64_t(v->Number);
  if (const auto* v = font->Find("StrokeWidth"); v && v->IsNumber()) out->FStrokeWidth = v->Number;
  if (const auto* v = font->Find("WMode"); v && v->IsNumber()) out->FWMode = int(v->Number);
  // FontMatrix is taken only if all of its first six entries are numbers; otherwise the default
  // matrix stays.
  if (const auto* v = font->Find("FontMatrix"); v && v->Type == TkwPSType::Array && v->Array->size() >= 6) {
    bool numbers = true;
    for (size_t i = 0; i < 6; ++i) numbers &= (*v->Array)[i].IsNumber();
    if (numbers)
      for (size_t i = 0; i < 6; ++i) out->FFontMatrix[i] = (*v->Array)[i].Number;
  }
  // In FontBBox, non-numeric entries become 0, which lets Validate replace such a box as empty.
  if (const auto* v = font->Find("FontBBox"); v && v->Type == TkwPSType::Array && v->Array->size() >= 4)
    for (size_t i = 0; i < 4; ++i) out->FFontBBox[i] = (*v->Array)[i].IsNumber() ? (*v->Array)[i].Number : 0;
  if (const auto* v = font->Find("Metrics"); v && v->Type == TkwPSType::Dictionary)
    for (const auto& [k, m] : v->Dictionary->Entries)
      if (m.IsNumber()) out->FMetrics.emplace_back(k, m.Number);
  const auto* type = font->Find("FontType");
  // A missing or non-integer FontType becomes 255.
  out->FFontType = type && type->Type == TkwPSType::Integer ? int(type->Number) : 255;
  out->FPaintType = int(Number(*font, "PaintType", 0));
  // Codes missing from the font's Encoding array, or holding empty names, stay ".notdef".
  out->FEncoding.fill(".notdef");
  if (const auto* v = font->Find("Encoding"); v && v->Type == TkwPSType::Array)
    for (size_t i = 0; i < 256 && i < v->Array->size(); ++i) {
      const auto& e = (*v->Array)[i];
      if (e.Type == TkwPSType::Name && !e.Text.empty()) out->FEncoding[i] = e.Text;
    }
  if (const auto* v = font->Find("FontInfo"); v && v->Type == TkwPSType::Dictionary) {
    out->FHasFontInfo = true;
    auto& info = out->FFontInfo;
    const auto& d = *v->Dictionary;
    info.FVersion = Text(d, "version");
    info.FNotice = Text(d, "Notice");
    info.FFullName = Text(d, "FullName");
    info.FFamilyName = Text(d, "FamilyName");
    info.FWeight = Text(d, "Weight");
    info.FItalicAngle = Number(d, "ItalicAngle", 0);
    const auto* fixed = d.Find("isFixedPitch");
    info.FIsFixedPitch = fixed && fixed->Type == TkwPSType::Boolean && fixed->Number != 0;
    info.FUnderlinePosition = Number(d, "UnderlinePosition", 0);
    info.FUnderlineThickness = Number(d, "UnderlineThickness", 0);
    // FontInfo keeps every entry except dictionaries, operators and files, serialised to text for
    // ToPostScript to write back.
    for (const auto& [k, e] : d.Entries)
      if (e.Type != TkwPSType::Dictionary && e.Type != TkwPSType::Operator && e.Type != TkwPSType::File)
        info.FEntries.emplace_back(k, Serialise(e));
  }
  if (const auto* v = font->Find("Private"); v && v->Type == TkwPSType::Dictionary) {
    auto& priv = out->FPrivateData;
    // lenIV defaults to 4 bytes skipped before each charstring. A negative lenIV means Subrs and
    // CharStrings are stored unencrypted.
    priv.FLenIV = int(Number(*v->Dictionary, "lenIV", 4));
    const auto* force = v->Dictionary->Find("ForceBold");
    priv.FForceBold = force && force->Type == TkwPSType::Boolean && force->Number != 0;
    if (const auto* subrs = v->Dictionary->Find("Subrs"); subrs && subrs->Type == TkwPSType::Array)
      for (const auto& s : *subrs->Array) {
        TkwBytes raw(s.Text.begin(), s.Text.end());
        // A subroutine shorter than lenIV is kept undecrypted rather than dropped, so subroutine
        // numbers keep their positions.
        if (priv.FLenIV >= 0 && raw.size() >= size_t(priv.FLenIV))
          raw = TkwPDFType1FontEexecCipher::Decrypt(raw.data(), raw.size(), 4330, size_t(priv.FLenIV));
        priv.FSubrs.push_back(std::move(raw));
      }
  }
  int lenIV = out->FPrivateData.FLenIV;
  for (const auto& [name, s] : charStrings->Dictionary->Entries) {
    if (s.Type != TkwPSType::String) continue;
    TkwBytes raw(s.Text.begin(), s.Text.end());
    if (lenIV >= 0) {
      // A charstring shorter than lenIV cannot be decrypted and is skipped, unlike subroutines.
      if (raw.size() < size_t(lenIV)) continue;
      raw = TkwPDFType1FontEexecCipher::Decrypt(raw.data(), raw.size(), 4330, size_t(lenIV));
    }
    out->FCharStrings.emplace_back(name, std::move(raw));
  }
  return out;
}

void TkwPDFType1FontClassicFontProgram::Validate(const std::array<double, 4>& ADescriptorBox,
                                                 const std::string& AUniqueName) {
  // A box of zero width or height, such as an absent FontBBox, is replaced by the descriptor's
  // box.
  bool empty = FFontBBox[2] - FFontBBox[0] == 0 || FFontBBox[3] - FFontBBox[1] == 0;
  if (empty) FFontBBox = ADescriptorBox;
  // A non-empty unique name replaces the font's own name.
  if (!AUniqueName.empty()) FFontName = AUniqueName;
}

// Writes only the clear-text part of a font program, ending with "currentfile eexec". The
// encrypted part must follow it from the file data.
std::string TkwPDFType1FontClassicFontProgram::ToPostScript() const {
  std::string out;
  auto line = [&](const std::string& AText) { out += AText + "\n"; };
  // "001.001" is written when FontInfo gives no version.
  std::string version = FHasFontInfo && !FFontInfo.FVersion.empty() ? FFontInfo.FVersion : "001.001";
  line("%!FontType1-1.0: " + FFontName + " " + version);
  line("11 dict begin");
  if (FHasFontInfo) {
    std::string info = "<<";
    for (const auto& [k, v] : FFontInfo.FEntries) info += " /" + k + " " + v;
    line("/FontInfo " + info + " >> readonly def");
  }
  line("/FontName /" + FFontName + " def");
  // The array is filled with ".notdef" first, so only codes with real names need their own put
  // lines.
  line("/Encoding 256 array 0 1 255 {1 index exch /.notdef put} for");
  for (int c = 0; c < 256; ++c)
    if (!FEncoding[c].empty() && FEncoding[c] != ".notdef") line("dup " + std::to_string(c) + " /" + FEncoding[c] + " put");
  line("readonly def");
  line("/PaintType " + std::to_string(FPaintType) + " def");
  line("/FontType " + std::to_string(FFontType) + " def");
  std::string matrix;
  for (double v : FFontMatrix) matrix += (matrix.empty() ? "" : " ") + FormatNumber(v);
  line("/FontMatrix [" + matrix + "] readonly def");
  std::string box;
  for (double v : FFontBBox) box += (box.empty() ? "" : " ") + FormatNumber(v);
  // FontBBox is written in braces, as an executable array.
  line("/FontBBox {" + box + "} readonly def");
  // UniqueID, WMode, Metrics and StrokeWidth are written only when the source font defined them.
  if (FUniqueID) line("/UniqueID " + std::to_string(*FUniqueID) + " def");
  if (FWMode) line("/WMode " + std::to_string(*FWMode) + " def");
  if (!FMetrics.empty()) {
    line("/Metrics " + std::to_string(FMetrics.size()) + " dict dup begin");
    for (const auto& [name, width] : FMetrics) line("/" + name + " " + FormatNumber(width) + " def");
    line("end def");
  }
  if (FStrokeWidth) {
    char text[40];
    std::snprintf(text, sizeof text, "%f", *FStrokeWidth);
    line(std::string("/StrokeWidth ") + text + " def");
  }
  line("currentdict end");
  line("currentfile eexec");
  return out;
}

std::vector<std::string> TkwPDFType1FontClassicFontProgram::GlyphOrder() const {
  // Font loaders number the glyphs in CharStrings order with .notdef moved
  // to index 0 by exchanging it with the glyph found there.
  std::vector<std::string> order;
  for (const auto& [name, data] : FCharStrings) order.push_back(name);
  auto it = std::find(order.begin(), order.end(), ".notdef");
  // Exchanging rather than moving keeps every other glyph's position. [A, .notdef, B] becomes
  // [.notdef, A, B].
  if (it != order.end() && it != order.begin()) std::iter_swap(order.begin(), it);
  return order;
}

TkwGlyphIndexArray TkwPDFType1FontClassicFontProgram::GetSimpleMapping(
    const TkwGlyphNameArray& AEncoding, bool AUseEmbeddedEncoding, const std::map<uint8_t, std::string>& ADifferences) const {
  std::map<std::string, uint16_t> index;
  auto order = GlyphOrder();
  // emplace keeps the first index for a repeated name. Glyphs past 65535 get no index and map to
  // 0.
  for (size_t i = 0; i < order.size() && i <= 0xFFFF; ++i) index.emplace(order[i], uint16_t(i));
  auto glyph = [&](const std::string& AName) -> uint16_t {
    // Empty names, ".notdef" and unknown names all map to glyph 0.
    if (AName.empty() || AName == ".notdef") return 0;
    auto it = index.find(AName);
    return it == index.end() ? 0 : it->second;
  };
  TkwGlyphIndexArray out{};
  for (int c = 0; c < 256; ++c) out[c] = glyph(AUseEmbeddedEncoding ? FEncoding[c] : AEncoding[c]);
  // Differences apply only over the embedded encoding. Otherwise AEncoding is taken as already
  // holding them.
  if (AUseEmbeddedEncoding)
    for (const auto& [code, name] : ADifferences) out[code] = glyph(name);
  return out;
}

// Runs the glyph's charstring just far enough to reach its hsbw or sbw operator and returns that
// advance width. Returns nullopt for an unknown glyph or a malformed program.
std::optional<double> TkwPDFType1FontClassicFontProgram::GetGlyphWidth(const std::string& AName) const {
  auto it = std::find_if(FCharStrings.begin(), FCharStrings.end(), [&](const auto& e) { return e.first == AName; });
  if (it == FCharStrings.end()) return std::nullopt;
  std::vector<double> stack;
  size_t steps = 0;
  std::optional<double> width;
  std::function<bool(const TkwBytes&, int)> run = [&](const TkwBytes& ACode, int ADepth) -> bool {
    // Depth, step and stack limits keep looping or deeply nested subroutines from running forever.
    if (ADepth > 10) return false;
    for (size_t p = 0; p < ACode.size();) {
      if (++steps > 100000) return false;
      uint8_t b = ACode[p++];
      if (b >= 32) {
        double v;
        // Bytes 32 to 246 encode b - 139, so 139 is 0. 247 to 250 and 251 to 254 take one more
        // byte for ±(108 to 1131), so 247 0 is 108 and 251 0 is -108. 255 takes a 32-bit signed
        // value.
        if (b <= 246)
          v = b - 139;
        else if (b <= 254) {
          if (p >= ACode.size()) return false;
          v = b <= 250 ? (b - 247) * 256 + ACode[p] + 108 : -(b - 251) * 256 - ACode[p] - 108;
          ++p;
        } else {
          if (p + 4 > ACode.size()) return false;
          v = int32_t((uint32_t(ACode[p]) << 24) | (uint32_t(ACode[p + 1]) << 16) | (uint32_t(ACode[p + 2]) << 8) | ACode[p + 3]);
          p += 4;
        }
        if (stack.size() >= 24) return false;
        stack.push_back(v);
        continue;
      }
      if (b == 13 && stack.size() >= 2) {  // hsbw
        // hsbw takes sidebearing then width, so the width is the second operand. sbw below takes
        // it from the third.
        width = stack[1];
        return true;
      }
      if (b == 12) {
        if (p >= ACode.size()) return false;
        uint8_t e = ACode[p++];
        if (e == 7 && stack.size() >= 4) {  // sbw
          width = stack[2];
          return true;
        }
        if (e == 12 && stack.size() >= 2) {  // div
          double d = stack.back();
          stack.pop_back();
          // div by zero gives 0 rather than infinity.
          stack.back() = d == 0 ? 0 : stack.back() / d;
          continue;
        }
        // Any other escaped operator clears the stack, since its operands are not needed for the
        // width.
        stack.clear();
        continue;
      }
      if (b == 10) {  // callsubr
        if (stack.empty()) return false;
        int64_t i = int64_t(stack.back());
        stack.pop_back();
        if (i < 0 || size_t(i) >= FPrivateData.FSubrs.size()) return false;
        if (!run(FPrivateData.FSubrs[size_t(i)], ADepth + 1)) return false;
        // A width found inside a subroutine ends the whole run.
        if (width) return true;
        continue;
      }
      // Bytes 11 and 14 end the current program; the caller keeps going after a return from a
      // subroutine.
      if (b == 11) return true;
      if (b == 14) return true;
      // Other operators do not affect the width and only clear the operand stack.
      stack.clear();
    }
    return true;
  };
  if (!run(it->second, 0)) return std::nullopt;
  return width;
}

// ---- PFB and PFM ----

TkwBytes kwCreatePfbFile(const TkwType1FontFileData& AFontFile) {
  TkwBytes out;
  // Each PFB segment gets the byte 128, its type and a 32-bit little-endian length.
  auto segment = [&](int AType, const TkwBytes& AData) {
    out.push_back(128);
    out.push_back(uint8_t(AType));
    PutLE32(out, int64_t(AData.size()));
    out.insert(out.end(), AData.begin(), AData.end());
  };
  TkwBytes cipher = AFontFile.CipherText();
  size_t start = CipherStart(cipher);
  // A hex cipher is decoded and re-encrypted as binary, with four zero bytes in front; a binary
  // cipher just loses its leading blanks.
  if (TkwPDFType1FontEexecCipher::IsASCIICipher(cipher.data() + start, cipher.size() - start))
    cipher = TkwPDFType1FontEexecCipher::Encrypt(TkwPDFType1FontEexecCipher::DecryptHex(cipher.data() + start, cipher.size() - start));
  else
    cipher.erase(cipher.begin(), cipher.begin() + start);
  TkwBytes trailer = AFontFile.NullSegment();
  // Without a trailer, 512 zeros and "cleartomark" are written so the file still ends its
  // encrypted part.
  if (trailer.empty()) {
    std::string text = "\n" + std::string(512, '0') + "\ncleartomark\n";
    trailer.assign(text.begin(), text.end());
  }
  segment(1, AFontFile.PlainText());
  segment(2, cipher);
  segment(1, trailer);
  // The byte 128 followed by type 3 ends the PFB file.
  out.push_back(128);
  out.push_back(3);
  return out;
}

TkwBytes kwCreatePfmFile(const TkwType1FontFilesParameters& AParameters) {
  const auto& p = AParameters;
  bool d = p.HasDescriptor;
  TkwBytes out;
  PutLE16(out, 256);
  // The total size field is written as 0 here and patched at offset 2 once the layout is complete.
  PutLE32(out, 0);  // size, set at the end
  out.insert(out.end(), 60, 0);
  PutLE16(out, 129);
  PutLE16(out, 10);
  PutLE16(out, 300);
  PutLE16(out, 300);
  double height = std::fabs(p.FontBBox[3] - p.FontBBox[1]);
  // Without a descriptor these font metrics are written as 0. With bbox [-200 -250 1000 900] the
  // fields are 900 and 1150 - 1000 = 150.
  PutLE16(out, d ? std::lround(p.FontBBox[3]) : 0);
  PutLE16(out, d ? std::lround(std::max(0.0, height - 1000)) : 0);
  PutLE16(out, 196);
  out.insert(out.end(), 3, 0);  // italic, underline, strike-out
  PutLE16(out, d ? p.Weight : 400);
  out.push_back(0);
  PutLE16(out, 0);
  PutLE16(out, 1000);
  // With flags 3, bit 2 gives 16 and bit 1 adds 1, for 17. Without a descriptor the value stays
  // 48.
  uint8_t pitch = 48;
  if (d) {
    if (p.Flags & 2) pitch = 16;
    else if (p.Flags & 8) pitch = 64;
    if (p.Flags & 1) pitch |= 1;
  }
  out.push_back(pitch);
  PutLE16(out, d ? std::lround(p.AvgWidth) : 0);
  PutLE16(out, d ? std::lround(p.MaxWidth) : 0);
  out.push_back(32);
  out.push_back(32);
  out.push_back(0);
  out.push_back(0);
  PutLE16(out, 0);
  PutLE32(out, 199);
  PutLE32(out, 210);
  PutLE32(out, 0);
  PutLE32(out, 0);
  PutLE16(out, 30);
  PutLE32(out, 147);
  // These positions are reserved with zeros and back-patched once the trailing strings are placed.
  size_t extentAt = out.size();
  PutLE32(out, 0);
  PutLE32(out, 0);
  PutLE32(out, 0);
  PutLE32(out, 0);
  size_t driverAt = out.size();
  PutLE32(out, 0);
  PutLE32(out, 0);
  // Each of the 26 values is written as 16 bits; the descent is written as its absolute value.
  const int64_t extended[26] = {52, 240, 0, 1000, 3, 1000, 1000,
                                d ? std::lround(p.CapHeight) : 0, d ? std::lround(p.XHeight) : 0,
                                d ? std::lround(p.Ascent) : 0, d ? std::lround(std::fabs(p.Descent)) : 0,
                                0, -500, 250, 500, 500, 0, 0, 0, 0, 0, 0, 405, 50, 0, 0};
  for (int64_t v : extended) PutLE16(out, v);
  // Strings are NUL-terminated.
  auto text = [&](const std::string& AText) {
    out.insert(out.end(), AText.begin(), AText.end());
    out.push_back(0);
  };
  text("PostScript");
  text(p.UniqueName);
  // The patched offset points at the second copy of the unique name, written next.
  SetLE32(out, driverAt, uint32_t(out.size()));
  text(p.UniqueName);
  // This offset points just past that copy, where the final two zero bytes go.
  SetLE32(out, extentAt, uint32_t(out.size()));
  PutLE16(out, 0);
  // The size field at offset 2 finally gets the complete length.
  SetLE32(out, 2, uint32_t(out.size()));
  return out;
}

}  // namespace kw
