// Every embedded font program of the corpus: it is parsed without an
// exception escaping, and every program that FreeType loads as read still
// loads after the repair or rebuild the engine applies before registering
// it (TrueType: new cmap, name and metrics; CFF: rewritten and wrapped into
// OpenType; Type 1: clear text regenerated, written as PFB). A fixed sample
// of files by default, every file with PAGELARK_CORPUS_FULL=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>

#include "engine/model/kwPDFDocumentRepository.h"
#include "engine/fonts/kwFontFileHelper.h"
#include "engine/fonts/kwPDFType1FontClassicFontProgram.h"
#include "engine/fonts/kwType1FontCompactFontProgram.h"
#include "platform/fonts/kwFontRegistry.h"

using namespace kw;

namespace {

const std::string kCorpus = std::string(PAGELARK_SOURCE_DIR) + "/../shared/corpus";

const std::set<std::string> kSample = {
    "fonts/type1-fontfile_pdflatex.pdf",
    "fonts/type1c-cff_fontfile3.pdf",
    "fonts/cid-cff_cidfonttype0c_text-clip.pdf",
    "fonts/opentype-cff_fontfile3-opentype.pdf",
    "fonts/opentype_embedded-font.pdf",
    "fonts/truetype-embedded-full_word-acrobat.pdf",
    "fonts/truetype-embedded-subset_word-acrobat.pdf",
    "fonts/truetype-no-tounicode.pdf",
    "fonts/cidfonttype2-identity-h_multiscript.pdf",
    "fonts/mmtype1.pdf",
    "text/multicolumn_latex.pdf",
    "text/rtl-arabic_amiri-documentation.pdf",
    "xref/classic-table_libreoffice-writer.pdf",
};

std::vector<std::string> CorpusFiles(bool AFull) {
  std::vector<std::string> out;
  std::ifstream manifest(kCorpus + "/MANIFEST.tsv");
  std::string line;
  std::getline(manifest, line);
  while (std::getline(manifest, line)) {
    std::string path = line.substr(0, line.find('\t'));
    if (!path.empty() && (AFull || kSample.count(path))) out.push_back(path);
  }
  return out;
}

int FreeTypeGlyphs(const TkwBytes& AData) {
  static int counter = 0;
  std::string name = "kwCorpusFont" + std::to_string(++counter);
  auto handle = platform::FontRegistry::RegisterFromMemory(name, AData);
  if (!handle) return 0;
  int glyphs = platform::FontRegistry::Lookup(name)->GlyphCount;
  platform::FontRegistry::Unregister(handle);
  return glyphs;
}

struct TTally {
  int Programs = 0, AcceptedBefore = 0, AcceptedAfter = 0, Rejected = 0;
  std::map<std::string, int> Kinds;
  std::vector<std::string> Regressions;
  std::vector<std::string> GlyphCountChanges;
};

// The bytes that are registered for a program, as the engine prepares them.
TkwBytes Prepared(const std::string& AKind, const TkwBytes& AData, TkwPDFDictionary& AStream,
                  TkwPDFDictionary& ADescriptor, int& ARejected, bool& AIndexedByCID) {
  std::array<double, 4> box{};
  auto r = ADescriptor.GetRectangle("FontBBox");
  box = {r.FLeft, r.FBottom, r.FRight, r.FTop};
  int32_t flags = ADescriptor.GetInteger("Flags", 0);
  if (AKind == "Type1") {
    TkwType1FontFileData file;
    try {
      file = TkwType1FontFileData::Parse(AStream, AData);
    } catch (const EkwPDFAbortException&) {
      file = TkwType1FontFileData::Create(AData, int64_t(AData.size()), 0, 0);
    }
    auto program = TkwPDFType1FontClassicFontProgram::Parse(ADescriptor.GetName("FontName"), file);
    if (!program) {
      ++ARejected;
      return AData;  // kept as read
    }
    program->Validate(box, "KWTEST+Corpus");
    TkwGlyphNameArray names;
    program->GetSimpleMapping(names, true, {});
    return kwCreatePfbFile(file.WithPlainText(program->ToPostScript()));
  }
  TkwBytes cff = AKind == "CFF" ? AData : TkwFontFile::GetCFFData(AData);
  if (!cff.empty()) {
    auto program = TkwType1FontCompactFontProgram::Parse(TkwType1FontCompactFontProgram::GetValidCFFData(cff));
    if (!program) {
      ++ARejected;
      return AData;
    }
    program->Validate();
    // FreeType numbers the glyphs of a bare CID-keyed program by CID, of
    // the OpenType wrapper by glyph index: the counts differ.
    AIndexedByCID = program->IsCIDFont() && AKind == "CFF";
    if (auto* cid = dynamic_cast<TkwType1FontCompactCIDFontProgram*>(program.get()))
      cid->GetCompositeMapping({});
    else
      program->GetSimpleMapping({}, true, {});
    TkwOpenTypeFileParameters parameters;
    parameters.UniqueName = "KWTEST+Corpus";
    parameters.HasDescriptor = true;
    parameters.FontBBox = box;
    parameters.Flags = uint32_t(flags);
    parameters.Ascent = ADescriptor.GetDouble("Ascent", 0);
    parameters.Descent = ADescriptor.GetDouble("Descent", 0);
    parameters.ItalicAngle = ADescriptor.GetDouble("ItalicAngle", 0);
    return TkwFontFileHelper::CreateOpenTypeFile(program->Write(), parameters);
  }
  try {
    TkwFontFile file(AData);
    TkwGlyphNameArray names;
    TkwFontFileHelper::GetSimpleMapping(file, names, (flags & 4) != 0, {});
    return TkwFontFileHelper::PrepareForRegistration(file, "KWTEST+Corpus", (flags & 4) != 0, &box);
  } catch (const EkwPDFException&) {
    ++ARejected;
    return AData;
  }
}

void ScanDescriptor(const std::string& APath, TkwPDFDictionary* ADescriptor, std::set<const void*>& ASeen,
                    TTally& ATally) {
  if (!ADescriptor || !ASeen.insert(ADescriptor).second) return;
  for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
    TkwPDFStream* stream = nullptr;
    TkwBytes program;
    try {
      stream = ADescriptor->GetStream(key);
      if (!stream) continue;
      program = stream->UncompressedData();
    } catch (const std::exception&) {
      continue;
    }
    std::string kind = std::string(key) == "FontFile" ? "Type1" : std::string(key) == "FontFile2" ? "TrueType" : "";
    if (kind.empty()) kind = stream->Dictionary()->GetName("Subtype") == "OpenType" ? "OpenType" : "CFF";
    ++ATally.Programs;
    ++ATally.Kinds[kind];
    int before = FreeTypeGlyphs(program);
    if (before) ++ATally.AcceptedBefore;
    TkwBytes prepared;
    bool indexedByCID = false;
    try {
      prepared = Prepared(kind, program, *stream->Dictionary(), *ADescriptor, ATally.Rejected, indexedByCID);
    } catch (const std::exception& e) {
      ADD_FAILURE() << APath << " " << ADescriptor->GetName("FontName") << " " << kind << ": " << e.what();
      continue;
    }
    int after = FreeTypeGlyphs(prepared);
    if (after) ++ATally.AcceptedAfter;
    if (before && !after) ATally.Regressions.push_back(APath + " " + ADescriptor->GetName("FontName") + " " + kind);
    if (before && after && before != after && !indexedByCID)
      ATally.GlyphCountChanges.push_back(APath + " " + ADescriptor->GetName("FontName") + " " + kind + " " +
                                         std::to_string(before) + " -> " + std::to_string(after));
  }
}

// Every font descriptor of the file, found by object number (bounded, as
// damaged files may claim absurd object numbers).
void ScanFile(const std::string& APath, TTally& ATally) {
  std::ifstream in(kCorpus + "/" + APath, std::ios::binary);
  TkwBytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TkwPDFRef<TkwPDFDocumentRepository> repository(new TkwPDFDocumentRepository(std::move(data)));
  try {
    repository->Open(1, [](std::u16string&) { return false; });
  } catch (const std::exception&) {
    return;
  }
  std::set<const void*> seen;
  const int32_t last = std::min<int32_t>(repository->MaxObjectNumber(), 200000);
  for (int32_t n = 1; n <= last; ++n) {
    TkwPDFDictionary* descriptor = nullptr;
    try {
      descriptor = kwAsDictionary(repository->GetObject(n));
    } catch (const std::exception&) {
      continue;
    }
    if (descriptor && descriptor->GetName("Type") == "FontDescriptor") ScanDescriptor(APath, descriptor, seen, ATally);
  }
}

}  // namespace

TEST(CorpusFontPrograms, ParseAndStayLoadable) {
  if (!std::ifstream(kCorpus + "/MANIFEST.tsv")) GTEST_SKIP() << "corpus not present";
  const char* full = std::getenv("PAGELARK_CORPUS_FULL");
  TTally tally;
  for (const auto& path : CorpusFiles(full && std::string(full) == "1")) ScanFile(path, tally);
  std::ostringstream summary;
  summary << "programs " << tally.Programs << ", FreeType accepts " << tally.AcceptedBefore << " as read and "
          << tally.AcceptedAfter << " as prepared; not parsed (kept as read) " << tally.Rejected << ";";
  for (const auto& [kind, count] : tally.Kinds) summary << " " << kind << " " << count;
  std::cout << summary.str() << "\n";
  RecordProperty("summary", summary.str());
  EXPECT_GT(tally.Programs, 0);
  for (const auto& r : tally.Regressions) ADD_FAILURE() << "FreeType refuses the prepared program of " << r;
  for (const auto& r : tally.GlyphCountChanges) ADD_FAILURE() << "glyph count changed: " << r;
}
