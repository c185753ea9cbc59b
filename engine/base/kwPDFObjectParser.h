#pragma once
// The PDF object syntax: in-memory parsers over a byte buffer, and the
// file-level reader that cuts indirect objects out of a file.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/kwPDFFileBytes.h"
#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFObjects.h"

namespace kw {


// Matches a keyword fed one byte at a time.
class TkwPDFTokenDescription {
public:
  explicit TkwPDFTokenDescription(std::string_view ASequence) : FSequence(ASequence) {}
  // True on the byte that completes the keyword. A differing byte restarts
  // the match (and is tested again as a possible first byte).
  bool Compare(int ASymbol);
  void Reset() { FIndexToCompare = 0; }
  bool IsStartWithComment() const { return !FSequence.empty() && FSequence[0] == '%'; }
  const std::string& Sequence() const { return FSequence; }

private:
  std::string FSequence;
  size_t FIndexToCompare = 0;
};

// Parses objects from a byte buffer (the buffer must outlive the parser).
class TkwPDFBaseParser : public TkwPDFReferencedObject {
public:
  TkwPDFBaseParser(const uint8_t* AData, size_t ALength, int64_t APosition = 0);
  explicit TkwPDFBaseParser(const TkwBytes& AData, int64_t APosition = 0)
      : TkwPDFBaseParser(AData.data(), AData.size(), APosition) {}

  // One object from the current position; nullptr when none starts there.
  TkwPDFBaseRef ReadObject();
  TkwPDFBaseRef ReadObject(int64_t APosition) {
    SetPosition(APosition);
    return ReadObject();
  }
  // A dictionary at the current position (after whitespace and comments), or nullptr.
  TkwPDFDictionaryRef ReadDictionary();
  // Skips whitespace (and comments when asked); false at the end of the buffer.
  bool SkipSpaces(bool AIgnoreComment);
  void SaveCurrentPosition() { FStoredCurrentPosition = FCurrentPosition; }
  void RestoreCurrentPosition() { FCurrentPosition = FStoredCurrentPosition; }
  int64_t Position() const { return FCurrentPosition; }
  void SetPosition(int64_t APosition) { FCurrentPosition = APosition; }
  bool IsEOF() const { return FCurrentPosition >= FDataLength; }
  int Current() const { return IsEOF() || FCurrentPosition < 0 ? -1 : FData[FCurrentPosition]; }
  int Peek(int64_t AOffset) const {
    int64_t p = FCurrentPosition + AOffset;
    return p >= 0 && p < FDataLength ? FData[p] : -1;
  }
  const uint8_t* Data() const { return FData; }
  int64_t DataLength() const { return FDataLength; }

  // Nesting of arrays and dictionaries deeper than this is not read.
  static constexpr int kMaxDepth = 256;
  // Tokens skipped or cut short by the repairs of damaged syntax (see FRepairSyntax).
  int SyntaxRepairs() const { return FSyntaxRepairs; }
  // Where in the data the first repair was made (valid when SyntaxRepairs() > 0).
  int64_t FirstRepairPosition() const { return FFirstRepairPosition; }

protected:
  virtual TkwPDFBaseRef ReadRawToken();
  virtual TkwPDFDictionary* CreateDictionary();
  virtual std::string BytesToString(std::string AData) { return AData; }
  virtual TkwPDFBaseRef ReadUnknown();
  // A number; the structure parser adds the look-ahead for references.
  virtual TkwPDFBaseRef ReadNumberObject();
  virtual TkwPDFBaseRef ReadDictionaryOrStream();
  virtual IkwPDFEncryptionInfo* GetEncryptionInfo() { return nullptr; }

  TkwPDFBaseRef ReadNumber();
  TkwPDFBaseRef ReadLiteralString();
  TkwPDFBaseRef ReadHexString(bool APanose = false);
  TkwPDFBaseRef ReadName();
  TkwPDFBaseRef ReadArray();
  TkwPDFDictionaryRef ReadDictionaryBody();
  bool SkipSpacesAndComments() { return SkipSpaces(true); }
  bool MatchKeyword(std::string_view AKeyword);
  // True at "stream", "endstream", "endobj" or "obj" followed by a delimiter:
  // the end of an object's syntax, never skipped as damage.
  bool AtObjectKeyword() const;
  // Steps over one unreadable token (a run of regular characters, or one
  // delimiter) and counts the repair.
  void SkipDamagedToken();
  // Counts one repair at the current position.
  void NoteRepair();

  const uint8_t* FData;
  int64_t FDataLength;
  int64_t FCurrentPosition;
  int64_t FStoredCurrentPosition = 0;
  int FDepth = 0;
  // Objects in a file's structure are read as the forgiving readers do: an
  // unreadable token inside an array or a dictionary is skipped, a hex string
  // ends at its first character that is not a hex digit, an array cut off by
  // the end of the data keeps its elements. Content streams keep the strict
  // reading, where an operator must end an unterminated dictionary.
  bool FRepairSyntax = false;
  int FSyntaxRepairs = 0;
  int64_t FFirstRepairPosition = -1;
};

// Adds references, streams and reading dictionaries bound to a repository.
class TkwPDFStructureParser : public TkwPDFBaseParser {
public:
  TkwPDFStructureParser(TkwPDFCustomRepository* ARepository, const uint8_t* AData, size_t ALength,
                        int64_t APosition = 0)
      : TkwPDFBaseParser(AData, ALength, APosition), FRepository(ARepository) {
    FRepairSyntax = true;
  }
  TkwPDFStructureParser(TkwPDFCustomRepository* ARepository, const TkwBytes& AData, int64_t APosition = 0)
      : TkwPDFStructureParser(ARepository, AData.data(), AData.size(), APosition) {}

  // Raw bytes up to (not including) the keyword, which must be followed by
  // whitespace or the end; with AExpectedLength >= 0 that many bytes are
  // tried first. The position ends after the keyword.
  TkwBytes ReadDataUntil(std::string_view AKeyword, int64_t AExpectedLength = -1);
  // A stream read so far had a wrong or missing Length: its data was taken up to "endstream".
  bool StreamLengthRecovered() const { return FStreamLengthRecovered; }

protected:
  TkwPDFDictionary* CreateDictionary() override;
  TkwPDFBaseRef ReadUnknown() override;
  TkwPDFBaseRef ReadNumberObject() override;
  TkwPDFBaseRef ReadDictionaryOrStream() override;
  IkwPDFEncryptionInfo* GetEncryptionInfo() override;
  int64_t StreamLength(TkwPDFDictionary* ADictionary);

  TkwPDFCustomRepository* FRepository;
  bool FStreamLengthRecovered = false;
};

// Decrypts the strings of one indirect object as they are read.
class TkwPDFEncryptedStructureParser : public TkwPDFStructureParser {
public:
  TkwPDFEncryptedStructureParser(TkwPDFCustomRepository* ARepository, const TkwBytes& AData, int32_t ANumber,
                                 int32_t AGeneration)
      : TkwPDFStructureParser(ARepository, AData), FNumber(ANumber), FGeneration(AGeneration) {}

protected:
  std::string BytesToString(std::string AData) override;
  int32_t FNumber;
  int32_t FGeneration;
};

// Reads indirect objects from the bytes of a whole file.
class TkwPDFObjectParser : public TkwPDFReferencedObject {
public:
  TkwPDFObjectParser(TkwPDFCustomRepository* ARepository, const TkwPDFFileBytes* AFile)
      : FRepository(ARepository), FFile(AFile) {}

  // The object whose header is at AOffset, stamped with its number and generation.
  TkwPDFBaseRef ReadObject(int64_t AOffset);
  TkwPDFRef<TkwPDFIndirectObject> ReadIndirectObject(int64_t AOffset);
  TkwBytes ReadObjectData(int64_t AOffset, int32_t& ANumber, int32_t& AGeneration);
  bool TryReadObjectHeader(int64_t AOffset, int32_t& ANumber, int32_t& AGeneration);
  bool CanReadNumber(int64_t AOffset);
  bool IsValidReference(const TkwPDFReference& AReference);

  // File-level reads from the current position.
  int64_t ReadNumber();
  bool ReadToken(std::string_view AToken);
  int ReadByte() { return FPosition < Size() ? (*FFile)[static_cast<size_t>(FPosition++)] : -1; }
  std::string ReadString();
  int SkipSpaces();
  bool IsEOF() const { return FPosition >= Size(); }
  int64_t Position() const { return FPosition; }
  void SetPosition(int64_t APosition) { FPosition = APosition < 0 ? 0 : APosition; }
  int64_t Size() const { return static_cast<int64_t>(FFile->size()); }
  const TkwPDFFileBytes& File() const { return *FFile; }
  // Position of the next occurrence of ANeedle at or after AFrom, or -1.
  int64_t Find(std::string_view ANeedle, int64_t AFrom, int64_t ATo = -1) const;

protected:
  TkwPDFCustomRepository* FRepository;
  const TkwPDFFileBytes* FFile;
  int64_t FPosition = 0;
};

}  // namespace kw
