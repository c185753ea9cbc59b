#pragma once
// Objects as the reader keeps them: dictionaries that resolve references
// through the repository, and decoded object streams.
#include "engine/base/kwPDFCustomRepository.h"
#include "engine/base/kwPDFObjects.h"

namespace kw {


// A dictionary read from a file: look-ups follow indirect references.
class TkwPDFReaderDictionary : public TkwPDFDictionary {
public:
  explicit TkwPDFReaderDictionary(TkwPDFCustomRepository* ARepository) : FRepository(ARepository) {}
  TkwPDFBase* GetObject(std::string_view AKey) const override;
  bool TryGetArray(std::string_view AKey, TkwPDFArray*& AValue) const override;
  // The object a reference element points to (nullptr when it cannot be read).
  TkwPDFBase* ResolveElement(TkwPDFBase* AElement) const override;
  // The stored value's object number; kwInvalidValue when absent or 0.
  int32_t GetObjectNumber(std::string_view AKey) const;
  TkwPDFCustomRepository* Repository() const { return FRepository; }

private:
  TkwPDFCustomRepository* FRepository;
};

// An object stream: its decoded data and the table of its elements, each
// element parsed on first use. The decoded data may be let go while
// elements are still unread (the repository keeps only a few streams'
// data); it is decoded again for the next unread element. Once every
// element is read the data goes for good.
class TkwPDFReaderObjectStream : public TkwPDFBase {
public:
  struct TEntry {
    int32_t Number;
    int64_t Offset;  // from the start of the data
  };
  TkwPDFReaderObjectStream(TkwPDFStream* AStream, TkwBytes AData, std::vector<TEntry> AEntries)
      : TkwPDFBase(AStream->Number(), AStream->Generation()), FStream(AStream), FData(std::move(AData)),
        FEntries(std::move(AEntries)), FObjects(FEntries.size()), FParsed(FEntries.size(), false), FUnparsed(FEntries.size()) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otObjectStream; }
  size_t Count() const { return FEntries.size(); }
  // The element at AIndex (nullptr when it cannot be read); the caller holds
  // the repository's lock.
  TkwPDFBase* Element(size_t AIndex, TkwPDFCustomRepository* ARepository);
  // The stream the elements were read from.
  TkwPDFStream* Stream() const { return FStream.get(); }
  // The bytes of decoded data held now.
  size_t DataSize() const { return FData.size(); }
  // Lets the decoded data go; the caller holds the repository's lock.
  void ReleaseData();

private:
  TkwPDFRef<TkwPDFStream> FStream;
  TkwBytes FData;
  std::vector<TEntry> FEntries;
  std::vector<TkwPDFBaseRef> FObjects;
  std::vector<bool> FParsed;
  size_t FUnparsed = 0;
  bool FDataReleased = false;
};

}  // namespace kw
