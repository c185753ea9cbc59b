#pragma once
// Classic Type 1 font programs: the three-part file record, the eexec
// cipher, parsing through the PostScript interpreter, regeneration of the
// clear-text part, the code-to-glyph mapping and the PFB/PFM files the
// platform loads a Type 1 face from.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/fonts/kwType1FontCompactFontProgram.h"

namespace kw {

class TkwPDFDictionary;

// A Type 1 program: clear text, encrypted part, trailer (segment headers removed).
class TkwType1FontFileData {
public:
  TkwType1FontFileData() = default;
  // Lays out AData (PFB or plain) with the three lengths; a PFB's segment
  // headers give the lengths whatever the arguments say.
  static TkwType1FontFileData Create(const TkwBytes& AData, int64_t APlainTextLength, int64_t ACipherTextLength,
                                        int64_t ANullSegmentLength);
  // Reads a FontFile stream: its dictionary must hold Length1, Length2 and
  // Length3 and the decoded data must be as long as their sum, else the
  // read aborts (EkwPDFAbortException).
  static TkwType1FontFileData Parse(const TkwPDFDictionary& AStreamDictionary, const TkwBytes& ADecodedData);
  static bool IsPfbData(const TkwBytes& AData) { return AData.size() >= 2 && AData[0] == 128 && AData[1] == 1; }
  bool IsNull() const { return FIsNull; }
  void Reset() { *this = TkwType1FontFileData(); }

  TkwBytes PlainText() const;
  TkwBytes CipherText() const;
  TkwBytes NullSegment() const;
  // The same program with another clear-text part.
  TkwType1FontFileData WithPlainText(const std::string& APlainText) const;

  TkwBytes FData;
  int64_t FPlainTextLength = 0;
  int64_t FCipherTextLength = 0;
  int64_t FNullSegmentLength = 0;
  bool FIsNull = true;
};

// The eexec cipher (r = 55665) and the charstring cipher (r = 4330).
class TkwPDFType1FontEexecCipher {
public:
  // Hexadecimal when the first four bytes are all white space or hex digits.
  static bool IsASCIICipher(const uint8_t* AData, size_t ASize);
  // The plain text, the first four (ASkip) bytes removed. Fewer than four
  // bytes of cipher text are a format error.
  static TkwBytes Decrypt(const uint8_t* AData, size_t ASize, uint16_t AKey = 55665, size_t ASkip = 4);
  static TkwBytes DecryptHex(const uint8_t* AData, size_t ASize);
  // Binary cipher text of APlain preceded by four zero bytes.
  static TkwBytes Encrypt(const TkwBytes& APlain, uint16_t AKey = 55665);
};

struct TkwType1FontInfo {
  std::string FVersion, FNotice, FFullName, FFamilyName, FWeight;
  double FItalicAngle = 0;
  bool FIsFixedPitch = false;
  double FUnderlinePosition = 0, FUnderlineThickness = 0;
  // Every entry as read, serialised, in order (for regeneration).
  std::vector<std::pair<std::string, std::string>> FEntries;
};

struct TkwType1ClassicPrivateData {
  int FLenIV = 4;
  std::vector<TkwBytes> FSubrs;  // decrypted with the charstring cipher
  bool FForceBold = false;
};

class TkwPDFType1FontClassicFontProgram : public TkwPDFReferencedObject {
public:
  // The font named ABaseFont in the program's font directory (or the last
  // one defined); null when the program defines none.
  static TkwPDFRef<TkwPDFType1FontClassicFontProgram> Parse(const std::string& ABaseFont,
                                                            const TkwType1FontFileData& AFontFileData);
  // An empty FontBBox takes ADescriptorBox; the font name becomes AUniqueName.
  void Validate(const std::array<double, 4>& ADescriptorBox, const std::string& AUniqueName);
  // The clear-text part, written again.
  std::string ToPostScript() const;
  // Glyph index per code: glyphs in CharStrings order, .notdef first.
  TkwGlyphIndexArray GetSimpleMapping(const TkwGlyphNameArray& AEncoding, bool AUseEmbeddedEncoding,
                                      const std::map<uint8_t, std::string>& ADifferences) const;
  // Glyph names by glyph index, in the order a font loader numbers them.
  std::vector<std::string> GlyphOrder() const;
  // The advance of a glyph from its charstring (hsbw/sbw), bounded.
  std::optional<double> GetGlyphWidth(const std::string& AName) const;

  std::string FFontName;
  std::array<double, 4> FFontBBox{};
  std::array<double, 6> FFontMatrix{0.001, 0, 0, 0.001, 0, 0};
  bool FHasFontInfo = false;
  TkwType1FontInfo FFontInfo;
  TkwType1ClassicPrivateData FPrivateData;
  std::optional<int64_t> FUniqueID;
  std::optional<double> FStrokeWidth;
  int FPaintType = 0;
  int FFontType = 1;
  std::optional<int> FWMode;
  std::array<std::string, 256> FEncoding;
  std::vector<std::pair<std::string, TkwBytes>> FCharStrings;  // decrypted, in file order
  std::vector<std::pair<std::string, double>> FMetrics;
};

// The values of a font descriptor that the Type 1 metrics file carries.
struct TkwType1FontFilesParameters {
  std::string UniqueName;
  bool HasDescriptor = false;
  std::array<double, 4> FontBBox{};  // left, bottom, right, top
  double Ascent = 0, Descent = 0, CapHeight = 0, XHeight = 0, AvgWidth = 0, MaxWidth = 0;
  int Weight = 400;
  uint32_t Flags = 0;
};

// The PFB file (four segments; a hexadecimal encrypted part becomes binary)
// and the PFM file of a Type 1 program.
TkwBytes kwCreatePfbFile(const TkwType1FontFileData& AFontFile);
TkwBytes kwCreatePfmFile(const TkwType1FontFilesParameters& AParameters);

}  // namespace kw
