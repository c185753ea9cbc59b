#pragma once
// Builds small PDF files from readable templates for tests.
//
// A template is the body of a file: indirect objects written by hand.
//   - "@LENGTH" inside an object stands for the byte length of that
//     object's stream data (between "stream\n" and "\nendstream").
//   - The header "%PDF-1.7" is added unless the template starts with "%PDF".
//   - A cross-reference section listing every "N G obj" header is appended,
//     then the trailer (with /Size and the given entries), startxref and %%EOF.
#include <cstdint>
#include <string>
#include <vector>

namespace kwtest {

enum class TXRefKind { Table, Stream };

struct TPDFOptions {
  std::string TrailerEntries = "/Root 1 0 R";
  TXRefKind XRef = TXRefKind::Table;
  bool AppendXRef = true;
};

std::string BuildPDF(const std::string& ATemplate, const TPDFOptions& AOptions = {});
std::vector<uint8_t> BuildPDFBytes(const std::string& ATemplate, const TPDFOptions& AOptions = {});

// The bytes as upper-case hexadecimal digits, two per byte.
std::string Hex(const std::vector<uint8_t>& AData);

// Offset of the first occurrence of AText in AData (throws when absent).
size_t OffsetOf(const std::string& AData, const std::string& AText);

// The corpus beside the checkout, or "" when it is absent.
std::string CorpusDir();
// Paths (relative to the corpus) from its manifest with their columns.
struct TCorpusEntry {
  std::string Path, Exercises, Passwords, Pages;
};
std::vector<TCorpusEntry> CorpusManifest();
// The user password a manifest entry lists ("" for none, the empty one or an unknown one).
// The "user" or "owner" password of the manifest's password column as UTF-8
// text, "" for the empty one; false when none is given, it is "unknown", or it
// only refers to the other ("same as ...").
bool ManifestPassword(const std::string& APasswords, const std::string& AKind, std::string& AValue);
// The user password, "" when the manifest gives none.
std::string UserPassword(const TCorpusEntry& AEntry);
// True when every corpus file should be used (PAGELARK_CORPUS_FULL=1).
bool CorpusFull();
// The corpus files the font and text tests read: every file of fonts/ and
// text/, and every sixth of the others (all with --full); files that need a
// password are left out.
std::vector<std::string> CorpusFontAndTextSample();

// True when the bytes hold anything but whitespace and comments (a content
// stream with something to parse).
bool HasContent(const std::vector<uint8_t>& AData);

}  // namespace kwtest
