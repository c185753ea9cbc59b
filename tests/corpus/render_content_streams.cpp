// Every content stream of the corpus parses without an exception escaping,
// and a parsed command list written and parsed again is equal to itself.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/document/kwPDFDocument.h"
#include "engine/model/kwPDFPage.h"
#include "engine/content/kwPDFCommand.h"
#include "engine/content/kwPDFCommandPaint.h"
#include "support/kwPDFTemplate.h"

using namespace kw;

namespace {

std::vector<std::string> Files() {
  std::vector<std::string> files;
  std::string dir = kwtest::CorpusDir();
  if (dir.empty()) return files;
  for (const auto& entry : kwtest::CorpusManifest())
    if (entry.Passwords.empty() || entry.Passwords == "-") files.push_back(dir + "/" + entry.Path);
  if (!kwtest::CorpusFull()) {
    // A fixed sample: every fourth file keeps the run short.
    std::vector<std::string> sample;
    for (size_t i = 0; i < files.size(); i += 4) sample.push_back(files[i]);
    files = sample;
  }
  return files;
}

}  // namespace

TEST(RenderCorpus, ContentStreamsParseAndRoundTrip) {
  std::vector<std::string> files = Files();
  if (files.empty()) GTEST_SKIP() << "corpus not present";
  size_t pages = 0, commands = 0, documents = 0;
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
      TkwPDFCommandListRef first(new TkwPDFCommandList());
      // Only errors that are not the stream's fault pass the parser.
      ASSERT_NO_THROW(first->Parse(&document.Repository(), data, page->Resources())) << file << " page " << i + 1;
      if (!damaged && kwtest::HasContent(data)) {
        EXPECT_GT(first->Count(), 0u) << file << " page " << i + 1;
      }
      TkwBytes written = first->ToByteArray();
      TkwPDFCommandListRef second(new TkwPDFCommandList());
      ASSERT_NO_THROW(second->Parse(&document.Repository(), written, page->Resources()));
      // Unregistered operators are not written back and compatibility
      // sections are written flat: compare the commands inside every group
      // one by one, marked content by its tag and properties.
      TkwPDFCommandListRef flatFirst(new TkwPDFCommandList()), flatSecond(new TkwPDFCommandList());
      auto flatten = [](const TkwPDFCommandList& AList, TkwPDFCommandList& AOut, auto& ASelf) -> void {
        for (const auto& c : AList.Commands()) {
          if (dynamic_cast<TkwPDFUnknownCommand*>(c.get())) continue;
          if (auto* marked = dynamic_cast<TkwPDFMarkedContentCommand*>(c.get())) {
            // The tag and properties, without the nested commands.
            AOut.Add(marked->Properties() ? new TkwPDFMarkedContentCommand(marked->Tag(), marked->Properties())
                     : marked->PropertiesName().empty()
                         ? new TkwPDFMarkedContentCommand(marked->Tag())
                         : new TkwPDFMarkedContentCommand(marked->Tag(), nullptr, marked->PropertiesName()));
            ASelf(marked->Commands(), AOut, ASelf);
          } else if (auto* group = dynamic_cast<TkwPDFCommandGroup*>(c.get())) {
            ASelf(group->Commands(), AOut, ASelf);
          }
          else
            AOut.Add(c.get());
        }
      };
      flatten(*first, *flatFirst, flatten);
      flatten(*second, *flatSecond, flatten);
      if (!flatFirst->Equals(*flatSecond)) {
        // Report the first command that differs, as written.
        size_t k = 0;
        while (k < flatFirst->Count() && k < flatSecond->Count() &&
               flatFirst->Items(k)->Equals(*flatSecond->Items(k)))
          ++k;
        auto text = [](const TkwPDFCommandList& L, size_t K) {
          if (K >= L.Count()) return std::string("(end)");
          TkwPDFCommandList one;
          one.Add(L.Items(K));
          TkwBytes b = one.ToByteArray();
          if (auto* im = dynamic_cast<TkwPDFPaintImageCommand*>(L.Items(K)))
            return "image " + std::to_string(im->Data().size()) + " " + std::to_string(im->Decode().size()) + " " +
                   im->Intent() + " " + std::to_string(im->Interpolate()) + " " + im->ColorSpaceName();
          return std::to_string(b.size()) + " bytes: " + std::string(b.begin(), b.begin() + std::min<size_t>(b.size(), 200));
        };
        ADD_FAILURE() << file << " page " << i + 1 << ": command " << k << " of " << flatFirst->Count() << "/"
                      << flatSecond->Count() << ": " << text(*flatFirst, k) << " | " << text(*flatSecond, k);
      }
      ++pages;
      commands += first->GetCommandCount();
    }
  }
  RecordProperty("pages", static_cast<int>(pages));
  RecordProperty("commands", static_cast<int>(commands));
  // The sample is every fourth unencrypted file: most of them load and have pages.
  EXPECT_GE(documents * 10, files.size() * 8) << documents << " of " << files.size() << " files loaded";
  EXPECT_GE(pages, documents);
  EXPECT_GT(commands, pages);
}
