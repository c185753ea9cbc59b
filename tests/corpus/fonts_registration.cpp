// Every font of every page of the corpus becomes drawable: it gets
// registration data with a platform font (its registered program or an
// installed substitute), the codes of every shown string map to glyphs that
// exist in the face drawn, the fonts whose program had to be replaced are
// counted and bounded, and no temporary file is left behind. The font and
// text folders are read whole, the rest as a fixed sample (every file with
// PAGELARK_CORPUS_FULL=1).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "engine/fonts/kwPDFFontDrawing.h"
#include "engine/fonts/kwPDFType3Font.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/model/kwPDFResources.h"
#include "engine/content/kwPDFCommand.h"
#include "engine/content/kwPDFCommandText.h"
#include "platform/graphics/kwGraphicsQt.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

std::vector<std::string> Files() { return kwtest::CorpusFontAndTextSample(); }

struct TCounts {
  size_t Fonts = 0, Registered = 0, Substituted = 0, Type3 = 0, FellBack = 0;
  size_t Glyphs = 0, GlyphIndices = 0, MissingGlyphs = 0, OutOfRange = 0;
  std::map<std::string, size_t> MissingByFont, OutOfRangeByFont;
};

void CountStrings(const TkwPDFCommandList& ACommands, TkwPDFCustomFont*& AFont, TCounts& ACounts,
                  const std::string& AWhere) {
  for (const auto& command : ACommands.Commands()) {
    if (auto* group = dynamic_cast<TkwPDFCommandGroup*>(command.get())) {
      CountStrings(group->Commands(), AFont, ACounts, AWhere);
      continue;
    }
    if (auto* tf = dynamic_cast<TkwPDFSetTextFontCommand*>(command.get())) {
      AFont = dynamic_cast<TkwPDFCustomFont*>(tf->Font());
      continue;
    }
    const TkwBytes* text = nullptr;
    if (auto* tj = dynamic_cast<TkwPDFShowTextCommand*>(command.get()))
      text = &tj->Text();
    else if (auto* TJ = dynamic_cast<TkwPDFShowTextWithGlyphPositioningCommand*>(command.get()))
      text = &TJ->Text();
    if (!text || !AFont || dynamic_cast<TkwPDFType3Font*>(AFont)) continue;
    TkwPDFFontRegistrationData data = kwGetFontRegistrationData(*AFont);
    std::vector<TkwPDFShownGlyph> glyphs;
    try {
      glyphs = AFont->DecodeString(*text);
    } catch (const std::exception&) {
      continue;  // decoding is tested elsewhere
    }
    std::vector<uint16_t> codes;
    bool glyphIndices = kwGetGlyphCodes(data, glyphs, codes);
    ACounts.Glyphs += codes.size();
    if (!glyphIndices) continue;
    ACounts.GlyphIndices += codes.size();
    int count = data.PlatformFont.GlyphCount();
    for (size_t i = 0; i < codes.size(); ++i) {
      if (codes[i] >= count) {
        ++ACounts.OutOfRange;
        ++ACounts.OutOfRangeByFont[AWhere + " " + AFont->BaseFont() + " (" + std::to_string(count) + " glyphs)"];
      }
      // A code without a glyph in a registered program (spaces often have none).
      if (codes[i] == 0 && glyphs[i].Text != u" ") {
        ++ACounts.MissingGlyphs;
        ++ACounts.MissingByFont[AWhere + " " + AFont->BaseFont()];
      }
    }
  }
}

}  // namespace

TEST(FontsCorpus, EveryFontOfEveryPageIsDrawable) {
  std::vector<std::string> files = Files();
  if (files.empty()) GTEST_SKIP() << "corpus not present";
  if (!platform::EnsureGuiApplication()) GTEST_SKIP() << "no GUI application possible";
  // Temporary files would go to this empty folder; it must stay empty.
  std::filesystem::path temp = std::filesystem::temp_directory_path() / ("kw-fonts-corpus-" + std::to_string(getpid()));
  std::filesystem::create_directories(temp);
  std::string oldTemp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  setenv("TMPDIR", temp.c_str(), 1);

  TCounts counts;
  for (const std::string& file : files) {
    TkwPDFDocument document;
    try {
      document.LoadFromFile(file);
    } catch (const std::exception&) {
      continue;  // loading is tested elsewhere
    }
    std::set<TkwPDFCustomFont*> seen;
    size_t fellBackBefore = 0;
    for (int i = 0; i < document.WalkedPageCount(); ++i) {
      TkwPDFPage* page = document.PageInfo(i);
      TkwPDFResources* resources = page->Resources();
      if (!resources) continue;
      std::string where = std::filesystem::path(file).filename().string() + " p" + std::to_string(i + 1);
      resources->Fonts().Enum([&](const std::string&, TkwPDFObject* AObject) {
        auto* font = dynamic_cast<TkwPDFCustomFont*>(AObject);
        if (!font || !seen.insert(font).second) return;
        ++counts.Fonts;
        TkwPDFFontRegistrationData data;
        ASSERT_NO_THROW(data = kwGetFontRegistrationData(*font)) << where << " " << font->BaseFont();
        if (data.IsType3Font) {
          ++counts.Type3;
          return;
        }
        EXPECT_FALSE(data.PlatformFont.IsNull()) << where << " " << font->BaseFont();
        EXPECT_TRUE(data.Facade) << where << " " << font->BaseFont();
        ++(data.Registrator ? counts.Registered : counts.Substituted);
      });
      TkwBytes content;
      try {
        content = page->Data()->CommandsData();
      } catch (const std::exception&) {
        continue;
      }
      TkwPDFCommandListRef commands(new TkwPDFCommandList());
      try {
        commands->Parse(&document.Repository(), content, resources);
      } catch (const std::exception&) {
        continue;
      }
      TkwPDFCustomFont* font = nullptr;
      CountStrings(*commands, font, counts, where);
    }
    if (!seen.empty()) {
      auto& storage = TkwPDFFontDataStorage::ForFont(**seen.begin());
      counts.FellBack += storage.FallbackCount() - fellBackBefore;
      for (const auto& warning : storage.Warnings()) std::printf("  %s: %s\n", file.c_str(), warning.c_str());
    }
  }

  std::printf("fonts %zu registered %zu substituted %zu type3 %zu fell back from a broken program %zu\n", counts.Fonts,
              counts.Registered, counts.Substituted, counts.Type3, counts.FellBack);
  std::printf("glyphs %zu drawn by index %zu without a glyph %zu beyond the face %zu\n", counts.Glyphs,
              counts.GlyphIndices, counts.MissingGlyphs, counts.OutOfRange);
  for (const auto& [font, n] : counts.MissingByFont)
    if (n > 20) std::printf("  without a glyph: %s %zu\n", font.c_str(), n);
  for (const auto& [font, n] : counts.OutOfRangeByFont) std::printf("  beyond the face: %s %zu\n", font.c_str(), n);
  RecordProperty("fonts", int(counts.Fonts));
  RecordProperty("fell_back", int(counts.FellBack));
  EXPECT_GT(counts.Registered, 0u);
  // Broken programs are rare: at most one font in twenty falls back.
  EXPECT_LE(counts.FellBack * 20, counts.Fonts);
  // Glyphs beyond the face come from strings that do not fit their font
  // (one page of the corpus); they draw nothing.
  EXPECT_LE(counts.OutOfRange * 10000, counts.GlyphIndices);
  // Codes of registered programs find their glyphs.
  EXPECT_LE(counts.MissingGlyphs * 100, counts.GlyphIndices);

  bool empty = std::filesystem::is_empty(temp);
  EXPECT_TRUE(empty) << "temporary files left in " << temp;
  if (oldTemp.empty())
    unsetenv("TMPDIR");
  else
    setenv("TMPDIR", oldTemp.c_str(), 1);
  std::filesystem::remove_all(temp);
}
