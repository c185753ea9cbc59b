#pragma once
// Character maps: the byte trie that splits shown strings into codes and
// maps each code to a CID or to Unicode text, the parser of CMap and
// ToUnicode streams, and the writer of ToUnicode CMaps.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/base/kwPDFObjects.h"

namespace kw {

// One mapping as read: a code and either Unicode text or a CID.
class TkwPDFCMapRecord {
public:
  TkwPDFCMapRecord(TkwBytes ACode, std::u16string AValue) : FCode(std::move(ACode)), FValue(std::move(AValue)) {}
  TkwPDFCMapRecord(TkwBytes ACode, int32_t ACID) : FCode(std::move(ACode)), FCID(ACID) {}
  const TkwBytes& Code() const { return FCode; }
  const std::u16string& Value() const { return FValue; }
  bool IsCID() const { return FCID >= 0; }
  int32_t CID() const { return FCID; }

private:
  TkwBytes FCode;
  std::u16string FValue;
  int32_t FCID = -1;
};

using TkwPDFCMapRecordList = std::vector<TkwPDFCMapRecord>;

// The value at the end of a code: a CID or text.
struct TkwPDFCharacterMappingValue {
  int32_t CID = -1;  // -1 for a text value
  std::u16string Text;
};

class TkwPDFCharacterMappingTreeNode {
public:
  virtual ~TkwPDFCharacterMappingTreeNode() = default;
  virtual bool IsLeaf() const { return false; }
};

class TkwPDFCharacterMappingTreeLeaf : public TkwPDFCharacterMappingTreeNode {
public:
  explicit TkwPDFCharacterMappingTreeLeaf(TkwPDFCharacterMappingValue AValue) : FValue(std::move(AValue)) {}
  bool IsLeaf() const override { return true; }
  const TkwPDFCharacterMappingValue& Value() const { return FValue; }

private:
  TkwPDFCharacterMappingValue FValue;
};

// Children by byte, kept sorted.
class TkwPDFCharacterMappingTreeBranch : public TkwPDFCharacterMappingTreeNode {
public:
  TkwPDFCharacterMappingTreeNode* Find(uint8_t AByte) const;
  // The child under the byte; a branch is made when there is none.
  TkwPDFCharacterMappingTreeNode* GetOrAddBranch(uint8_t AByte);
  // False when the byte already has a child (the first value is kept).
  bool AddLeaf(uint8_t AByte, TkwPDFCharacterMappingValue AValue);

private:
  std::vector<std::pair<uint8_t, std::unique_ptr<TkwPDFCharacterMappingTreeNode>>> FNodes;
};

struct TkwPDFCharacterMappingSearchResult {
  int32_t CodeLength = 0;  // 0: no mapped code starts here
  std::u16string Value;    // the text of a text entry
  int32_t CID = -1;        // the CID of a CID entry
  bool Found() const { return CodeLength > 0; }
};

// A code space range: codes of Low.size() bytes, each byte within its bounds.
struct TkwPDFCodeSpaceRange {
  TkwBytes Low, High;
  bool Contains(const uint8_t* AData, size_t ALength) const;
};

class TkwPDFCharacterMapping : public TkwPDFReferencedObject {
public:
  // Mapped codes beyond this many are not stored; ranges are expanded up
  // to this many codes each.
  static constexpr size_t kMaxCodes = 1u << 20;
  static constexpr uint32_t kMaxRangeCodes = 1u << 16;

  // Parses a CMap or ToUnicode stream; nullptr when it cannot be parsed.
  static TkwPDFRef<TkwPDFCharacterMapping> Create(const TkwBytes& AData);

  // The longest mapped code at APosition. A walk that ends inside the tree
  // (a prefix of longer codes only) finds nothing.
  TkwPDFCharacterMappingSearchResult FindCode(const uint8_t* AData, size_t ALength, size_t APosition) const;
  TkwPDFCharacterMappingSearchResult FindCode(const TkwBytes& ACode, size_t APosition) const {
    return FindCode(ACode.data(), ACode.size(), APosition);
  }
  // The text of one code: its text entry; else the bytes read as UTF-16BE
  // when they form at least one character and do not start with 0; else empty.
  std::u16string MapCode(const TkwBytes& ACode) const;
  // The byte length of the code at APosition by the code space ranges; 0
  // when no range matches (or none was given).
  size_t CodeSpaceLength(const uint8_t* AData, size_t ALength, size_t APosition) const;

  // Adds a record (the first value of a code wins). False once full.
  bool Add(const TkwPDFCMapRecord& ARecord);
  bool Add(const uint8_t* ACode, size_t ALength, TkwPDFCharacterMappingValue AValue);
  // Copies in the codes of another map that this one does not map (usecmap).
  void Merge(const TkwPDFCharacterMapping& ABase);

  int32_t MaxCodeLength() const { return FMaxCodeLength; }
  size_t CodeCount() const { return FCodeCount; }
  const TkwBytes& Data() const { return FData; }
  void SetData(TkwBytes AData) { FData = std::move(AData); }
  const std::vector<TkwPDFCodeSpaceRange>& CodeSpaceRanges() const { return FCodeSpaceRanges; }
  void AddCodeSpaceRange(TkwPDFCodeSpaceRange ARange) { FCodeSpaceRanges.push_back(std::move(ARange)); }
  // The name after "usecmap", and the CMap's own name and writing mode.
  const std::string& UseCMap() const { return FUseCMap; }
  void SetUseCMap(std::string AName) { FUseCMap = std::move(AName); }
  const std::string& CMapName() const { return FCMapName; }
  void SetCMapName(std::string AName) { FCMapName = std::move(AName); }
  int32_t WMode() const { return FWMode; }
  void SetWMode(int32_t AValue) { FWMode = AValue; }

  // A ToUnicode CMap for a code-to-text map (codes written as four hex digits).
  static TkwBytes CreateCharacterMappingData(const std::map<int32_t, std::u16string>& ACharMap,
                                             const std::string& AFontName);

private:
  void Walk(const TkwPDFCharacterMappingTreeNode* ANode, TkwBytes& APrefix,
            const std::function<void(const TkwBytes&, const TkwPDFCharacterMappingValue&)>& AProc) const;
  int32_t FMaxCodeLength = 0;
  size_t FCodeCount = 0;
  TkwPDFCharacterMappingTreeBranch FTree;
  TkwBytes FData;
  std::vector<TkwPDFCodeSpaceRange> FCodeSpaceRanges;
  std::string FUseCMap;
  std::string FCMapName;
  int32_t FWMode = 0;
};

using TkwPDFCharacterMappingRef = TkwPDFRef<TkwPDFCharacterMapping>;

// The raw bytes of a ToUnicode stream.
class TkwPDFToUnicodeMap : public TkwPDFReferencedObject {
public:
  explicit TkwPDFToUnicodeMap(TkwBytes AData) : FData(std::move(AData)) {}
  const TkwBytes& Data() const { return FData; }

private:
  TkwBytes FData;
};

// Reads CMap syntax: the object syntax, with hexadecimal strings kept as
// their digits and keywords kept apart from strings.
class TkwPDFCMapStreamParser : public TkwPDFBaseParser {
public:
  explicit TkwPDFCMapStreamParser(const TkwBytes& AData) : TkwPDFBaseParser(AData) {}
  // Reads every mapping into AMapping; throws on malformed entries.
  void Read(TkwPDFCharacterMapping& AMapping);

protected:
  TkwPDFBaseRef ReadUnknown() override;
  TkwPDFBaseRef ReadRawToken() override;

private:
  bool ReadCode(TkwPDFBase* AToken, TkwBytes& ACode);
  void ReadSingles(TkwPDFCharacterMapping& AMapping, int32_t ACount);
  void ReadRanges(TkwPDFCharacterMapping& AMapping, int32_t ACount);
  void ReadCodeSpaceRanges(TkwPDFCharacterMapping& AMapping, int32_t ACount);
};

}  // namespace kw
