#include "engine/fonts/kwPDFCharacterMapping.h"

#include <algorithm>
#include <cstdio>

#include "engine/base/kwPDFUtils.h"

namespace kw {

namespace {

// A hexadecimal string as its digits.
class TkwPDFCMapHexToken : public TkwPDFValue {
public:
  explicit TkwPDFCMapHexToken(std::string ADigits) : FDigits(std::move(ADigits)) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otString; }
  const std::string& Digits() const { return FDigits; }
  // The bytes: digit pairs; an odd last digit is followed by 0.
  TkwBytes Bytes() const {
    TkwBytes out;
    int high = -1;
    for (char c : FDigits) {
      int d = TkwPDFUtils::ByteToHexDigit(static_cast<uint8_t>(c));
      if (high < 0) {
        high = d;
      } else {
        out.push_back(static_cast<uint8_t>(high * 16 + d));
        high = -1;
      }
    }
    if (high >= 0) out.push_back(static_cast<uint8_t>(high * 16));
    return out;
  }

private:
  std::string FDigits;
};

// An operator or other bare word.
class TkwPDFCMapKeyword : public TkwPDFValue {
public:
  explicit TkwPDFCMapKeyword(std::string AName) : FName(std::move(AName)) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otCommandName; }
  const std::string& Name() const { return FName; }

private:
  std::string FName;
};

const std::string* KeywordOf(TkwPDFBase* AToken) {
  auto* k = dynamic_cast<TkwPDFCMapKeyword*>(AToken);
  return k ? &k->Name() : nullptr;
}

// Text from bytes: big-endian 16-bit units; with an odd count the first
// byte alone is the first unit.
std::u16string DecodeText(const TkwBytes& ABytes) {
  std::u16string out;
  size_t i = 0;
  if (ABytes.size() % 2 == 1) out.push_back(ABytes[i++]);
  for (; i + 1 < ABytes.size(); i += 2) out.push_back(static_cast<char16_t>(ABytes[i] << 8 | ABytes[i + 1]));
  return out;
}

TkwBytes TextBytes(TkwPDFBase* AToken) {
  if (auto* hex = dynamic_cast<TkwPDFCMapHexToken*>(AToken)) return hex->Bytes();
  if (auto* s = dynamic_cast<TkwPDFString*>(AToken); s && AToken->ObjectType() == TkwPDFBaseType::otString)
    return s->Bytes();
  return {};
}

bool IsText(TkwPDFBase* AToken) {
  return dynamic_cast<TkwPDFCMapHexToken*>(AToken) ||
         (AToken && AToken->ObjectType() == TkwPDFBaseType::otString && dynamic_cast<TkwPDFString*>(AToken));
}

uint32_t ToValue(const TkwBytes& ACode) {
  uint32_t v = 0;
  for (uint8_t b : ACode) v = v << 8 | b;
  return v;
}

TkwBytes FromValue(uint32_t AValue, size_t ALength) {
  TkwBytes out(ALength);
  for (size_t i = ALength; i-- > 0;) {
    out[i] = static_cast<uint8_t>(AValue & 0xFF);
    AValue >>= 8;
  }
  return out;
}

}  // namespace

// ---- trie ----

TkwPDFCharacterMappingTreeNode* TkwPDFCharacterMappingTreeBranch::Find(uint8_t AByte) const {
  auto it = std::lower_bound(FNodes.begin(), FNodes.end(), AByte,
                             [](const auto& AEntry, uint8_t AKey) { return AEntry.first < AKey; });
  return it != FNodes.end() && it->first == AByte ? it->second.get() : nullptr;
}

TkwPDFCharacterMappingTreeNode* TkwPDFCharacterMappingTreeBranch::GetOrAddBranch(uint8_t AByte) {
  auto it = std::lower_bound(FNodes.begin(), FNodes.end(), AByte,
                             [](const auto& AEntry, uint8_t AKey) { return AEntry.first < AKey; });
  if (it != FNodes.end() && it->first == AByte) return it->second.get();
  return FNodes.emplace(it, AByte, std::make_unique<TkwPDFCharacterMappingTreeBranch>())->second.get();
}

bool TkwPDFCharacterMappingTreeBranch::AddLeaf(uint8_t AByte, TkwPDFCharacterMappingValue AValue) {
  auto it = std::lower_bound(FNodes.begin(), FNodes.end(), AByte,
                             [](const auto& AEntry, uint8_t AKey) { return AEntry.first < AKey; });
  if (it != FNodes.end() && it->first == AByte) return false;
  FNodes.emplace(it, AByte, std::make_unique<TkwPDFCharacterMappingTreeLeaf>(std::move(AValue)));
  return true;
}

// ---- mapping ----

bool TkwPDFCodeSpaceRange::Contains(const uint8_t* AData, size_t ALength) const {
  if (ALength < Low.size() || Low.size() != High.size()) return false;
  for (size_t i = 0; i < Low.size(); ++i)
    if (AData[i] < Low[i] || AData[i] > High[i]) return false;
  return true;
}

TkwPDFRef<TkwPDFCharacterMapping> TkwPDFCharacterMapping::Create(const TkwBytes& AData) {
  TkwPDFRef<TkwPDFCharacterMapping> mapping(new TkwPDFCharacterMapping());
  try {
    TkwPDFCMapStreamParser parser(AData);
    parser.Read(*mapping);
  } catch (const EkwPDFError&) {
    return nullptr;
  }
  mapping->FData = AData;
  return mapping;
}

bool TkwPDFCharacterMapping::Add(const uint8_t* ACode, size_t ALength, TkwPDFCharacterMappingValue AValue) {
  if (ALength == 0 || FCodeCount >= kMaxCodes) return false;
  TkwPDFCharacterMappingTreeBranch* branch = &FTree;
  for (size_t i = 0; i + 1 < ALength; ++i) {
    TkwPDFCharacterMappingTreeNode* node = branch->GetOrAddBranch(ACode[i]);
    if (node->IsLeaf()) return true;  // a shorter code is mapped already
    branch = static_cast<TkwPDFCharacterMappingTreeBranch*>(node);
  }
  if (branch->AddLeaf(ACode[ALength - 1], std::move(AValue))) {
    ++FCodeCount;
    FMaxCodeLength = std::max<int32_t>(FMaxCodeLength, static_cast<int32_t>(ALength));
  }
  return FCodeCount < kMaxCodes;
}

bool TkwPDFCharacterMapping::Add(const TkwPDFCMapRecord& ARecord) {
  TkwPDFCharacterMappingValue value;
  if (ARecord.IsCID())
    value.CID = ARecord.CID();
  else
    value.Text = ARecord.Value();
  return Add(ARecord.Code().data(), ARecord.Code().size(), std::move(value));
}

TkwPDFCharacterMappingSearchResult TkwPDFCharacterMapping::FindCode(const uint8_t* AData, size_t ALength,
                                                                   size_t APosition) const {
  TkwPDFCharacterMappingSearchResult result;
  const TkwPDFCharacterMappingTreeBranch* branch = &FTree;
  for (size_t p = APosition; p < ALength; ++p) {
    const TkwPDFCharacterMappingTreeNode* node = branch->Find(AData[p]);
    if (!node) return {};
    if (node->IsLeaf()) {
      const auto& value = static_cast<const TkwPDFCharacterMappingTreeLeaf*>(node)->Value();
      result.CodeLength = static_cast<int32_t>(p - APosition + 1);
      result.CID = value.CID;
      result.Value = value.Text;
      return result;
    }
    branch = static_cast<const TkwPDFCharacterMappingTreeBranch*>(node);
  }
  return {};  // the data ended inside the tree
}

std::u16string TkwPDFCharacterMapping::MapCode(const TkwBytes& ACode) const {
  TkwPDFCharacterMappingSearchResult r = FindCode(ACode, 0);
  if (r.Found()) return r.CID >= 0 ? std::u16string() : r.Value;
  if (ACode.size() < 2 || ACode[0] == 0) return {};
  std::u16string out;
  for (size_t i = 0; i + 1 < ACode.size(); i += 2) out.push_back(static_cast<char16_t>(ACode[i] << 8 | ACode[i + 1]));
  return out;
}

size_t TkwPDFCharacterMapping::CodeSpaceLength(const uint8_t* AData, size_t ALength, size_t APosition) const {
  if (APosition >= ALength) return 0;
  size_t best = 0;
  for (const auto& range : FCodeSpaceRanges) {
    size_t n = range.Low.size();
    if (n > best && range.Contains(AData + APosition, ALength - APosition)) best = n;
  }
  return best;
}

void TkwPDFCharacterMapping::Walk(
    const TkwPDFCharacterMappingTreeNode* ANode, TkwBytes& APrefix,
    const std::function<void(const TkwBytes&, const TkwPDFCharacterMappingValue&)>& AProc) const {
  if (ANode->IsLeaf()) {
    AProc(APrefix, static_cast<const TkwPDFCharacterMappingTreeLeaf*>(ANode)->Value());
    return;
  }
  auto* branch = static_cast<const TkwPDFCharacterMappingTreeBranch*>(ANode);
  for (int b = 0; b < 256; ++b)
    if (const TkwPDFCharacterMappingTreeNode* child = branch->Find(static_cast<uint8_t>(b))) {
      APrefix.push_back(static_cast<uint8_t>(b));
      Walk(child, APrefix, AProc);
      APrefix.pop_back();
    }
}

void TkwPDFCharacterMapping::Merge(const TkwPDFCharacterMapping& ABase) {
  TkwBytes prefix;
  ABase.Walk(&ABase.FTree, prefix, [this](const TkwBytes& ACode, const TkwPDFCharacterMappingValue& AValue) {
    Add(ACode.data(), ACode.size(), AValue);
  });
  if (FCodeSpaceRanges.empty()) FCodeSpaceRanges = ABase.FCodeSpaceRanges;
}

TkwBytes TkwPDFCharacterMapping::CreateCharacterMappingData(const std::map<int32_t, std::u16string>& ACharMap,
                                                             const std::string& AFontName) {
  std::string s;
  auto line = [&s](const std::string& L) { s += L + "\n"; };
  auto hex4 = [](uint32_t V) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04X", V & 0xFFFF);
    return std::string(buf);
  };
  for (const char* l : {"/CIDInit /ProcSet findresource begin", "12 dict begin", "begincmap", "/CIDSystemInfo", "<<",
                        "/Registry (Adobe)"})
    line(l);
  line("/Ordering (" + AFontName + ")");
  line("/Supplement 0");
  line(">> def");
  line("/CMapName /" + AFontName + " def");
  line("/CMapType 2 def");
  line("1 begincodespacerange");
  line("<0000> <FFFF>");
  line("endcodespacerange");
  size_t singles = 0, multiples = 0;
  for (const auto& [code, text] : ACharMap) (text.size() == 1 ? singles : multiples)++;
  if (singles) {
    line(std::to_string(singles) + " beginbfchar");
    for (const auto& [code, text] : ACharMap)
      if (text.size() == 1) line("<" + hex4(code) + "> <" + hex4(text[0]) + ">");
    line("endbfchar");
  }
  if (multiples) {
    line(std::to_string(multiples) + " beginbfrange");
    for (const auto& [code, text] : ACharMap)
      if (text.size() != 1) {
        std::string units;
        for (char16_t c : text) units += hex4(c);
        line("<" + hex4(code) + "><" + hex4(code) + "><" + units + ">");
      }
    line("endbfrange");
  }
  for (const char* l : {"endcmap", "CMapName currentdict /CMap defineresource pop", "end", "end"}) line(l);
  return TkwBytes(s.begin(), s.end());
}

// ---- parser ----

TkwPDFBaseRef TkwPDFCMapStreamParser::ReadUnknown() {
  if (Current() == '<' && Peek(1) != '<') {
    ++FCurrentPosition;
    std::string digits;
    while (!IsEOF() && Current() != '>') {
      int c = Current();
      if (TkwPDFUtils::IsHexDigit(c)) digits.push_back(static_cast<char>(c));
      ++FCurrentPosition;
    }
    if (!IsEOF()) ++FCurrentPosition;
    return TkwPDFBaseRef(new TkwPDFCMapHexToken(std::move(digits)));
  }
  return TkwPDFBaseParser::ReadUnknown();
}

TkwPDFBaseRef TkwPDFCMapStreamParser::ReadRawToken() {
  int64_t start = FCurrentPosition;
  while (!IsEOF() && TkwPDFUtils::IsRegular(Current()) && Current() != '<') ++FCurrentPosition;
  if (FCurrentPosition == start) {
    ++FCurrentPosition;  // a stray delimiter
    return TkwPDFBaseRef(new TkwPDFCMapKeyword(std::string(1, static_cast<char>(FData[start]))));
  }
  return TkwPDFBaseRef(new TkwPDFCMapKeyword(std::string(FData + start, FData + FCurrentPosition)));
}

bool TkwPDFCMapStreamParser::ReadCode(TkwPDFBase* AToken, TkwBytes& ACode) {
  if (auto* hex = dynamic_cast<TkwPDFCMapHexToken*>(AToken)) {
    uint32_t value = 0;
    size_t digits = 0;
    for (char c : hex->Digits()) {
      value = value << 4 | static_cast<uint32_t>(TkwPDFUtils::ByteToHexDigit(static_cast<uint8_t>(c)));
      ++digits;
    }
    size_t length = std::clamp<size_t>((digits + 1) / 2, 1, 4);
    ACode = FromValue(value, length);
    return true;
  }
  if (AToken && AToken->ObjectType() == TkwPDFBaseType::otString) {
    if (auto* s = dynamic_cast<TkwPDFString*>(AToken); s && !s->Value().empty() && s->Value().size() <= 4) {
      ACode = s->Bytes();
      return true;
    }
  }
  return false;
}

void TkwPDFCMapStreamParser::Read(TkwPDFCharacterMapping& AMapping) {
  TkwPDFBaseRef previous, beforePrevious;
  int guard = 0;
  while (true) {
    int64_t position = Position();
    TkwPDFBaseRef token = ReadObject();
    if (!token) {
      if (IsEOF()) break;
      if (Position() == position) ++FCurrentPosition;
      if (++guard > 1 << 20) break;
      continue;
    }
    if (const std::string* keyword = KeywordOf(token.get())) {
      if (*keyword == "endcmap") break;
      if (*keyword == "beginbfchar" || *keyword == "begincidchar") {
        ReadSingles(AMapping, 0);
      } else if (*keyword == "beginbfrange" || *keyword == "begincidrange") {
        ReadRanges(AMapping, 0);
      } else if (*keyword == "begincodespacerange") {
        ReadCodeSpaceRanges(AMapping, 0);
      } else if (*keyword == "usecmap" && previous && previous->ObjectType() == TkwPDFBaseType::otName) {
        AMapping.SetUseCMap(static_cast<TkwPDFName*>(previous.get())->Value());
      } else if (*keyword == "def" && beforePrevious && beforePrevious->ObjectType() == TkwPDFBaseType::otName) {
        const std::string& key = static_cast<TkwPDFName*>(beforePrevious.get())->Value();
        if (key == "CMapName" && previous && previous->ObjectType() == TkwPDFBaseType::otName)
          AMapping.SetCMapName(static_cast<TkwPDFName*>(previous.get())->Value());
        else if (key == "WMode" && previous && previous->ObjectType() == TkwPDFBaseType::otInteger)
          AMapping.SetWMode(static_cast<TkwPDFInteger*>(previous.get())->Value());
      }
    }
    beforePrevious = previous;
    previous = token;
  }
}

// Entries until the block's end keyword; the count before the block is not
// trusted. Only the end of the data or "end..." stops it.
void TkwPDFCMapStreamParser::ReadSingles(TkwPDFCharacterMapping& AMapping, int32_t) {
  while (true) {
    TkwPDFBaseRef codeToken = ReadObject();
    if (!codeToken) {
      if (IsEOF()) return;
      continue;
    }
    if (const std::string* keyword = KeywordOf(codeToken.get())) {
      if (keyword->rfind("end", 0) == 0) return;
      continue;
    }
    TkwPDFBaseRef value = ReadObject();
    if (!value) return;
    TkwBytes code;
    if (!ReadCode(codeToken.get(), code)) continue;
    if (auto* n = kwAsInteger(value.get())) {
      if (n->Value() >= 0) AMapping.Add(TkwPDFCMapRecord(code, n->Value()));
    } else if (IsText(value.get())) {
      AMapping.Add(TkwPDFCMapRecord(code, DecodeText(TextBytes(value.get()))));
    } else if (const std::string* keyword = KeywordOf(value.get()); keyword && keyword->rfind("end", 0) == 0) {
      return;
    }
  }
}

void TkwPDFCMapStreamParser::ReadRanges(TkwPDFCharacterMapping& AMapping, int32_t) {
  while (true) {
    TkwPDFBaseRef lowToken = ReadObject();
    if (!lowToken) {
      if (IsEOF()) return;
      continue;
    }
    if (const std::string* keyword = KeywordOf(lowToken.get())) {
      if (keyword->rfind("end", 0) == 0) return;
      continue;
    }
    TkwPDFBaseRef highToken = ReadObject();
    TkwPDFBaseRef destination = ReadObject();
    if (!highToken || !destination) return;
    TkwBytes low, high;
    if (!ReadCode(lowToken.get(), low) || !ReadCode(highToken.get(), high)) continue;
    size_t length = std::max(low.size(), high.size());
    low.insert(low.begin(), length - low.size(), 0);
    high.insert(high.begin(), length - high.size(), 0);
    uint32_t first = ToValue(low), last = ToValue(high);
    if (first > last) continue;  // an inverted range maps nothing
    uint64_t count = std::min<uint64_t>(uint64_t(last) - first + 1, TkwPDFCharacterMapping::kMaxRangeCodes);
    if (auto* n = kwAsInteger(destination.get())) {
      if (n->Value() < 0) continue;
      for (uint64_t i = 0; i < count; ++i)
        if (!AMapping.Add(TkwPDFCMapRecord(FromValue(static_cast<uint32_t>(first + i), length),
                                           static_cast<int32_t>(std::min<int64_t>(n->Value() + int64_t(i), INT32_MAX)))))
          return;
    } else if (auto* array = kwAsArray(destination.get())) {
      for (uint64_t i = 0; i < count; ++i) {
        if (i >= array->Count()) throw EkwPDFAbortException();  // too few destinations: the CMap is malformed
        TkwPDFBase* element = array->GetElement(static_cast<size_t>(i));
        if (!IsText(element)) continue;
        if (!AMapping.Add(TkwPDFCMapRecord(FromValue(static_cast<uint32_t>(first + i), length),
                                           DecodeText(TextBytes(element)))))
          return;
      }
    } else if (IsText(destination.get())) {
      // Each code's text is the destination with its last unit counted up.
      std::u16string text = DecodeText(TextBytes(destination.get()));
      if (text.empty()) continue;
      for (uint64_t i = 0; i < count; ++i) {
        std::u16string value = text;
        value.back() = static_cast<char16_t>(value.back() + i);
        if (!AMapping.Add(TkwPDFCMapRecord(FromValue(static_cast<uint32_t>(first + i), length), std::move(value))))
          return;
      }
    }
  }
}

void TkwPDFCMapStreamParser::ReadCodeSpaceRanges(TkwPDFCharacterMapping& AMapping, int32_t) {
  while (true) {
    TkwPDFBaseRef lowToken = ReadObject();
    if (!lowToken) {
      if (IsEOF()) return;
      continue;
    }
    if (const std::string* keyword = KeywordOf(lowToken.get())) {
      if (keyword->rfind("end", 0) == 0) return;
      continue;
    }
    TkwPDFBaseRef highToken = ReadObject();
    if (!highToken) return;
    auto* low = dynamic_cast<TkwPDFCMapHexToken*>(lowToken.get());
    auto* high = dynamic_cast<TkwPDFCMapHexToken*>(highToken.get());
    if (!low || !high) continue;
    TkwPDFCodeSpaceRange range{low->Bytes(), high->Bytes()};
    if (range.Low.size() == range.High.size() && !range.Low.empty() && range.Low.size() <= 4)
      AMapping.AddCodeSpaceRange(std::move(range));
  }
}

}  // namespace kw
