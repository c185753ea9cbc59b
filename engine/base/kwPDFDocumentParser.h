#pragma once
// Reads a file's structure: header and version, the startxref pointer, the
// cross-reference tables and streams along the Prev chain, and the recovery
// scan of the whole file.
#include <cstdint>
#include <string>

#include "engine/base/kwPDFObjectParser.h"
#include "engine/base/kwPDFUtils.h"

namespace kw {

struct TkwPDFCrossReferenceIndexDescription {
  int64_t StartNumber;
  int64_t Count;
};

class TkwPDFDocumentParser : public TkwPDFObjectParser {
public:
  using TkwPDFObjectParser::TkwPDFObjectParser;

  // Finds "%PDF-" and sets the offset correction for junk before it.
  void CalculateHeaderPosition();
  void ReadVersion(TkwPDFVersion& AVersion);
  static TkwPDFVersion ParseVersion(std::string_view AHeader);
  void SaveStartPosition() { FStartPosition = FPosition; }
  int64_t StartPosition() const { return FStartPosition; }

  // The offset stated after "startxref", or a negative value.
  int64_t ReadCrossReferencesOffset();
  // Reads the cross-reference section at AOffset into the repository and
  // returns its trailer (nullptr when neither a table nor a stream is there).
  TkwPDFDictionaryRef ReadTrailer(int64_t AOffset);
  // Follows the Prev chain from AOffset; returns the newest trailer.
  TkwPDFDictionaryRef ReadTrailerChain(int64_t AOffset);

  // The recovery scan: registers every object found in the file (the last
  // definition of a number wins) and returns the last trailer found, or nullptr.
  TkwPDFDictionaryRef FindObjects();
  // Slot reference for the object whose header is at AOffset; aborts when
  // the object there is not complete.
  TkwPDFRef<TkwPDFReference> ReadObjectSlot(int64_t AOffset, int64_t* AEnd = nullptr);
  // Searches the file for the object's header.
  bool TryFindObjectOffset(int32_t ANumber, int32_t AGeneration, int64_t& AOffset);

  int64_t PositionOffset() const { return FPositionOffset; }

private:
  bool ReadCrossReferenceTable(int64_t AOffset);
  TkwPDFDictionaryRef ReadCrossReferenceStream(int64_t AOffset);
  bool ReadXRefStreamEntries(TkwPDFStream* AStream);
  TkwPDFDictionaryRef ParseTrailerAt(int64_t AFrom);
  void BuildHeaderIndex();
  void StorePendingFree();

  int64_t FPositionOffset = 0;
  bool FIsNegativePositionOffset = true;
  int64_t FStartPosition = 0;
  struct TFreeEntry {
    int32_t Number, Generation;
    int64_t Offset;
  };
  std::vector<TFreeEntry> FPendingFree;
  // Object headers found by one scan of the file, for objects whose offsets lie.
  bool FHeaderIndexBuilt = false;
  std::unordered_map<uint64_t, int64_t> FHeaderIndex;
};

}  // namespace kw
