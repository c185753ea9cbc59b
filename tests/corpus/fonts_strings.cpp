// Every string shown on every page of the corpus decodes through its font
// without an exception escaping. The font and text folders are read whole,
// the rest as a fixed sample (every file with PAGELARK_CORPUS_FULL=1).
#include <gtest/gtest.h>

#include "engine/fonts/kwPDFCustomFont.h"
#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/content/kwPDFCommand.h"
#include "engine/content/kwPDFCommandText.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

std::vector<std::string> Files() { return kwtest::CorpusFontAndTextSample(); }

struct TCounts {
  size_t Strings = 0, Glyphs = 0, WithText = 0, WithoutFont = 0;
};

void Walk(const TkwPDFCommandList& ACommands, TkwPDFCustomFont*& AFont, TCounts& ACounts, const std::string& AWhere) {
  for (const auto& command : ACommands.Commands()) {
    if (auto* group = dynamic_cast<TkwPDFCommandGroup*>(command.get())) {
      Walk(group->Commands(), AFont, ACounts, AWhere);
      continue;
    }
    if (auto* tf = dynamic_cast<TkwPDFSetTextFontCommand*>(command.get())) {
      AFont = dynamic_cast<TkwPDFCustomFont*>(tf->Font());
      continue;
    }
    const TkwBytes* text = nullptr;
    const std::vector<double>* adjustments = nullptr;
    if (auto* tj = dynamic_cast<TkwPDFShowTextCommand*>(command.get())) {
      text = &tj->Text();
    } else if (auto* TJ = dynamic_cast<TkwPDFShowTextWithGlyphPositioningCommand*>(command.get())) {
      text = &TJ->Text();
      adjustments = &TJ->Adjustments();
    }
    if (!text) continue;
    ++ACounts.Strings;
    if (!AFont) {
      ++ACounts.WithoutFont;
      continue;
    }
    std::vector<TkwPDFShownGlyph> glyphs;
    try {
      glyphs = AFont->DecodeString(*text, adjustments);
    } catch (const std::exception& e) {
      ADD_FAILURE() << AWhere << ": " << AFont->BaseFont() << ": " << e.what();
      continue;
    }
    ACounts.Glyphs += glyphs.size();
    for (const auto& g : glyphs) ACounts.WithText += !g.Text.empty();
  }
}

}  // namespace

TEST(FontsCorpus, EveryShownStringDecodes) {
  std::vector<std::string> files = Files();
  if (files.empty()) GTEST_SKIP() << "corpus not present";
  TCounts counts;
  size_t pages = 0, documents = 0;
  for (const std::string& file : files) {
    // Damaged files, and the few form-data files that are not PDF, may fail to load.
    const bool damaged = file.find("/malformed/") != std::string::npos || !file.ends_with(".pdf");
    TkwPDFDocument document;
    try {
      document.LoadFromFile(file);
    } catch (const EkwPDFEncryptionException&) {
      continue;  // a security handler we do not support
    } catch (const std::exception& e) {
      // Loading is tested elsewhere; but a sound file that does not load is a file not compared.
      if (!damaged) ADD_FAILURE() << file << ": " << e.what();
      continue;
    }
    ++documents;
    for (int i = 0; i < document.WalkedPageCount(); ++i) {
      TkwPDFPage* page = document.PageInfo(i);
      TkwBytes data;
      try {
        data = page->Data()->CommandsData();
      } catch (const std::exception&) {
        continue;
      }
      TkwPDFCommandListRef commands(new TkwPDFCommandList());
      std::string where = file + " page " + std::to_string(i + 1);
      // The parser keeps what it read before a damaged spot, and passes on
      // only what is not the stream's fault (memory, logic errors).
      ASSERT_NO_THROW(commands->Parse(&document.Repository(), data, page->Resources())) << where;
      if (!damaged && kwtest::HasContent(data)) {
        EXPECT_GT(commands->Count(), 0u) << where;
      }
      TkwPDFCustomFont* font = nullptr;
      Walk(*commands, font, counts, where);
      ++pages;
    }
  }
  RecordProperty("pages", static_cast<int>(pages));
  RecordProperty("strings", static_cast<int>(counts.Strings));
  RecordProperty("glyphs", static_cast<int>(counts.Glyphs));
  RecordProperty("glyphs_with_text", static_cast<int>(counts.WithText));
  RecordProperty("strings_without_font", static_cast<int>(counts.WithoutFont));
  std::printf("pages %zu strings %zu glyphs %zu with text %zu without font %zu\n", pages, counts.Strings, counts.Glyphs,
              counts.WithText, counts.WithoutFont);
  EXPECT_GT(documents, 0u);
  EXPECT_GT(pages, documents);
  EXPECT_GT(counts.Glyphs, 0u);
  // A string shown before any Tf is a content error; sound files rarely have one.
  EXPECT_LE(counts.WithoutFont * 100, counts.Strings) << counts.WithoutFont << " strings without a font";
  // Most shown glyphs have text: fonts, encodings and maps work together.
  EXPECT_GT(counts.WithText * 10, counts.Glyphs * 8);
}
