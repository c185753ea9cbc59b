#pragma once
// Private to platform/: the font programs behind fonts (registered or
// installed), and the per-thread Qt raw fonts made from them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QByteArray>
#include <QRawFont>

namespace kw::platform {

// One font program in memory, shared by the registry, fonts and caches.
struct FaceData {
  uint64_t Id = 0;  // unique in the process
  QByteArray Data;  // a single face (collections are split before)
  std::string FaceName;
  std::string FamilyName;
  std::string FormatName;
  int GlyphCount = 0;
  int Weight = 400;      // the program's own weight (CSS scale)
  bool Italic = false;   // the program's own slant
};

uint64_t NewFaceId();

// Checks a program with FreeType and fills the family, format, glyph count,
// weight and italic fields; false when FreeType refuses the data.
bool InspectFaceData(FaceData& AFace);

// Glyph indices by name, else by Unicode character (see Font::GlyphIndices).
std::vector<uint16_t> LookUpGlyphs(const FaceData& AFace, const std::vector<std::string>& ANames,
                                   const std::vector<char32_t>& AChars);

// Advance widths of glyphs in ems (see Font::GlyphAdvances).
std::vector<double> LookUpAdvances(const FaceData& AFace, const std::vector<uint16_t>& AGlyphs);

// The registered face of that name, or null.
std::shared_ptr<const FaceData> FindRegisteredFace(std::string_view AFaceName);

// A raw font of the face at about APixelSize pixels, made on and for the
// calling thread (Qt's font engines belong to one thread). The pixel size
// actually used is stored in AUsedPixelSize.
QRawFont RawFontForThread(const FaceData& AFace, double APixelSize, double& AUsedPixelSize);

// For vector output (a PDF or printer painter, GUI thread only): a raw font
// of the face that Qt's PDF engine can embed as a font, or an invalid one when
// the face cannot be printed as text (then it is drawn as outlines).
QRawFont RawFontForPrinting(const FaceData& AFace, double APixelSize);
// AData (an sfnt program) with its "name" table replaced so that its family
// is AFamily; empty when AData is not a well-formed sfnt.
QByteArray RenameSfnt(const QByteArray& AData, const std::string& AFamily);
// AData (a Type 1 program, PFB or PFA) with its font, family and full names
// replaced by AFamily; empty when it is not one.
QByteArray RenameType1(const QByteArray& AData, const std::string& AFamily);

// Bumped whenever a registration ends so per-thread caches drop their fonts.
extern std::atomic<uint64_t> GFontGeneration;

}  // namespace kw::platform

#include "platform/fonts/kwFont.h"

namespace kw::platform {

struct Font::Impl {
  std::shared_ptr<const FaceData> Face;
  std::string RequestedName;
  bool Registered = false;
  bool SyntheticBold = false;
  bool SyntheticItalic = false;
};

}  // namespace kw::platform
