/*
 * Builds PDF test files from text templates: BuildPDF fills each @LENGTH placeholder with the byte
 * length of the stream that follows it, adds a header when the template has none and, if asked,
 * appends a cross-reference table or stream, trailer, startxref and %%EOF from the object headers
 * it finds. BuildPDFBytes returns the same result as bytes, Hex spells bytes as upper-case hex and
 * OffsetOf finds text or throws. The corpus helpers find a sample directory through environment
 * variables or the source tree, read its tab-separated manifest, pull passwords out of its
 * free-text column and pick a subset of files.
 */
#include "support/kwPDFTemplate.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace kwtest {
namespace {

// Each pass replaces the first @LENGTH left, so the loop ends when none remain; the length counts
// from after the end-of-line behind the next "stream" to before the end-of-line ahead of
// "endstream", e.g. "stream\nabc\nendstream" gives 3.
std::string ReplaceLengths(const std::string& ABody) {
  std::string out = ABody;
  size_t at;
  while ((at = out.find("@LENGTH")) != std::string::npos) {
    size_t stream = out.find("stream", at);
    if (stream == std::string::npos) throw std::runtime_error("@LENGTH without stream");
    size_t dataStart = stream + 6;
    // The keyword is followed by CRLF or by one byte, which is assumed to be the line end.
    if (out.compare(dataStart, 2, "\r\n") == 0)
      dataStart += 2;
    else
      dataStart += 1;
    size_t end = out.find("endstream", dataStart);
    if (end == std::string::npos) throw std::runtime_error("stream without endstream");
    size_t dataEnd = end;
    if (dataEnd > dataStart && out[dataEnd - 1] == '\n') --dataEnd;
    if (dataEnd > dataStart && out[dataEnd - 1] == '\r') --dataEnd;
    out.replace(at, 7, std::to_string(dataEnd - dataStart));
  }
  return out;
}

}  // namespace

std::string BuildPDF(const std::string& ATemplate, const TPDFOptions& AOptions) {
  std::string body = ReplaceLengths(ATemplate);
  // rfind at position 0 tests only the start, so a template that already begins with %PDF keeps
  // its own header and binary comment line.
  std::string out = body.rfind("%PDF", 0) == 0 ? body : "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n" + body;
  if (!out.empty() && out.back() != '\n') out += '\n';
  // Without AppendXRef no cross-reference data or trailer is added; the template must bring its
  // own.
  if (!AOptions.AppendXRef) return out;
  // Object headers at the start of a line.
  std::map<int, std::pair<size_t, int>> objects;
  std::regex header(R"((^|[\r\n])(\d+) (\d+) obj)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), header); it != std::sregex_iterator(); ++it) {
    // Group 2 starts after any preceding line break, so the offset points at the object number's
    // first digit; a repeated object number keeps the last header's offset.
    size_t pos = static_cast<size_t>(it->position(2));
    objects[std::stoi((*it)[2])] = {pos, std::stoi((*it)[3])};
  }
  // One past the highest object number, e.g. objects 1, 2 and 5 give 6, with 0, 3 and 4 written as
  // free entries.
  int size = objects.empty() ? 1 : objects.rbegin()->first + 1;
  // Taken before anything is appended, so startxref points at the first byte of the xref keyword
  // or the stream object.
  size_t xrefOffset = out.size();
  if (AOptions.XRef == TXRefKind::Table) {
    std::ostringstream x;
    x << "xref\n0 " << size << "\n";
    // Each entry is 20 bytes, 10 + 1 + 5 + 1 + 1 + 2, which fits the buffer.
    char line[32];
    for (int n = 0; n < size; ++n) {
      auto it = objects.find(n);
      if (it == objects.end())
        std::snprintf(line, sizeof line, "%010d %05d f\r\n", 0, n == 0 ? 65535 : 0);
      else
        std::snprintf(line, sizeof line, "%010zu %05d n\r\n", it->second.first, it->second.second);
      x << line;
    }
    x << "trailer\n<< /Size " << size << " " << AOptions.TrailerEntries << " >>\n";
    out += x.str();
  } else {
    // An uncompressed cross-reference stream, W [1 4 2], as object `size`.
    std::string data;
    // Seven big-endian bytes per entry, matching W [1 4 2]: the type, a four-byte offset and a
    // two-byte generation.
    auto put = [&](int type, uint64_t f2, int f3) {
      data += char(type);
      for (int i = 3; i >= 0; --i) data += char((f2 >> (8 * i)) & 0xFF);
      data += char((f3 >> 8) & 0xFF);
      data += char(f3 & 0xFF);
    };
    // Runs one past size so the cross-reference stream, numbered size, gets its own in-use entry;
    // hence /Size is size + 1.
    for (int n = 0; n <= size; ++n) {
      auto it = objects.find(n);
      if (n == size)
        put(1, xrefOffset, 0);
      else if (it == objects.end())
        put(0, 0, n == 0 ? 65535 : 0);
      else
        put(1, it->second.first, it->second.second);
    }
    std::ostringstream x;
    x << size << " 0 obj\n<< /Type /XRef /Size " << size + 1 << " /W [1 4 2] /Length " << data.size() << " "
      << AOptions.TrailerEntries << " >>\nstream\n"
      << data << "\nendstream\nendobj\n";
    out += x.str();
  }
  out += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
  return out;
}

std::vector<uint8_t> BuildPDFBytes(const std::string& ATemplate, const TPDFOptions& AOptions) {
  std::string s = BuildPDF(ATemplate, AOptions);
  return std::vector<uint8_t>(s.begin(), s.end());
}

std::string Hex(const std::vector<uint8_t>& AData) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(AData.size() * 2);
  for (uint8_t b : AData) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

size_t OffsetOf(const std::string& AData, const std::string& AText) {
  size_t p = AData.find(AText);
  if (p == std::string::npos) throw std::runtime_error("text not found: " + AText);
  return p;
}

std::string CorpusDir() {
  // The environment variable wins; otherwise the directory is used only if it holds MANIFEST.tsv,
  // and an empty string means no corpus.
  if (const char* env = std::getenv("PAGELARK_CORPUS")) return env;
  std::filesystem::path p = std::filesystem::path(PAGELARK_SOURCE_DIR) / ".." / "shared" / "corpus";
  if (std::filesystem::exists(p / "MANIFEST.tsv")) return std::filesystem::weakly_canonical(p).string();
  return {};
}

std::vector<TCorpusEntry> CorpusManifest() {
  std::vector<TCorpusEntry> out;
  std::string dir = CorpusDir();
  if (dir.empty()) return out;
  std::ifstream in(dir + "/MANIFEST.tsv");
  std::string line;
  // Skips the header row.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cols;
    std::stringstream ss(line);
    std::string col;
    while (std::getline(ss, col, '\t')) cols.push_back(col);
    // Short rows are padded with empty columns, so reading column 5 never goes out of range.
    cols.resize(8);
    out.push_back({cols[0], cols[3], cols[4], cols[5]});
  }
  return out;
}

// E.g. "user=abc; owner=x" with kind "user" gives "abc"; "(empty)" gives an empty string and true,
// while "unknown" or "same as ..." give false.
bool ManifestPassword(const std::string& APasswords, const std::string& AKind, std::string& AValue) {
  size_t at = APasswords.find(AKind + "=");
  if (at == std::string::npos) return false;
  std::string value = APasswords.substr(at + AKind.size() + 1);
  // The text ends at the next field, the peer's note or the code-point spelling.
  value = value.substr(0, std::min({value.find(';'), value.find(" ["), value.find(" (U+")}));
  if (value == "unknown" || value.rfind("same as", 0) == 0) return false;
  AValue = value == "(empty)" ? std::string() : value;
  return true;
}

std::string UserPassword(const TCorpusEntry& AEntry) {
  std::string value;
  // An absent or unusable entry also gives an empty string, the same as an empty password.
  return ManifestPassword(AEntry.Passwords, "user", value) ? value : std::string();
}

// A % starts a comment up to the next CR or LF; any other byte that is not a space, tab, form feed
// or NUL counts, so "%PDF\n \n" has no content.
bool HasContent(const std::vector<uint8_t>& AData) {
  bool comment = false;
  for (uint8_t c : AData) {
    if (c == '\r' || c == '\n') comment = false;
    else if (c == '%') comment = true;
    else if (!comment && c != ' ' && c != '\t' && c != '\f' && c != 0) return true;
  }
  return false;
}

bool CorpusFull() {
  const char* env = std::getenv("PAGELARK_CORPUS_FULL");
  // Only the exact value "1" switches it on.
  return env && std::string(env) == "1";
}

std::vector<std::string> CorpusFontAndTextSample() {
  std::vector<std::string> files;
  std::string dir = CorpusDir();
  if (dir.empty()) return files;
  size_t other = 0;
  for (const auto& entry : CorpusManifest()) {
    // Keeps only entries whose password column is empty or "-".
    if (!entry.Passwords.empty() && entry.Passwords != "-") continue;
    bool fontsOrText = entry.Path.rfind("fonts/", 0) == 0 || entry.Path.rfind("text/", 0) == 0;
    // Font and text files are always kept; of the others only every sixth (the 1st, 7th, 13th and
    // so on) unless the full corpus is requested, in which case the counter is not advanced.
    if (fontsOrText || CorpusFull() || other++ % 6 == 0) files.push_back(dir + "/" + entry.Path);
  }
  return files;
}

}  // namespace kwtest
