#pragma once
// Registrators hand a font's program to the platform's private font
// registry (from memory, under the font's unique name) and give the data
// the renderer builds its platform font from; a font that cannot be
// registered gets the data of a substitute.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/fonts/kwPDFFontProgramFacade.h"
#include "engine/fonts/kwPDFFontSubstitutionHelper.h"
#include "platform/fonts/kwFont.h"
#include "platform/fonts/kwFontRegistry.h"

namespace kw {

class TkwPDFCustomFont;
class TkwPDFFontCustomRegistrator;

struct TkwPDFFontRegistrationData {
  bool IsType3Font = false;
  bool Italic = false;
  // The face to draw with: the registered face (the font's unique name) or
  // the substitute family.
  std::string Name;
  uint8_t PitchAndFamily = 0;
  // The registrator that owns the platform registration; none for substitutes.
  std::shared_ptr<TkwPDFFontCustomRegistrator> Registrator;
  // True for a registered program: the font's codes map to its glyph indices.
  bool UseEmbeddedEncoding = false;
  int32_t Weight = 400;

  // The font's program facade (its code mapping); nullptr for Type 3 fonts.
  TkwPDFFontProgramFacadeRef Facade;
  // Composite (Type 0) font: the shown values are CIDs.
  bool IsComposite = false;
  // The font to draw with, made while the face is registered; immutable and
  // shared freely between threads. Null for Type 3 fonts or when the system
  // has no font at all.
  platform::Font PlatformFont;
  // A simple font drawn with a substitute: the substitute's glyph for each
  // code 0-255 (by glyph name, else by character; 0 for none). Empty when
  // the substitute's glyphs cannot be looked up (codes then go as characters).
  std::vector<uint16_t> SubstituteGlyphs;
  // With SubstituteGlyphs: the horizontal scale that narrows each code's
  // substitute glyph to the font's own width where the substitute is wider
  // (1 elsewhere); empty when no code needs it.
  std::vector<double> SubstituteScales;

  static TkwPDFFontRegistrationData Create(std::string AName, int32_t AWeight, bool AItalic, uint8_t APitchAndFamily,
                                           bool AUseEmbeddedEncoding,
                                           std::shared_ptr<TkwPDFFontCustomRegistrator> ARegistrator,
                                           bool AIsType3Font);
};

class TkwPDFFontCustomRegistrator {
public:
  TkwPDFFontCustomRegistrator(const TkwPDFCustomFont& AFont, const TkwPDFGDIFontSubstitutionHelper& AHelper)
      : FFont(&AFont), FFontSubstitutionHelper(&AHelper) {}
  virtual ~TkwPDFFontCustomRegistrator() = default;
  TkwPDFFontCustomRegistrator(const TkwPDFFontCustomRegistrator&) = delete;
  TkwPDFFontCustomRegistrator& operator=(const TkwPDFFontCustomRegistrator&) = delete;

  // Registers the program; the face name, empty when nothing was registered.
  virtual std::string Register() = 0;
  virtual void Unregister() = 0;
  virtual TkwPDFFontRegistrationData CreateSubstituteFontData() const;

protected:
  // Only valid while the font lives (registration runs while it is used).
  const TkwPDFCustomFont* FFont;
  const TkwPDFGDIFontSubstitutionHelper* FFontSubstitutionHelper;
};

// Registers a font file held in memory.
class TkwPDFFontInMemoryRegistrator : public TkwPDFFontCustomRegistrator {
public:
  TkwPDFFontInMemoryRegistrator(const TkwPDFCustomFont& AFont, const TkwPDFGDIFontSubstitutionHelper& AHelper,
                                TkwBytes AFontFileData);
  ~TkwPDFFontInMemoryRegistrator() override;
  std::string Register() override;
  void Unregister() override;
  platform::FontHandle FontHandle() const { return FFontHandle; }

protected:
  TkwBytes FFontFileData;
  platform::FontHandle FFontHandle = 0;
};

class TkwPDFTrueTypeFontRegistrator : public TkwPDFFontInMemoryRegistrator {
public:
  using TkwPDFFontInMemoryRegistrator::TkwPDFFontInMemoryRegistrator;
  // The installed family by the font's names, never "Symbol".
  TkwPDFFontRegistrationData CreateSubstituteFontData() const override;
};

class TkwPDFOpenTypeFontRegistrator : public TkwPDFFontInMemoryRegistrator {
public:
  using TkwPDFFontInMemoryRegistrator::TkwPDFFontInMemoryRegistrator;
  TkwPDFFontRegistrationData CreateSubstituteFontData() const override;
};

// A Type 1 program, registered from memory as a PFB file (FreeType reads
// Type 1 data from memory, so no files are written).
class TkwPDFType1FontRegistrator : public TkwPDFFontInMemoryRegistrator {
public:
  TkwPDFType1FontRegistrator(const TkwPDFCustomFont& AFont, const TkwPDFGDIFontSubstitutionHelper& AHelper,
                             const TkwType1FontFileData& AFontFile);
  TkwPDFFontRegistrationData CreateSubstituteFontData() const override;
  const std::string& FontName() const { return FFontName; }

private:
  std::string FFontName;
};

// The registrator for a font's facade (nullptr for Type 3 fonts).
std::shared_ptr<TkwPDFFontCustomRegistrator> kwCreateFontRegistrator(const TkwPDFGDIFontSubstitutionHelper& AHelper,
                                                                     const TkwPDFCustomFont& AFont,
                                                                     const TkwPDFFontProgramFacade* AFacade);

// Registers with ARegistrator; the registered face's data, or the
// substitute's data (and the registrator is not kept) when that fails.
TkwPDFFontRegistrationData kwRegisterFont(const std::shared_ptr<TkwPDFFontCustomRegistrator>& ARegistrator,
                                          const TkwPDFCustomFont& AFont);

}  // namespace kw
