#include "engine/fonts/kwType1FontCompactFontProgram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "engine/fonts/kwFontFile.h"
#include "engine/fonts/kwFontDataReader.h"

namespace kw {

namespace {

constexpr int kOpCharset = 15, kOpEncoding = 16, kOpCharStrings = 17, kOpPrivate = 18, kOpSubrs = 19;
constexpr int kOpROS = 1230, kOpCIDCount = 1234, kOpUIDBase = 1235, kOpFDArray = 1236, kOpFDSelect = 1237;
constexpr int kOpFontMatrix = 1207, kOpFontBBox = 5;

bool IsOffsetOperator(int AOperator) {
  return AOperator == kOpCharset || AOperator == kOpEncoding || AOperator == kOpCharStrings ||
         AOperator == kOpPrivate || AOperator == kOpSubrs || AOperator == kOpFDArray || AOperator == kOpFDSelect;
}

const uint16_t kExpertCharset[166] = {
    0,   1,   229, 230, 231, 232, 233, 234, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243,
    244, 245, 246, 247, 248, 27,  28,  249, 250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262,
    263, 264, 265, 266, 109, 110, 267, 268, 269, 270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281,
    282, 283, 284, 285, 286, 287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302,
    303, 304, 305, 306, 307, 308, 309, 310, 311, 312, 313, 314, 315, 316, 317, 318, 158, 155, 163, 319, 320,
    321, 322, 323, 324, 325, 326, 150, 164, 169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338,
    339, 340, 341, 342, 343, 344, 345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359,
    360, 361, 362, 363, 364, 365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378};

const uint16_t kExpertSubsetCharset[87] = {
    0,   1,   231, 232, 235, 236, 237, 238, 13,  14,  15,  99,  239, 240, 241, 242, 243, 244, 245, 246, 247, 248,
    27,  28,  249, 250, 251, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262, 263, 264, 265, 266, 109, 110, 267,
    268, 269, 270, 272, 300, 301, 302, 305, 314, 315, 158, 155, 163, 320, 321, 322, 323, 324, 325, 326, 150, 164,
    169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344, 345, 346};

const uint16_t kExpertEncoding[256] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   1,   229, 230, 0,   231, 232, 233, 234, 235, 236, 237, 238,
    13,  14,  15,  99,  239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 27,  28,  249, 250, 251, 252, 0,   253,
    254, 255, 256, 257, 0,   0,   0,   258, 0,   0,   259, 260, 261, 262, 0,   0,   263, 264, 265, 0,   266, 109,
    110, 267, 268, 269, 0,   270, 271, 272, 273, 274, 275, 276, 277, 278, 279, 280, 281, 282, 283, 284, 285, 286,
    287, 288, 289, 290, 291, 292, 293, 294, 295, 296, 297, 298, 299, 300, 301, 302, 303, 0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
    0,   0,   0,   0,   0,   304, 305, 306, 0,   0,   307, 308, 309, 310, 311, 0,   312, 0,   0,   313, 0,   0,
    314, 315, 0,   0,   316, 317, 318, 0,   0,   0,   158, 155, 163, 319, 320, 321, 322, 323, 324, 325, 0,   0,
    326, 150, 164, 169, 327, 328, 329, 330, 331, 332, 333, 334, 335, 336, 337, 338, 339, 340, 341, 342, 343, 344,
    345, 346, 347, 348, 349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364, 365, 366,
    367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378};

// The Standard encoding as string ids: runs of consecutive codes and ids.
uint16_t StandardEncodingSID(uint8_t ACode) {
  struct Run {
    uint8_t First, Last;
    uint16_t Sid;
  };
  static const Run runs[] = {{32, 126, 1},    {161, 175, 96},  {177, 180, 111}, {182, 189, 115}, {191, 191, 123},
                             {193, 200, 124}, {202, 203, 132}, {205, 208, 134}, {225, 225, 138}, {227, 227, 139},
                             {232, 235, 140}, {241, 241, 144}, {245, 245, 145}, {248, 251, 146}};
  for (const auto& r : runs)
    if (ACode >= r.First && ACode <= r.Last) return uint16_t(r.Sid + (ACode - r.First));
  return 0;
}

void PutDictNumber(TkwBytes& AOut, double AValue, bool AFixedSize) {
  if (AFixedSize || (AValue == std::floor(AValue) && std::fabs(AValue) <= 2147483647.0)) {
    int32_t v = int32_t(AValue);
    if (AFixedSize) {
      kwPutU8(AOut, 29);
      kwPutU32(AOut, uint32_t(v));
    } else if (v >= -107 && v <= 107) {
      kwPutU8(AOut, uint32_t(v + 139));
    } else if (v >= 108 && v <= 1131) {
      v -= 108;
      kwPutU8(AOut, uint32_t((v >> 8) + 247));
      kwPutU8(AOut, uint32_t(v & 0xFF));
    } else if (v >= -1131 && v <= -108) {
      v = -v - 108;
      kwPutU8(AOut, uint32_t((v >> 8) + 251));
      kwPutU8(AOut, uint32_t(v & 0xFF));
    } else if (v >= -32768 && v <= 32767) {
      kwPutU8(AOut, 28);
      kwPutU16(AOut, uint16_t(v));
    } else {
      kwPutU8(AOut, 29);
      kwPutU32(AOut, uint32_t(v));
    }
    return;
  }
  char text[40];
  std::snprintf(text, sizeof text, "%.10g", AValue);
  std::vector<uint8_t> nibbles;
  for (const char* p = text; *p; ++p) {
    if (*p >= '0' && *p <= '9')
      nibbles.push_back(uint8_t(*p - '0'));
    else if (*p == '.')
      nibbles.push_back(0xA);
    else if (*p == '-')
      nibbles.push_back(0xE);
    else if (*p == 'e' || *p == 'E') {
      if (p[1] == '-') {
        nibbles.push_back(0xC);
        ++p;
      } else {
        nibbles.push_back(0xB);
        if (p[1] == '+') ++p;
      }
    }
  }
  nibbles.push_back(0xF);
  if (nibbles.size() % 2) nibbles.push_back(0xF);
  kwPutU8(AOut, 30);
  for (size_t i = 0; i < nibbles.size(); i += 2) kwPutU8(AOut, uint32_t((nibbles[i] << 4) | nibbles[i + 1]));
}

std::vector<TkwBytes> ReadIndexAt(const TkwBytes& AData, size_t AOffset) {
  size_t offset = AOffset;
  return kwReadCFFIndex(AData, offset);
}

size_t ToOffset(double AValue, size_t ALimit) {
  if (!(AValue >= 0) || AValue > double(ALimit)) throw EkwPDFException("CFF offset out of range");
  return size_t(AValue);
}

TkwType1FontPrivateData ReadPrivate(const TkwBytes& AData, const TkwCompactFontFormatDict& ADict) {
  TkwType1FontPrivateData out;
  const auto* entry = ADict.Find(kOpPrivate);
  if (!entry || entry->Operands.size() < 2) return out;
  size_t size = ToOffset(entry->Operands[0], AData.size());
  size_t offset = ToOffset(entry->Operands[1], AData.size());
  TkwFontDataReader(AData).Check(offset, size);
  out.FDict = TkwCompactFontFormatDict::Parse(AData.data() + offset, size);
  if (const auto* subrs = out.FDict.Find(kOpSubrs); subrs && !subrs->Operands.empty()) {
    size_t at = offset + ToOffset(subrs->Operands[0], AData.size());
    out.FSubrs = ReadIndexAt(AData, at);
  }
  return out;
}

}  // namespace

// ---- INDEX ----

std::vector<TkwBytes> kwReadCFFIndex(const TkwBytes& AData, size_t& AOffset) {
  TkwFontDataReader r(AData);
  size_t count = r.U16(AOffset);
  if (count == 0) {
    AOffset += 2;
    return {};
  }
  int offSize = r.U8(AOffset + 2);
  if (offSize < 1 || offSize > 4) throw EkwPDFException("Bad CFF INDEX offset size");
  size_t offsets = AOffset + 3;
  r.Check(offsets, (count + 1) * size_t(offSize));
  size_t base = offsets + (count + 1) * size_t(offSize) - 1;
  std::vector<TkwBytes> out;
  out.reserve(count);
  uint32_t previous = r.Offset(offsets, offSize);
  if (previous != 1) throw EkwPDFException("Bad CFF INDEX");
  for (size_t i = 1; i <= count; ++i) {
    uint32_t next = r.Offset(offsets + i * size_t(offSize), offSize);
    if (next < previous) throw EkwPDFException("Bad CFF INDEX");
    out.push_back(r.Bytes(base + previous, next - previous));
    previous = next;
  }
  AOffset = base + previous;
  return out;
}

TkwBytes kwWriteCFFIndex(const std::vector<TkwBytes>& AItems) {
  TkwBytes out;
  kwPutU16(out, uint32_t(AItems.size()));
  if (AItems.empty()) return out;
  size_t total = 1;
  for (const auto& item : AItems) total += item.size();
  int offSize = total <= 0xFF ? 1 : total <= 0xFFFF ? 2 : total <= 0xFFFFFF ? 3 : 4;
  kwPutU8(out, uint32_t(offSize));
  size_t offset = 1;
  auto put = [&](size_t v) {
    for (int i = offSize - 1; i >= 0; --i) kwPutU8(out, uint32_t((v >> (8 * i)) & 0xFF));
  };
  put(offset);
  for (const auto& item : AItems) put(offset += item.size());
  for (const auto& item : AItems) kwPutBytes(out, item);
  return out;
}

// ---- DICT ----

TkwCompactFontFormatDict TkwCompactFontFormatDict::Parse(const uint8_t* AData, size_t ASize) {
  TkwCompactFontFormatDict dict;
  TkwFontDataReader r(AData, ASize);
  std::vector<double> operands;
  size_t p = 0;
  while (p < ASize) {
    uint8_t b = AData[p++];
    if (b <= 21) {
      int op = b;
      if (b == 12) op = 1200 + r.U8(p++);
      dict.FEntries.push_back({op, std::move(operands)});
      operands.clear();
      continue;
    }
    if (operands.size() >= 48) throw EkwPDFException("CFF DICT operand stack overflow");
    if (b >= 32 && b <= 246) {
      operands.push_back(b - 139);
    } else if (b >= 247 && b <= 250) {
      operands.push_back((b - 247) * 256 + r.U8(p++) + 108);
    } else if (b >= 251 && b <= 254) {
      operands.push_back(-(b - 251) * 256 - r.U8(p++) - 108);
    } else if (b == 28) {
      operands.push_back(r.S16(p));
      p += 2;
    } else if (b == 29) {
      operands.push_back(int32_t(r.U32(p)));
      p += 4;
    } else if (b == 30) {
      std::string text;
      bool done = false;
      while (!done) {
        uint8_t v = r.U8(p++);
        for (int nibble : {v >> 4, v & 15}) {
          if (nibble <= 9)
            text.push_back(char('0' + nibble));
          else if (nibble == 0xA)
            text.push_back('.');
          else if (nibble == 0xB)
            text.push_back('E');
          else if (nibble == 0xC)
            text += "E-";
          else if (nibble == 0xE)
            text.push_back('-');
          else if (nibble == 0xF) {
            done = true;
            break;
          }
        }
        if (text.size() > 64) throw EkwPDFException("Bad CFF real number");
      }
      char* end = nullptr;
      double v = std::strtod(text.c_str(), &end);
      operands.push_back(std::isfinite(v) ? v : 0);
    } else {
      throw EkwPDFException("Bad CFF DICT operand");
    }
  }
  return dict;
}

const TkwCompactFontFormatDictEntry* TkwCompactFontFormatDict::Find(int AOperator) const {
  for (const auto& e : FEntries)
    if (e.Operator == AOperator) return &e;
  return nullptr;
}

double TkwCompactFontFormatDict::Get(int AOperator, size_t AIndex, double ADefault) const {
  const auto* e = Find(AOperator);
  return e && AIndex < e->Operands.size() ? e->Operands[AIndex] : ADefault;
}

void TkwCompactFontFormatDict::Set(int AOperator, std::vector<double> AOperands) {
  for (auto& e : FEntries)
    if (e.Operator == AOperator) {
      e.Operands = std::move(AOperands);
      return;
    }
  // ROS must come first in a CID-keyed Top DICT; other new entries go last.
  FEntries.push_back({AOperator, std::move(AOperands)});
}

void TkwCompactFontFormatDict::Remove(int AOperator) {
  FEntries.erase(std::remove_if(FEntries.begin(), FEntries.end(), [&](const auto& e) { return e.Operator == AOperator; }),
                 FEntries.end());
}

TkwBytes TkwCompactFontFormatDict::Write() const {
  TkwBytes out;
  for (const auto& e : FEntries) {
    bool fixed = IsOffsetOperator(e.Operator);
    for (size_t i = 0; i < e.Operands.size(); ++i)
      PutDictNumber(out, e.Operands[i], fixed);
    if (e.Operator >= 1200) {
      kwPutU8(out, 12);
      kwPutU8(out, uint32_t(e.Operator - 1200));
    } else {
      kwPutU8(out, uint32_t(e.Operator));
    }
  }
  return out;
}

// ---- strings ----

const char* const TkwCompactFontFormatStringIndex::FStandardStrings[391] = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger",
    "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase", "quotedblbase", "quotedblright",
    "guillemotright", "ellipsis", "perthousand", "questiondown", "grave", "acute", "circumflex", "tilde",
    "macron", "breve", "dotaccent", "dieresis", "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "emdash",
    "AE", "ordfeminine", "Lslash", "Oslash", "OE", "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe",
    "germandbls", "onesuperior", "logicalnot", "mu", "trademark", "Eth", "onehalf", "plusminus", "Thorn",
    "onequarter", "divide", "brokenbar", "degree", "thorn", "threequarters", "twosuperior", "registered",
    "minus", "eth", "multiply", "threesuperior", "copyright", "Aacute", "Acircumflex", "Adieresis", "Agrave",
    "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve", "Otilde", "Scaron",
    "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis", "Zcaron", "aacute", "acircumflex",
    "adieresis", "agrave", "aring", "atilde", "ccedilla", "eacute", "ecircumflex", "edieresis", "egrave",
    "iacute", "icircumflex", "idieresis", "igrave", "ntilde", "oacute", "ocircumflex", "odieresis", "ograve",
    "otilde", "scaron", "uacute", "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis", "zcaron",
    "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior", "ampersandsmall", "Acutesmall",
    "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader", "zerooldstyle",
    "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle",
    "sevenoldstyle", "eightoldstyle", "nineoldstyle", "commasuperior", "threequartersemdash", "periodsuperior",
    "questionsmall", "asuperior", "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior",
    "lsuperior", "msuperior", "nsuperior", "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi",
    "ffl", "parenleftinferior", "parenrightinferior", "Circumflexsmall", "hyphensuperior", "Gravesmall",
    "Asmall", "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall",
    "Ksmall", "Lsmall", "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall",
    "Usmall", "Vsmall", "Wsmall", "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah",
    "Tildesmall", "exclamdownsmall", "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall",
    "Dieresissmall", "Brevesmall", "Caronsmall", "Dotaccentsmall", "Macronsmall", "figuredash",
    "hypheninferior", "Ogoneksmall", "Ringsmall", "Cedillasmall", "questiondownsmall", "oneeighth",
    "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds", "zerosuperior", "foursuperior",
    "fivesuperior", "sixsuperior", "sevensuperior", "eightsuperior", "ninesuperior", "zeroinferior",
    "oneinferior", "twoinferior", "threeinferior", "fourinferior", "fiveinferior", "sixinferior",
    "seveninferior", "eightinferior", "nineinferior", "centinferior", "dollarinferior", "periodinferior",
    "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall", "Atildesmall", "Adieresissmall",
    "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall", "Eacutesmall", "Ecircumflexsmall",
    "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall", "Idieresissmall", "Ethsmall",
    "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall", "Otildesmall", "Odieresissmall",
    "OEsmall", "Oslashsmall", "Ugravesmall", "Uacutesmall", "Ucircumflexsmall", "Udieresissmall",
    "Yacutesmall", "Thornsmall", "Ydieresissmall", "001.000", "001.001", "001.002", "001.003", "Black",
    "Bold", "Book", "Light", "Medium", "Regular", "Roman", "Semibold"};

std::string TkwCompactFontFormatStringIndex::GetString(uint32_t AStringId) const {
  if (AStringId < 391) return FStandardStrings[AStringId];
  size_t i = AStringId - 391;
  return i < FStrings.size() ? FStrings[i] : std::string();
}

uint16_t TkwCompactFontFormatStringIndex::TryGetSID(const std::string& AName) const {
  static const std::unordered_map<std::string, uint16_t> standard = [] {
    std::unordered_map<std::string, uint16_t> m;
    for (uint16_t i = 0; i < 391; ++i) m.emplace(FStandardStrings[i], i);
    return m;
  }();
  auto it = standard.find(AName);
  if (it != standard.end()) return it->second;
  for (size_t i = 0; i < FStrings.size() && i + 391 <= 0xFFFF; ++i)
    if (FStrings[i] == AName) return uint16_t(391 + i);
  return 0;
}

// ---- charsets ----

std::map<uint16_t, uint16_t> TkwType1FontCustomCharset::GetSIDToGlyphMapping() const {
  std::map<uint16_t, uint16_t> out;
  for (size_t g = 1; g < FGlyphToSID.size() && g <= 0xFFFF; ++g) out.emplace(FGlyphToSID[g], uint16_t(g));
  return out;
}

TkwType1FontPredefinedCharset::TkwType1FontPredefinedCharset(int AId, size_t AGlyphCount) : FId(AId) {
  for (size_t g = 0; g < AGlyphCount; ++g) {
    if (AId == 0) {
      if (g > 228) break;
      FGlyphToSID.push_back(uint16_t(g));
    } else if (AId == 1) {
      if (g >= 166) break;
      FGlyphToSID.push_back(kExpertCharset[g]);
    } else {
      if (g >= 87) break;
      FGlyphToSID.push_back(kExpertSubsetCharset[g]);
    }
  }
}

// ---- encodings ----

TkwGlyphIndexArray TkwType1FontEncoding::GetCodeToGIDMapping(const TkwType1FontCustomCharset& ACharset) const {
  TkwGlyphIndexArray out = FCodeToGlyph;
  if (!FSupplements.empty()) {
    auto sids = ACharset.GetSIDToGlyphMapping();
    for (auto [code, sid] : FSupplements) {
      auto it = sids.find(sid);
      if (it != sids.end()) out[code] = it->second;
    }
  }
  return out;
}

uint16_t TkwType1FontPredefinedEncoding::StringId(int AId, uint8_t ACode) {
  return AId == 0 ? StandardEncodingSID(ACode) : kExpertEncoding[ACode];
}

TkwGlyphIndexArray TkwType1FontPredefinedEncoding::GetCodeToGIDMapping(const TkwType1FontCustomCharset& ACharset) const {
  TkwGlyphIndexArray out{};
  auto sids = ACharset.GetSIDToGlyphMapping();
  for (int c = 0; c < 256; ++c) {
    uint16_t sid = StringId(FId, uint8_t(c));
    if (sid == 0) continue;
    auto it = sids.find(sid);
    if (it != sids.end()) out[c] = it->second;
  }
  return out;
}

uint16_t TkwCompositeGlyphMapping::Map(uint16_t ACID) const {
  uint16_t v = ACID;
  if (!FCidToGidMap.empty()) v = ACID < FCidToGidMap.size() ? FCidToGidMap[ACID] : 0;
  if (FHasMapping) {
    auto it = FMapping.find(v);
    v = it == FMapping.end() ? 0 : it->second;
  }
  return v;
}

// ---- the program ----

TkwBytes TkwType1FontCompactFontProgram::GetValidCFFData(const TkwBytes& AData) {
  if (!AData.empty() && AData[0] == 1) return AData;
  return TkwFontFile::GetCFFData(AData);
}

TkwPDFRef<TkwType1FontCompactFontProgram> TkwType1FontCompactFontProgram::Parse(const TkwBytes& AData) {
  try {
    TkwFontDataReader r(AData);
    if (AData.size() < 4 || AData[0] != 1) return nullptr;
    size_t offset = r.U8(2);
    auto names = kwReadCFFIndex(AData, offset);
    auto tops = kwReadCFFIndex(AData, offset);
    auto strings = kwReadCFFIndex(AData, offset);
    auto globals = kwReadCFFIndex(AData, offset);
    if (tops.empty()) return nullptr;
    auto top = TkwCompactFontFormatDict::Parse(tops[0].data(), tops[0].size());
    TkwPDFRef<TkwType1FontCompactFontProgram> program;
    if (top.Has(kOpROS))
      program = kwMake<TkwType1FontCompactCIDFontProgram>();
    else
      program = kwMake<TkwType1FontCompactFontProgram>();
    program->FMajorVersion = AData[0];
    program->FMinorVersion = AData[1];
    if (!names.empty()) program->FFontName.assign(names[0].begin(), names[0].end());
    program->FTopDict = top;
    for (auto& s : strings) program->FStringIndex.FStrings.emplace_back(s.begin(), s.end());
    program->FGlobalSubrs = std::move(globals);
    if (top.Get(1206, 0, 2) != 2) return nullptr;  // only Type 2 charstrings
    size_t charStrings = ToOffset(top.Get(kOpCharStrings, 0, -1), AData.size());
    program->FCharStrings = ReadIndexAt(AData, charStrings);
    size_t glyphs = program->FCharStrings.size();
    if (glyphs == 0) return nullptr;

    // Charset.
    double charsetValue = top.Get(kOpCharset, 0, 0);
    if (charsetValue >= 0 && charsetValue <= 2 && !program->IsCIDFont()) {
      program->FCharset = kwMake<TkwType1FontPredefinedCharset>(int(charsetValue), glyphs);
    } else {
      size_t at = ToOffset(charsetValue, AData.size()), p = at + 1;
      int format = r.U8(at);
      TkwPDFRef<TkwType1FontCustomCharset> charset;
      std::vector<uint16_t> sids{0};
      if (format == 0) {
        charset = kwMake<TkwType1FontArrayCharset>();
        for (size_t g = 1; g < glyphs; ++g, p += 2) sids.push_back(r.U16(p));
      } else if (format == 1 || format == 2) {
        TkwPDFRef<TkwType1FontByteRangeCharset> bytes;
        TkwPDFRef<TkwType1FontWordRangeCharset> words;
        if (format == 1)
          charset = bytes = kwMake<TkwType1FontByteRangeCharset>();
        else
          charset = words = kwMake<TkwType1FontWordRangeCharset>();
        while (sids.size() < glyphs) {
          uint16_t first = r.U16(p);
          uint32_t left = format == 1 ? r.U8(p + 2) : r.U16(p + 2);
          p += format == 1 ? 3 : 4;
          if (bytes) bytes->FRanges.push_back({first, uint8_t(left)});
          if (words) words->FRanges.push_back({first, uint16_t(left)});
          for (uint32_t k = 0; k <= left && sids.size() < glyphs; ++k) sids.push_back(uint16_t(first + k));
        }
      } else {
        return nullptr;
      }
      charset->FGlyphToSID = std::move(sids);
      program->FCharset = charset;
      program->FCharsetData = r.Bytes(at, p - at);
    }

    // Private DICT and local subroutines.
    program->FPrivateData = ReadPrivate(AData, top);

    if (program->IsCIDFont()) {
      program->ReadCIDData(AData);
    } else {
      double encodingValue = top.Get(kOpEncoding, 0, 0);
      if (encodingValue == 0 || encodingValue == 1) {
        program->FEncoding = kwMake<TkwType1FontPredefinedEncoding>(int(encodingValue));
      } else {
        size_t at = ToOffset(encodingValue, AData.size()), p = at + 1;
        int format = r.U8(at);
        TkwPDFRef<TkwType1FontEncoding> encoding;
        if ((format & 0x7F) == 0) {
          encoding = kwMake<TkwType1FontArrayEncoding>();
          size_t count = r.U8(p++);
          for (size_t i = 0; i < count; ++i) {
            uint8_t code = r.U8(p++);
            if (i + 1 < glyphs) encoding->FCodeToGlyph[code] = uint16_t(i + 1);
          }
        } else if ((format & 0x7F) == 1) {
          encoding = kwMake<TkwType1FontRangeEncoding>();
          size_t ranges = r.U8(p++), glyph = 1;
          for (size_t i = 0; i < ranges; ++i, p += 2) {
            uint32_t first = r.U8(p), left = r.U8(p + 1);
            for (uint32_t k = 0; k <= left && first + k < 256; ++k, ++glyph)
              if (glyph < glyphs) encoding->FCodeToGlyph[first + k] = uint16_t(glyph);
          }
        } else {
          return nullptr;
        }
        if (format & 0x80) {
          size_t count = r.U8(p++);
          for (size_t i = 0; i < count; ++i, p += 3) encoding->FSupplements[r.U8(p)] = r.U16(p + 1);
        }
        program->FEncoding = encoding;
        program->FEncodingData = r.Bytes(at, p - at);
      }
    }
    return program;
  } catch (const EkwPDFException&) {
    return nullptr;
  }
}

void TkwType1FontCompactCIDFontProgram::ReadCIDData(const TkwBytes& AData) {
  TkwFontDataReader r(AData);
  FCIDCount = int32_t(FTopDict.Get(kOpCIDCount, 0, 8720));
  FUIDBase = int32_t(FTopDict.Get(kOpUIDBase, 0, -2147483647));
  size_t glyphs = FCharStrings.size();
  if (FTopDict.Has(kOpFDArray)) {
    auto dicts = ReadIndexAt(AData, ToOffset(FTopDict.Get(kOpFDArray, 0, -1), AData.size()));
    for (const auto& d : dicts) {
      TkwType1FontCIDGlyphGroupData group;
      group.FDict = TkwCompactFontFormatDict::Parse(d.data(), d.size());
      group.FPrivateData = ReadPrivate(AData, group.FDict);
      FGlyphGroupData.push_back(std::move(group));
    }
  }
  if (FGlyphGroupData.empty()) throw EkwPDFException("CID-keyed CFF without font dicts");
  FGlyphGroupSelector.assign(glyphs, 0);
  if (FTopDict.Has(kOpFDSelect)) {
    size_t at = ToOffset(FTopDict.Get(kOpFDSelect, 0, -1), AData.size()), p = at + 1;
    FGlyphGroupSelectorFormat = r.U8(at);
    if (FGlyphGroupSelectorFormat == 0) {
      for (size_t g = 0; g < glyphs; ++g) FGlyphGroupSelector[g] = r.U8(p++);
    } else if (FGlyphGroupSelectorFormat == 3) {
      size_t ranges = r.U16(p);
      p += 2;
      for (size_t i = 0; i < ranges; ++i, p += 3) {
        size_t first = r.U16(p), next = r.U16(p + 3);
        uint8_t fd = r.U8(p + 2);
        for (size_t g = first; g < next && g < glyphs; ++g) FGlyphGroupSelector[g] = fd;
      }
      p += 2;
    } else {
      throw EkwPDFException("Unknown FDSelect format");
    }
    FFDSelectData = r.Bytes(at, p - at);
  }
  for (auto& fd : FGlyphGroupSelector)
    if (fd >= FGlyphGroupData.size()) fd = 0;
}

const TkwType1FontPrivateData& TkwType1FontCompactFontProgram::PrivateDataOf(size_t) const { return FPrivateData; }

const TkwType1FontPrivateData& TkwType1FontCompactCIDFontProgram::PrivateDataOf(size_t AGlyphIndex) const {
  size_t fd = AGlyphIndex < FGlyphGroupSelector.size() ? FGlyphGroupSelector[AGlyphIndex] : 0;
  return FGlyphGroupData[fd].FPrivateData;
}

std::array<double, 4> TkwType1FontCompactFontProgram::FontBBox() const {
  return {FTopDict.Get(kOpFontBBox, 0, 0), FTopDict.Get(kOpFontBBox, 1, 0), FTopDict.Get(kOpFontBBox, 2, 0),
          FTopDict.Get(kOpFontBBox, 3, 0)};
}

std::array<double, 6> TkwType1FontCompactFontProgram::FontMatrix() const {
  const auto* e = FTopDict.Find(kOpFontMatrix);
  if (!e || e->Operands.size() < 6) return {0.001, 0, 0, 0.001, 0, 0};
  return {e->Operands[0], e->Operands[1], e->Operands[2], e->Operands[3], e->Operands[4], e->Operands[5]};
}

bool TkwType1FontCompactCIDFontProgram::Validate() {
  const auto* top = FTopDict.Find(kOpFontMatrix);
  if (!top || top->Operands.size() < 6) return false;
  std::vector<double> matrix(top->Operands.begin(), top->Operands.begin() + 6);
  bool changed = false;
  for (auto& group : FGlyphGroupData) {
    const auto* own = group.FDict.Find(kOpFontMatrix);
    std::vector<double> current = own && own->Operands.size() >= 6
                                      ? std::vector<double>(own->Operands.begin(), own->Operands.begin() + 6)
                                      : std::vector<double>{0.001, 0, 0, 0.001, 0, 0};
    bool differs = false;
    for (size_t i = 0; i < 6; ++i) differs |= std::fabs(current[i] - matrix[i]) > 1e-9;
    if (differs) {
      group.FDict.Set(kOpFontMatrix, matrix);
      changed = true;
    }
  }
  return changed;
}

TkwCompositeGlyphMapping TkwType1FontCompactCIDFontProgram::GetCompositeMapping(
    const std::vector<uint16_t>& ACidToGidMap) const {
  TkwCompositeGlyphMapping out;
  out.FCidToGidMap = ACidToGidMap;
  out.FMapping = GetCharsetMapping();
  out.FMapping.emplace(0, 0);
  out.FHasMapping = true;
  return out;
}

uint16_t TkwType1FontCompactFontProgram::GlyphOfName(const std::string& AName) const {
  if (AName.empty() || AName == ".notdef") return 0;
  uint16_t sid = FStringIndex.TryGetSID(AName);
  if (sid == 0) return 0;
  for (size_t g = 1; g < FCharset->FGlyphToSID.size(); ++g)
    if (FCharset->FGlyphToSID[g] == sid) return uint16_t(g);
  return 0;
}

std::array<std::string, 256> TkwType1FontCompactFontProgram::GetBuiltInGlyphNames() const {
  std::array<std::string, 256> names;
  if (IsCIDFont() || !FEncoding || !FCharset) return names;
  TkwGlyphIndexArray glyphs = FEncoding->GetCodeToGIDMapping(*FCharset);
  for (int c = 0; c < 256; ++c)
    if (glyphs[c] != 0 && glyphs[c] < FCharset->FGlyphToSID.size())
      names[c] = FStringIndex.GetString(FCharset->FGlyphToSID[glyphs[c]]);
  return names;
}

TkwGlyphIndexArray TkwType1FontCompactFontProgram::GetSimpleMapping(const TkwGlyphNameArray& AEncoding,
                                                                    bool AUseEmbeddedEncoding,
                                                                    const std::map<uint8_t, std::string>& ADifferences) const {
  TkwGlyphIndexArray out{};
  if (AUseEmbeddedEncoding && FEncoding) {
    out = FEncoding->GetCodeToGIDMapping(*FCharset);
    for (const auto& [code, name] : ADifferences) out[code] = GlyphOfName(name);
    return out;
  }
  for (int c = 0; c < 256; ++c) out[c] = GlyphOfName(AEncoding[c]);
  return out;
}

std::optional<TkwType2GlyphInfo> TkwType1FontCompactFontProgram::GetGlyphInfo(size_t AGlyphIndex) const {
  if (AGlyphIndex >= FCharStrings.size()) return std::nullopt;
  const auto& priv = PrivateDataOf(AGlyphIndex);
  auto bias = [](size_t n) -> int { return n < 1240 ? 107 : n < 33900 ? 1131 : 32768; };
  TkwType2GlyphInfo info;
  info.Width = priv.DefaultWidthX();
  std::vector<double> stack;
  size_t stems = 0, steps = 0;
  bool widthSeen = false, done = false;
  // Takes the width from the first stack-clearing operator when it has one argument more than it needs.
  auto take = [&](bool AOddMeansWidth) {
    if (!widthSeen && AOddMeansWidth && !stack.empty()) info.Width = priv.NominalWidthX() + stack.front();
    widthSeen = true;
  };
  std::function<bool(const TkwBytes&, int)> run = [&](const TkwBytes& ACode, int ADepth) -> bool {
    if (ADepth > 10) return false;
    TkwFontDataReader r(ACode);
    size_t p = 0;
    while (p < ACode.size() && !done) {
      if (++steps > 200000) return false;
      uint8_t b = ACode[p++];
      if (b >= 32 || b == 28) {
        double v;
        if (b == 28) {
          v = r.S16(p);
          p += 2;
        } else if (b <= 246)
          v = b - 139;
        else if (b <= 250)
          v = (b - 247) * 256 + r.U8(p++) + 108;
        else if (b <= 254)
          v = -(b - 251) * 256 - r.U8(p++) - 108;
        else {
          v = int32_t(r.U32(p)) / 65536.0;
          p += 4;
        }
        if (stack.size() >= 48) return false;
        stack.push_back(v);
        continue;
      }
      switch (b) {
        case 1: case 3: case 18: case 23:  // stems
          take(stack.size() % 2 == 1);
          stems += stack.size() / 2;
          stack.clear();
          break;
        case 19: case 20:  // hintmask, cntrmask
          take(stack.size() % 2 == 1);
          stems += stack.size() / 2;
          stack.clear();
          p += (stems + 7) / 8;
          break;
        case 21:
          take(stack.size() > 2);
          stack.clear();
          break;
        case 22: case 4:
          take(stack.size() > 1);
          stack.clear();
          break;
        case 14:
          take(stack.size() == 1 || stack.size() == 5);
          if (stack.size() >= 4) {
            info.BaseCode = int(stack[stack.size() - 2]);
            info.AccentCode = int(stack[stack.size() - 1]);
          }
          done = true;
          break;
        case 10: case 29: {
          if (stack.empty()) return false;
          const auto& subrs = b == 10 ? priv.FSubrs : FGlobalSubrs;
          int64_t index = int64_t(stack.back()) + bias(subrs.size());
          stack.pop_back();
          if (index < 0 || size_t(index) >= subrs.size()) return false;
          if (!run(subrs[size_t(index)], ADepth + 1)) return false;
          break;
        }
        case 11:
          return true;
        case 12:
          ++p;
          stack.clear();
          break;
        default:
          stack.clear();
          break;
      }
    }
    return true;
  };
  try {
    if (!run(FCharStrings[AGlyphIndex], 0)) return std::nullopt;
  } catch (const EkwPDFException&) {
    return std::nullopt;
  }
  return info;
}

TkwBytes TkwType1FontCompactFontProgram::Write() const {
  const auto* cid = dynamic_cast<const TkwType1FontCompactCIDFontProgram*>(this);
  TkwBytes header{FMajorVersion, FMinorVersion, 4, 4};
  TkwBytes names = kwWriteCFFIndex({TkwBytes(FFontName.begin(), FFontName.end())});
  std::vector<TkwBytes> stringItems;
  for (const auto& s : FStringIndex.FStrings) stringItems.emplace_back(s.begin(), s.end());
  TkwBytes strings = kwWriteCFFIndex(stringItems);
  TkwBytes globals = kwWriteCFFIndex(FGlobalSubrs);
  TkwBytes charStrings = kwWriteCFFIndex(FCharStrings);

  // A private DICT followed by its local subroutines.
  auto privateBlock = [](const TkwType1FontPrivateData& APrivate) {
    TkwCompactFontFormatDict dict = APrivate.FDict;
    if (APrivate.FSubrs.empty()) {
      dict.Remove(kOpSubrs);
      return std::make_pair(dict.Write(), size_t(0));
    }
    dict.Set(kOpSubrs, {0});
    size_t size = dict.Write().size();
    dict.Set(kOpSubrs, {double(size)});
    TkwBytes out = dict.Write();
    kwPutBytes(out, kwWriteCFFIndex(APrivate.FSubrs));
    return std::make_pair(out, size);
  };

  TkwCompactFontFormatDict top = FTopDict;
  for (int op : {kOpCharset, kOpCharStrings, kOpPrivate})
    if (!top.Has(op)) top.Set(op, {0});
  if (!cid && !top.Has(kOpEncoding)) top.Set(kOpEncoding, {0});
  if (cid) {
    top.Remove(kOpEncoding);  // CID-keyed programs have none
    top.Set(kOpFDArray, {0});
    top.Set(kOpFDSelect, {0});
  }
  const bool hasTopPrivate = !cid || !FPrivateData.FDict.FEntries.empty();
  if (hasTopPrivate)
    top.Set(kOpPrivate, {0, 0});
  else
    top.Remove(kOpPrivate);
  size_t topSize = kwWriteCFFIndex({top.Write()}).size();

  size_t offset = header.size() + names.size() + topSize + strings.size() + globals.size();
  TkwBytes body;
  auto place = [&](const TkwBytes& AData) {
    size_t at = offset + body.size();
    kwPutBytes(body, AData);
    return double(at);
  };
  if (FCharset->Format() < 0)
    top.Set(kOpCharset, {double(-1 - FCharset->Format())});
  else
    top.Set(kOpCharset, {place(FCharsetData)});
  if (!cid) {
    if (FEncoding && FEncoding->Format() < 0)
      top.Set(kOpEncoding, {double(-1 - FEncoding->Format())});
    else if (FEncoding)
      top.Set(kOpEncoding, {place(FEncodingData)});
  } else {
    TkwBytes select = FFDSelectData;
    if (select.empty()) {
      select.push_back(0);
      select.insert(select.end(), cid->FGlyphGroupSelector.begin(), cid->FGlyphGroupSelector.end());
    }
    top.Set(kOpFDSelect, {place(select)});
  }
  top.Set(kOpCharStrings, {place(charStrings)});
  auto [topPrivate, topPrivateSize] = privateBlock(FPrivateData);
  if (hasTopPrivate) {
    size_t dictSize = topPrivateSize ? topPrivateSize : topPrivate.size();
    top.Set(kOpPrivate, {double(dictSize), place(topPrivate)});
  }
  if (cid) {
    std::vector<TkwCompactFontFormatDict> dicts;
    std::vector<double> privateOffsets;
    for (const auto& group : cid->FGlyphGroupData) {
      auto [block, size] = privateBlock(group.FPrivateData);
      size_t dictSize = size ? size : block.size();
      TkwCompactFontFormatDict d = group.FDict;
      d.Set(kOpPrivate, {double(dictSize), place(block)});
      dicts.push_back(std::move(d));
    }
    std::vector<TkwBytes> items;
    for (const auto& d : dicts) items.push_back(d.Write());
    top.Set(kOpFDArray, {place(kwWriteCFFIndex(items))});
  }
  TkwBytes out = header;
  kwPutBytes(out, names);
  kwPutBytes(out, kwWriteCFFIndex({top.Write()}));
  kwPutBytes(out, strings);
  kwPutBytes(out, globals);
  kwPutBytes(out, body);
  return out;
}

}  // namespace kw
