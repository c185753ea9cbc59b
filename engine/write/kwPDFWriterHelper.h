#pragma once
// What model objects write themselves with: dictionaries and arrays that can
// refer to other objects (which are then numbered and written once as
// indirect objects), stream data with compression, and the writing context
// that decides numbers and names.
#include <string>
#include <vector>

#include "engine/base/kwPDFObjects.h"

namespace kw {

class TkwPDFWriterHelper;

// A reference to an object already numbered in the output (unlike a
// TkwPDFReference read from a file, whose number is the source file's).
class TkwPDFWriterReference : public TkwPDFReference {
public:
  explicit TkwPDFWriterReference(int32_t ANumber) : TkwPDFReference(ANumber, 0) {}
};

// Numbering and names for one save or one page copy.
class IkwPDFWritingContext {
public:
  virtual ~IkwPDFWritingContext() = default;
  // The number of a created object (registering it on first sight); -1 for nil.
  virtual int32_t RegisterObject(TkwPDFBase* AObject) = 0;
  virtual std::string MapFontName(const std::string& AName) { return AName; }
  virtual std::string MapDestinationName(const std::string& AName) { return AName; }
  // Whether inherited page attributes stay on the parent node (a save) or
  // are written into each page (a copy into another document).
  virtual bool PageAttributesRelative() const { return true; }
};

// A model object that writes itself (fonts, their descriptors and
// encodings): registered like any object made for the save, its written
// form is produced when its turn comes. An object read from the loaded file
// names its number there, so that references to that number and the model
// object end up as one object of the output.
class IkwPDFWritableObject {
public:
  virtual ~IkwPDFWritableObject() = default;
  // The written form: a dictionary, a name, or a writer dictionary with
  // stream data.
  virtual TkwPDFBaseRef Write(TkwPDFWriterHelper& AHelper) const = 0;
  // The number of the object of the loaded file this one was read from; an
  // invalid number (kwInvalidValue) for objects made in code and direct
  // objects.
  virtual int32_t SourceNumber() const = 0;
};

// Wraps a raw object so that it can be numbered and written as an indirect
// object; it is written as the wrapped object.
class TkwPDFWriterDataObject : public TkwPDFBase {
public:
  explicit TkwPDFWriterDataObject(TkwPDFBase* AData) : FData(AData) {}
  TkwPDFBase* Data() const { return FData.get(); }

private:
  TkwPDFBaseRef FData;
};

class TkwPDFWriterDictionary : public TkwPDFDictionary {
public:
  explicit TkwPDFWriterDictionary(TkwPDFWriterHelper& AHelper) : FHelper(AHelper) {}
  using TkwPDFDictionary::Add;
  using TkwPDFDictionary::AddReference;

  // Registers the object and stores a reference to its number; nothing for nil.
  void AddReference(std::string_view AKey, TkwPDFBase* AObject);
  // Stores the bytes as a new stream object and refers to it; skipped for
  // empty bytes when ASkipIfNull.
  void AddReference(std::string_view AKey, const TkwBytes& AData, bool ASkipIfNull);
  void AddReference(std::string_view AKey, const TkwBytes& AData) override { AddReference(AKey, AData, false); }
  // Stores the object itself (nothing for nil).
  void AddInline(std::string_view AKey, TkwPDFBase* AObject);
  // An array of text strings, skipped when empty.
  void Add(std::string_view AKey, const std::vector<std::u16string>& AStrings);
  // A name stays inline; anything else becomes an indirect object.
  void AddNameOrReference(std::string_view AKey, TkwPDFBase* AObject);

  // Makes the dictionary a stream. Without a "Filter" and with
  // ACanCompress, the data is Flate-compressed; "Length" follows the stored
  // data (and the encrypted data when written).
  void SetStreamData(TkwBytes AData) { SetStreamData(std::move(AData), true, true); }
  void SetStreamData(TkwBytes AData, bool ACanCompress, bool ACanEncrypt);
  bool HasStreamData() const { return FHasStreamData; }
  const TkwBytes& StreamData() const { return FStreamData; }
  bool StreamDataCanEncrypt() const { return FStreamDataCanEncrypt; }
  TkwPDFWriterHelper& Helper() const { return FHelper; }

private:
  TkwPDFWriterHelper& FHelper;
  TkwBytes FStreamData;
  bool FHasStreamData = false;
  bool FStreamDataCanEncrypt = true;
};

class TkwPDFWriterArray : public TkwPDFArray {
public:
  explicit TkwPDFWriterArray(TkwPDFWriterHelper& AHelper) : FHelper(AHelper) {}
  void AddReference(TkwPDFBase* AObject);
  using TkwPDFArray::AddReference;

private:
  TkwPDFWriterHelper& FHelper;
};

class TkwPDFWriterHelper {
public:
  // AContext must not be nil; AEncryptionInfo may be.
  TkwPDFWriterHelper(IkwPDFWritingContext* AContext, IkwPDFEncryptionInfo* AEncryptionInfo);

  TkwPDFRef<TkwPDFWriterDictionary> CreateDictionary();
  TkwPDFRef<TkwPDFWriterArray> CreateArray();
  // A wrapper that can be referred to; kept alive until the save ends.
  TkwPDFWriterDataObject* CreateIndirectObject(TkwPDFBase* AData);
  // A stream object holding AData (compressed unless ADictionary names a filter).
  TkwPDFWriterDictionary* CreateStream(const TkwBytes& AData);
  TkwPDFWriterDictionary* CreateStream(TkwPDFWriterDictionary* ADictionary, const TkwBytes& AData);
  int32_t RegisterIndirectObject(TkwPDFBase* AObject);
  // A name as itself; anything else as a reference to a new indirect object.
  TkwPDFBaseRef GetNameOrReference(TkwPDFBase* AObject);
  std::string GetFontName(const std::string& AName) const { return FContext->MapFontName(AName); }
  std::string GetDestinationName(const std::string& AName) const { return FContext->MapDestinationName(AName); }
  bool GetEncryptMetadata() const { return FEncryptionInfo && FEncryptionInfo->EncryptMetadata(); }
  IkwPDFWritingContext& Context() const { return *FContext; }
  void SetEncryptionInfo(IkwPDFEncryptionInfo* AValue) { FEncryptionInfo = AValue; }

private:
  IkwPDFWritingContext* FContext;
  IkwPDFEncryptionInfo* FEncryptionInfo;
  std::vector<TkwPDFBaseRef> FTemporaryObjects;
};

}  // namespace kw
