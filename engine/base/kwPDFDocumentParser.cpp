#include "engine/base/kwPDFDocumentParser.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>


namespace kw {
namespace {

using U = TkwPDFUtils;

constexpr int kMaxChainLength = 4096;

uint64_t HeaderKey(int32_t ANumber, int32_t AGeneration) {
  return (uint64_t(uint32_t(ANumber)) << 32) | uint32_t(AGeneration);
}

}  // namespace

void TkwPDFDocumentParser::CalculateHeaderPosition() {
  int64_t start = FPosition;
  int64_t header = Find("%PDF-", start);
  if (header < 0) throw EkwPDFAbortException();
  FPosition = header;
  FPositionOffset = start - header;
}

TkwPDFVersion TkwPDFDocumentParser::ParseVersion(std::string_view AHeader) {
  static const char* kVersions[] = {"1.7", "1.6", "1.5", "1.4", "1.3", "1.2", "1.1", "1.0"};
  for (int i = 0; i < 8; ++i)
    if (AHeader.starts_with(kVersions[i])) return static_cast<TkwPDFVersion>(7 - i);
  return TkwPDFVersion::v1_7;
}

void TkwPDFDocumentParser::ReadVersion(TkwPDFVersion& AVersion) {
  for (;;) {
    if (IsEOF()) throw EkwPDFAbortException();
    std::string line = ReadString();
    if (line.starts_with("%PDF-")) {
      AVersion = ParseVersion(std::string_view(line).substr(5));
      return;
    }
    if (line.empty() || line[0] != '%') throw EkwPDFAbortException();
  }
}

int64_t TkwPDFDocumentParser::ReadCrossReferencesOffset() {
  int64_t searchPoint = -1;
  int64_t eof = Find("%%EOF", Size() > 60 ? Size() - 60 : 0);
  if (eof < 0) {
    // The last %%EOF anywhere after the current position.
    for (int64_t p = Find("%%EOF", FPosition); p >= 0; p = Find("%%EOF", p + 1)) eof = p;
  }
  if (eof >= 0) {
    searchPoint = std::max<int64_t>(0, eof + 5 - 50);
  } else {
    int64_t last = -1;
    for (int64_t p = Find("startxref", FPosition); p >= 0; p = Find("startxref", p + 1)) last = p;
    if (last < 0) throw EkwPDFAbortException();
    searchPoint = last;
  }
  int64_t limit = std::min(Size(), searchPoint + 50);
  int64_t sx = Find("startxref", searchPoint, limit);
  if (sx < 0) {
    // The keyword may start a little before the search window.
    sx = Find("startxref", std::max<int64_t>(0, searchPoint - 20), limit);
    if (sx < 0) return -1;
  }
  SetPosition(sx + 9);
  int c = SkipSpaces();
  if (!U::IsDigit(c)) return -1;
  int64_t value = c - '0';
  for (c = ReadByte(); U::IsDigit(c); c = ReadByte()) {
    value = value * 10 + (c - '0');
    if (value > Size() * 2 + (int64_t(1) << 20)) return -1;
  }
  return value > 0 ? value : -1;
}

bool TkwPDFDocumentParser::ReadCrossReferenceTable(int64_t AOffset) {
  auto xrefAt = [&](int64_t p) {
    if (p < 0 || p >= Size()) return false;
    SetPosition(p);
    try {
      return ReadToken("xref");
    } catch (const EkwPDFAbortException&) {
      return false;
    }
  };
  int64_t found = -1;
  if (xrefAt(AOffset)) {
    found = AOffset;
  } else if (AOffset >= 61) {
    for (int64_t d = 1; d <= 60 && found < 0; ++d)
      if (xrefAt(AOffset - d)) {
        found = AOffset - d;
        FPositionOffset += d;
      }
  }
  if (found < 0 && AOffset + 60 < Size()) {
    for (int64_t d = 1; d <= 60 && found < 0; ++d)
      if (xrefAt(AOffset + d)) {
        found = AOffset + d;
        FPositionOffset += d;
        FIsNegativePositionOffset = false;
      }
  }
  if (found < 0) return false;
  if (found != AOffset)
    FRepository->Warnings().Add("Cross-reference table found " + std::to_string(std::abs(found - AOffset)) +
                                    (found < AOffset ? " bytes before" : " bytes after") +
                                    " where startxref points",
                                kwNoObjectNumber, found);
  SetPosition(found);
  ReadToken("xref");

  // Entries are collected first: an unreadable table stores nothing.
  struct TEntry {
    int64_t Number, Offset, Generation;
    char Type;
  };
  std::vector<TEntry> entries;
  try {
    for (;;) {
      int64_t save = FPosition;
      int c = SkipSpaces();
      FPosition = save;
      if (!U::IsDigit(c)) break;
      int64_t first = ReadNumber();
      int64_t count = ReadNumber();
      if (count < 0 || count > Size() / 18 + 1) return false;
      size_t subStart = entries.size();
      for (int64_t i = 0; i < count; ++i) {
        int c0 = SkipSpaces();
        if (!U::IsHexDigit(c0)) return false;
        int64_t offset = U::ByteToHexDigit(c0);
        for (int k = 1; k < 10; ++k) offset = offset * 10 + U::ByteToHexDigit(ReadByte());
        if (ReadByte() != ' ') return false;
        int64_t generation = 0;
        for (int k = 0; k < 5; ++k) generation = generation * 10 + U::ByteToHexDigit(ReadByte());
        if (ReadByte() != ' ') return false;
        int type = ReadByte();
        int e1 = ReadByte();
        if (e1 == '\r' || e1 == ' ') {
          int e2 = ReadByte();
          if (e2 != '\n' && e2 != '\r') return false;
        } else if (e1 != '\n') {
          return false;
        }
        if (FIsNegativePositionOffset) offset -= FPositionOffset;
        entries.push_back({first + i, offset, generation, static_cast<char>(type)});
      }
      // A subsection wrongly starting at 1 with the head of the free list.
      if (first == 1 && count > 0 && entries[subStart].Offset + (FIsNegativePositionOffset ? FPositionOffset : 0) == 0 &&
          entries[subStart].Generation == 65535 && entries[subStart].Type == 'f')
        for (size_t k = subStart; k < entries.size(); ++k) --entries[k].Number;
    }
  } catch (const EkwPDFAbortException&) {
    return false;
  }
  for (auto& e : entries) {
    if (e.Number < 0 || e.Number > INT32_MAX || e.Generation > INT32_MAX) continue;
    int32_t n = static_cast<int32_t>(e.Number), g = static_cast<int32_t>(e.Generation);
    if (e.Type == 'n')
      FRepository->AddEntry(n, {e.Offset, g, TkwPDFCrossReferenceEntry::ckInUse});
    else if (e.Type == 'f')
      FPendingFree.push_back({n, g, e.Offset});
  }
  return true;
}

void TkwPDFDocumentParser::StorePendingFree() {
  for (auto& f : FPendingFree)
    FRepository->AddEntry(f.Number, {f.Offset, f.Generation, TkwPDFCrossReferenceEntry::ckFree});
  FPendingFree.clear();
}

TkwPDFDictionaryRef TkwPDFDocumentParser::ParseTrailerAt(int64_t AFrom) {
  int64_t t = Find("trailer", AFrom);
  if (t < 0) return nullptr;
  int64_t end = Find("startxref", t);
  if (end < 0) end = Size();
  TkwBytes data(File().begin() + t + 7, File().begin() + end);
  TkwPDFStructureParser parser(FRepository, data);
  TkwPDFDictionaryRef dict;
  try {
    dict = parser.ReadDictionary();
  } catch (const EkwPDFAbortException&) {
    return nullptr;
  }
  return dict;
}

bool TkwPDFDocumentParser::ReadXRefStreamEntries(TkwPDFStream* AStream) {
  TkwPDFDictionary* dict = AStream->Dictionary();
  TkwPDFArray* w = dict->GetArray("W");
  if (!w || w->Count() != 3 || dict->GetName("Type") != "XRef") return false;
  int widths[3];
  for (int i = 0; i < 3; ++i) {
    widths[i] = U::ConvertToInt(w->GetElement(static_cast<size_t>(i)));
    if (widths[i] < 0 || widths[i] > 8) throw EkwPDFException();
  }
  std::vector<TkwPDFCrossReferenceIndexDescription> sections;
  if (TkwPDFArray* index = dict->GetArray("Index")) {
    if (index->Count() % 2 == 0)
      for (size_t i = 0; i + 1 < index->Count(); i += 2) {
        int64_t start = U::ConvertToInt(index->GetElement(i)), count = U::ConvertToInt(index->GetElement(i + 1));
        if (U::IsIntegerValid(start) && U::IsIntegerValid(count) && start >= 0 && count >= 0)
          sections.push_back({start, count});
      }
  } else {
    int32_t size = dict->GetInteger("Size", kwInvalidValue);
    if (!U::IsIntegerValid(size) || size <= 0) throw EkwPDFAbortException();
    sections.push_back({0, size});
  }
  const int entrySize = widths[0] + widths[1] + widths[2];
  if (entrySize == 0) return true;
  TkwBytes data = AStream->UncompressData(false);
  size_t pos = 0;
  auto field = [&](int width) {
    uint64_t v = 0;
    for (int i = 0; i < width; ++i) v = (v << 8) | data[pos++];
    return v;
  };
  for (auto& s : sections) {
    for (int64_t i = 0; i < s.Count; ++i) {
      if (pos + static_cast<size_t>(entrySize) > data.size()) throw EkwPDFException();
      uint64_t type = widths[0] == 0 ? 1 : field(widths[0]);
      uint64_t f2 = field(widths[1]);
      uint64_t f3 = field(widths[2]);
      int64_t number = s.StartNumber + i;
      if (number > INT32_MAX) break;
      int32_t n = static_cast<int32_t>(number);
      const auto generation = static_cast<int32_t>(f3 & 0x7FFFFFFF);
      const auto offset = static_cast<int64_t>(f2 & INT64_MAX);
      if (type == 0)
        FRepository->AddEntry(n, {offset, generation, TkwPDFCrossReferenceEntry::ckFree});
      else if (type == 1)
        FRepository->AddEntry(n, {offset, generation, TkwPDFCrossReferenceEntry::ckInUse});
      else if (type == 2 && f2 <= INT32_MAX && f3 <= INT32_MAX)
        FRepository->AddEntry(n, {offset, static_cast<int32_t>(f3), TkwPDFCrossReferenceEntry::ckInStream});
    }
  }
  return true;
}

TkwPDFDictionaryRef TkwPDFDocumentParser::ReadCrossReferenceStream(int64_t AOffset) {
  TkwPDFBaseRef object;
  for (int64_t offset : {AOffset - FPositionOffset, AOffset}) {
    if (offset < 0 || offset >= Size()) continue;
    try {
      object = ReadObject(offset);
    } catch (const EkwPDFAbortException&) {
      object = nullptr;
    }
    if (kwAsStream(object.get())) break;
    if (FPositionOffset == 0) break;
  }
  auto* stream = kwAsStream(object.get());
  if (!stream) return nullptr;
  ReadXRefStreamEntries(stream);
  return TkwPDFDictionaryRef(stream->Dictionary());
}

TkwPDFDictionaryRef TkwPDFDocumentParser::ReadTrailer(int64_t AOffset) {
  int64_t corrected = AOffset - FPositionOffset;
  if (corrected <= 0) corrected = 0;
  FPendingFree.clear();
  if (ReadCrossReferenceTable(corrected)) {
    TkwPDFDictionaryRef trailer = ParseTrailerAt(FPosition);
    // A hybrid file lists the objects of its object streams in a
    // cross-reference stream named by "XRefStm"; its entries take the place
    // of the table's free entries for the same numbers.
    if (trailer) {
      int32_t xrefStm = trailer->GetInteger("XRefStm", kwInvalidValue);
      if (U::IsIntegerValid(xrefStm) && xrefStm > 0) {
        try {
          ReadCrossReferenceStream(xrefStm);
        } catch (const EkwPDFError& e) {
          FRepository->Warnings().Add("XRefStm cross-reference stream skipped", e);
        }
      }
    }
    StorePendingFree();
    return trailer;
  }
  return ReadCrossReferenceStream(AOffset);
}

TkwPDFDictionaryRef TkwPDFDocumentParser::ReadTrailerChain(int64_t AOffset) {
  TkwPDFDictionaryRef newest;
  std::unordered_set<int64_t> visited;
  int64_t offset = AOffset;
  for (int i = 0; i < kMaxChainLength && offset > 0 && visited.insert(offset).second; ++i) {
    TkwPDFDictionaryRef trailer = ReadTrailer(offset);
    if (!trailer) break;
    if (!newest) newest = trailer;
    TkwPDFBase* prev = trailer->GetValue("Prev");
    auto* n = kwAsNumber(prev);
    if (!n || !U::IsIntegerValid(n->AsDouble()) || n->AsDouble() <= 0) break;
    offset = static_cast<int64_t>(n->AsDouble());
  }
  return newest;
}

TkwPDFRef<TkwPDFReference> TkwPDFDocumentParser::ReadObjectSlot(int64_t AOffset, int64_t* AEnd) {
  SetPosition(AOffset);
  int64_t n = ReadNumber();
  int64_t g = ReadNumber();
  if (n > INT32_MAX || g > INT32_MAX || !ReadToken("obj")) throw EkwPDFAbortException();
  int64_t bodyStart = FPosition;
  int64_t endobj = Find("endobj", bodyStart);
  int64_t end = endobj < 0 ? Size() : endobj;
  bool innerHeader = false;
  for (int64_t h = Find(" obj", bodyStart, end); h >= 0; h = Find(" obj", h + 1, end))
    if (h > 0 && U::IsDigit(File()[static_cast<size_t>(h - 1)])) {
      innerHeader = true;
      end = h;
      break;
    }
  if (innerHeader) {
    // No endobj before the next object: the object ends at its endstream or,
    // without one, where the next object's header begins.
    int64_t es = Find("endstream", bodyStart, end);
    if (es >= 0) {
      end = es + 9;
    } else {
      while (end > bodyStart && U::IsDigit(File()[static_cast<size_t>(end - 1)])) --end;
      while (end > bodyStart && U::IsDigit(File()[static_cast<size_t>(end - 1)]) == false &&
             File()[static_cast<size_t>(end - 1)] == ' ')
        --end;
      while (end > bodyStart && U::IsDigit(File()[static_cast<size_t>(end - 1)])) --end;
    }
  } else if (endobj >= 0) {
    end = endobj + 6;
  }
  if (AEnd) *AEnd = end;
  return TkwPDFRef<TkwPDFReference>(
      new TkwPDFReference(static_cast<int32_t>(n), static_cast<int32_t>(g), AOffset, false, true));
}

TkwPDFDictionaryRef TkwPDFDocumentParser::FindObjects() {
  FRepository->RemoveCorruptedObjects();
  const TkwPDFFileBytes& f = File();
  const int64_t size = Size();
  int64_t remembered = -1;
  int64_t p = 0;
  std::unordered_map<int32_t, bool> lineStarts;
  auto startsWith = [&](int64_t at, std::string_view s) {
    return at + static_cast<int64_t>(s.size()) <= size && std::memcmp(f.data() + at, s.data(), s.size()) == 0;
  };
  while (p < size) {
    int c = f[static_cast<size_t>(p)];
    if (U::IsWhiteSpace(c)) {
      ++p;
    } else if (c == '%') {
      while (p < size && f[static_cast<size_t>(p)] != '\r' && f[static_cast<size_t>(p)] != '\n') ++p;
    } else if (startsWith(p, "startxref")) {
      remembered = p;
      p += 9;
    } else if (startsWith(p, "xref")) {
      remembered = p + 4;
      // The table's lines hold only numbers and the letters n and f; the
      // scan goes on at the first other line (the trailer, or the objects
      // of a file whose table was cut short or overwritten).
      p += 4;
      while (p < size) {
        int64_t line = p;
        bool table = true;
        while (p < size && f[static_cast<size_t>(p)] != '\n' && f[static_cast<size_t>(p)] != '\r') {
          int b = f[static_cast<size_t>(p)];
          if (!U::IsDigit(b) && b != ' ' && b != 'n' && b != 'f') table = false;
          ++p;
        }
        if (!table) {
          p = line;
          break;
        }
        while (p < size && (f[static_cast<size_t>(p)] == '\n' || f[static_cast<size_t>(p)] == '\r')) ++p;
      }
    } else if (U::IsDigit(c) && (p == 0 || !U::IsRegular(f[static_cast<size_t>(p - 1)]))) {
      int64_t end = p + 1;
      try {
        TkwPDFRef<TkwPDFReference> slot = ReadObjectSlot(p, &end);
        // The last definition of a number wins, except that a header in the
        // middle of a line (after binary bytes, say) does not replace one
        // that starts a line: stray bytes that look like a header are more
        // often damage than a true later definition.
        const bool lineStart = p == 0 || f[static_cast<size_t>(p - 1)] == '\n' || f[static_cast<size_t>(p - 1)] == '\r';
        auto known = lineStarts.find(slot->Number());
        if (lineStart || known == lineStarts.end() || !known->second) {
          FRepository->Add(slot->Number(), slot.get(), true);
          lineStarts[slot->Number()] = lineStart;
        }
        p = std::max(end, p + 1);
      } catch (const EkwPDFAbortException&) {
        ++p;
      }
    } else {
      ++p;
    }
  }
  return ParseTrailerAt(remembered < 0 ? 0 : remembered);
}

void TkwPDFDocumentParser::BuildHeaderIndex() {
  FHeaderIndexBuilt = true;
  const TkwPDFFileBytes& f = File();
  // Every "N G obj" that starts a line; the first one after an LF is kept,
  // a CR-preceded one only when no LF-preceded one exists.
  std::unordered_map<uint64_t, int64_t> afterCR;
  for (int64_t o = Find("obj", 0); o >= 0; o = Find("obj", o + 3)) {
    int64_t q = o - 1;
    if (q < 0 || f[static_cast<size_t>(q)] != ' ') continue;
    int64_t gEnd = q;
    int64_t gStart = gEnd;
    while (gStart > 0 && U::IsDigit(f[static_cast<size_t>(gStart - 1)])) --gStart;
    if (gStart == gEnd || gStart < 2 || f[static_cast<size_t>(gStart - 1)] != ' ') continue;
    int64_t nEnd = gStart - 1;
    int64_t nStart = nEnd;
    while (nStart > 0 && U::IsDigit(f[static_cast<size_t>(nStart - 1)])) --nStart;
    if (nStart == nEnd || nStart == 0 || nEnd - nStart > 10 || gEnd - gStart > 10) continue;
    int eol = f[static_cast<size_t>(nStart - 1)];
    if (eol != '\n' && eol != '\r') continue;
    int64_t n = std::stoll(std::string(f.begin() + nStart, f.begin() + nEnd));
    int64_t g = std::stoll(std::string(f.begin() + gStart, f.begin() + gEnd));
    if (n > INT32_MAX || g > INT32_MAX) continue;
    uint64_t key = HeaderKey(static_cast<int32_t>(n), static_cast<int32_t>(g));
    if (eol == '\n')
      FHeaderIndex.emplace(key, nStart);
    else
      afterCR.emplace(key, nStart);
  }
  for (auto& [k, v] : afterCR) FHeaderIndex.emplace(k, v);
}

bool TkwPDFDocumentParser::TryFindObjectOffset(int32_t ANumber, int32_t AGeneration, int64_t& AOffset) {
  if (!FHeaderIndexBuilt) BuildHeaderIndex();
  auto it = FHeaderIndex.find(HeaderKey(ANumber, AGeneration));
  if (it == FHeaderIndex.end()) return false;
  AOffset = it->second;
  return true;
}

}  // namespace kw
