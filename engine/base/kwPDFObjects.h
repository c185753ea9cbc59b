#pragma once
// The PDF object family, the writer they serialize through, the encryption
// hook and the repository base that resolves references.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/kwPDFReferencedObject.h"
#include "engine/base/kwPDFExceptions.h"
#include "engine/base/kwPDFDate.h"
#include "engine/base/kwPDFGeometry.h"
#include "engine/base/kwPDFMemoryStream.h"
#include "engine/base/kwPDFWriter.h"

namespace kw {

// Marker for a number that is missing or not a number.
inline constexpr int32_t kwInvalidValue = -2147483647;

enum class TkwPDFBaseType {
  otArray, otBoolean, otDouble, otCommand, otCommandName, otDictionary, otIndirectReference,
  otIndirectObject, otInteger, otName, otNull, otStream, otString, otComment, otStreamElement,
  otObjectStream
};

class TkwPDFCustomRepository;
class TkwPDFStream;

// Decrypts on reading and encrypts on writing, keyed by the indirect object
// the data belongs to.
class IkwPDFEncryptionInfo : public TkwPDFReferencedObject {
public:
  virtual TkwBytes Decrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) = 0;
  virtual TkwBytes Encrypt(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration) = 0;
  // Stream data: the stream's own crypt filter (or an unencrypted metadata
  // stream) may leave it clear. The default treats it as any other data.
  virtual TkwBytes DecryptStream(const TkwBytes& AData, int32_t ANumber, int32_t AGeneration,
                                 const class TkwPDFDictionary& /*AStreamDictionary*/) {
    return Decrypt(AData, ANumber, AGeneration);
  }
  virtual bool EncryptMetadata() const { return true; }
};

class TkwPDFBase : public TkwPDFReferencedObject {
public:
  TkwPDFBase() = default;
  TkwPDFBase(int32_t ANumber, int32_t AGeneration) : FNumber(ANumber), FGeneration(AGeneration) {}

  virtual TkwPDFBaseType GetObjectType() const { return TkwPDFBaseType::otNull; }
  TkwPDFBaseType ObjectType() const { return GetObjectType(); }
  virtual void Write(TkwPDFWriter& AWriter) const;

  int32_t Number() const { return FNumber; }
  int32_t Generation() const { return FGeneration; }
  void SetNumber(int32_t AValue) { FNumber = AValue; }
  void SetGeneration(int32_t AValue) { FGeneration = AValue; }

protected:
  int32_t FNumber = kwInvalidValue;
  int32_t FGeneration = kwInvalidValue;
};

using TkwPDFBaseRef = TkwPDFRef<TkwPDFBase>;

class TkwPDFValue : public TkwPDFBase {
public:
  using TkwPDFBase::TkwPDFBase;
};

class TkwPDFBoolean : public TkwPDFValue {
public:
  explicit TkwPDFBoolean(bool AValue = false) : FValue(AValue) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otBoolean; }
  void Write(TkwPDFWriter& AWriter) const override;
  bool Value() const { return FValue; }

private:
  bool FValue;
};

class TkwPDFNull : public TkwPDFValue {
public:
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otNull; }
  void Write(TkwPDFWriter& AWriter) const override;
};

// A real number; the base of integers and reals.
class TkwPDFNumericObject : public TkwPDFValue {
public:
  explicit TkwPDFNumericObject(double AValue = 0) : FValue(AValue) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otDouble; }
  void Write(TkwPDFWriter& AWriter) const override;
  double AsDouble() const { return FValue; }

protected:
  double FValue;
};

class TkwPDFInteger : public TkwPDFNumericObject {
public:
  explicit TkwPDFInteger(int32_t AValue = 0) : TkwPDFNumericObject(AValue) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otInteger; }
  void Write(TkwPDFWriter& AWriter) const override;
  int32_t Value() const { return static_cast<int32_t>(FValue); }
};

class TkwPDFDouble : public TkwPDFNumericObject {
public:
  explicit TkwPDFDouble(double AValue = 0) : TkwPDFNumericObject(AValue) {}
  double Value() const { return FValue; }
};

// A byte string, one char per byte as read from the file.
class TkwPDFString : public TkwPDFValue {
public:
  explicit TkwPDFString(std::string AValue = {}) : FValue(std::move(AValue)) {}
  // A string built by the engine from text: ASCII text is stored as is, other
  // text as FE FF followed by UTF-16BE.
  static TkwPDFRef<TkwPDFString> FromText(const std::u16string& AText);
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otString; }
  void Write(TkwPDFWriter& AWriter) const override;
  const std::string& Value() const { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }
  TkwBytes Bytes() const { return TkwBytes(FValue.begin(), FValue.end()); }
  // Text decoded as UTF-16BE (with FE FF) or PDFDocEncoding.
  std::u16string Text() const;

protected:
  std::string FValue;
};

// A name without its slash, escapes decoded.
class TkwPDFName : public TkwPDFString {
public:
  using TkwPDFString::TkwPDFString;
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otName; }
  void Write(TkwPDFWriter& AWriter) const override;
};

class TkwPDFComment : public TkwPDFString {
public:
  using TkwPDFString::TkwPDFString;
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otComment; }
  void Write(TkwPDFWriter& AWriter) const override;
};

// Raw bytes, written as a hexadecimal string.
class TkwPDFCustomBytes : public TkwPDFValue {
public:
  explicit TkwPDFCustomBytes(TkwBytes AValue = {}) : FData(std::move(AValue)) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otString; }
  void Write(TkwPDFWriter& AWriter) const override;
  const TkwBytes& Data() const { return FData; }

protected:
  TkwBytes FData;
};

// Bytes written as an encrypted hexadecimal string.
class TkwPDFBytes : public TkwPDFCustomBytes {
public:
  using TkwPDFCustomBytes::TkwPDFCustomBytes;
  void Write(TkwPDFWriter& AWriter) const override;
};

// Bytes written as a hexadecimal string, never encrypted.
class TkwPDFSpecialBytes : public TkwPDFCustomBytes {
public:
  using TkwPDFCustomBytes::TkwPDFCustomBytes;
};

// Zero bytes reserved in the output, patched later (signature contents).
class TkwPDFPlaceHolder : public TkwPDFCustomBytes {
public:
  explicit TkwPDFPlaceHolder(size_t ALength) : TkwPDFCustomBytes(TkwBytes(ALength, 0)) {}
  void Write(TkwPDFWriter& AWriter) const override;
  int64_t Offset() const { return FOffset; }
  size_t Size() const { return FData.size(); }
  bool IsValid() const { return FOffset != -1; }

private:
  mutable int64_t FOffset = -1;
};

class TkwPDFArray;
class TkwPDFDictionary;

class TkwPDFArray : public TkwPDFBase {
public:
  TkwPDFArray() = default;
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otArray; }
  void Write(TkwPDFWriter& AWriter) const override;

  size_t Count() const { return FElementList.size(); }
  // Throw EkwPDFArgumentException for an index outside 0..Count-1.
  TkwPDFBase* GetElement(size_t AIndex) const { return FElementList[CheckedIndex(AIndex)].get(); }
  TkwPDFBase* operator[](size_t AIndex) const { return GetElement(AIndex); }
  void SetElement(size_t AIndex, TkwPDFBase* AValue) { FElementList[CheckedIndex(AIndex)] = AValue; }
  const std::vector<TkwPDFBaseRef>& Elements() const { return FElementList; }

  void Add(TkwPDFBase* AValue);
  void AddInteger(int32_t AValue);
  void AddDouble(double AValue);
  void AddString(std::string AValue);
  void AddBoolean(bool AValue);
  void AddPoint(TkwPointF AValue);
  void AddRange(const TkwPDFRange& AValue);
  void AddBytes(TkwBytes AValue);
  void AddName(std::string AValue);
  void AddNull();
  void AddReference(int32_t ANumber, int32_t AGeneration);
  void Clear() { FElementList.clear(); }

  bool TryGetArray(size_t AIndex, TkwPDFArray*& AValue) const;
  bool TryGetDictionary(size_t AIndex, TkwPDFDictionary*& AValue) const;
  bool TryGetString(size_t AIndex, std::string& AValue) const;
  bool TryGetSingle(size_t AIndex, float& AValue) const;
  // The element as a number, kwInvalidValue when it is not one.
  float GetSingle(size_t AIndex) const;

private:
  size_t CheckedIndex(size_t AIndex) const {
    if (AIndex >= FElementList.size()) throw EkwPDFArgumentException("Array index out of range");
    return AIndex;
  }
  std::vector<TkwPDFBaseRef> FElementList;
};

enum class TkwPDFRenderingIntent { Absolute, Relative, Saturation, Perceptual };
enum class TkwPDFLineEndingStyle {
  None, Square, Circle, Diamond, OpenArrow, ClosedArrow, Butt, ROpenArrow, RClosedArrow, Slash
};
struct TkwPDFSignatureFlags {
  bool SignaturesExist = false, AppendOnly = false;
};

// A dictionary. Keys are unique; enumeration follows insertion order.
class TkwPDFDictionary : public TkwPDFBase {
public:
  TkwPDFDictionary() = default;
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otDictionary; }
  void Write(TkwPDFWriter& AWriter) const override;

  // AArray (held by its owner) with its reference elements resolved: the
  // array itself when none needs resolving, otherwise a new array. The
  // original is never changed, so readers on several threads may share it.
  TkwPDFRef<TkwPDFArray> PrepareArray(TkwPDFArray* AArray) const;
  // The object an array element stands for; the reading dictionary follows
  // references through the repository.
  virtual TkwPDFBase* ResolveElement(TkwPDFBase* AElement) const { return AElement; }
  virtual void WriteStreamData(TkwPDFWriter& AWriter) const;
  // The value under the key; the reading dictionary resolves references.
  virtual TkwPDFBase* GetObject(std::string_view AKey) const;
  virtual void AddReference(std::string_view AKey, const TkwBytes& AData);
  virtual bool TryGetArray(std::string_view AKey, TkwPDFArray*& AValue) const;

  size_t Count() const { return FEntries.size(); }
  bool Contains(std::string_view AKey) const { return Find(AKey) != nullptr; }
  bool TryGetObject(std::string_view AKey, TkwPDFBase*& AValue) const;
  TkwPDFBase* GetValue(std::string_view AKey) const;
  TkwPDFArray* GetArray(std::string_view AKey) const;
  TkwPDFArray* GetArray(std::string_view AKey, std::string_view AAlternativeKey) const;
  TkwPDFDictionary* GetDictionary(std::string_view AKey) const;
  TkwPDFStream* GetStream(std::string_view AKey) const;
  bool TryGetStream(std::string_view AKey, TkwPDFStream*& AValue) const;
  bool GetBoolean(std::string_view AKey, bool ADefaultValue = false) const;
  int32_t GetInteger(std::string_view AKey, int32_t ADefaultValue = kwInvalidValue) const;
  int32_t GetInteger(std::string_view AKey, std::string_view AAlternativeKey) const;
  int16_t GetSmallInt(std::string_view AKey, int16_t ADefaultValue) const;
  double GetDouble(std::string_view AKey, double ADefaultValue = kwInvalidValue) const;
  std::vector<double> GetDoubleArray(std::string_view AKey) const;
  TkwBytes GetBytes(std::string_view AKey) const;
  // A name value without its slash (empty when missing or not a name).
  std::string GetName(std::string_view AKey) const;
  std::u16string GetString(std::string_view AKey, const std::u16string& ADefaultValue = {}) const;
  std::u16string GetTextString(std::string_view AKey, const std::u16string& ADefaultValue = {}) const;
  bool TryGetTextString(std::string_view AKey, std::u16string& AValue) const;
  bool TryGetString(std::string_view AKey, std::string& AValue) const;
  bool TryGetBoolean(std::string_view AKey, bool& AValue) const;
  bool TryGetDictionary(std::string_view AKey, TkwPDFDictionary*& AValue) const;
  bool TryGetReference(std::string_view AKey, int32_t& ANumber) const;
  TkwDateTime GetDate(std::string_view AKey) const;
  // Four numbers as left, bottom, right, top with bottom and top ordered; the
  // default when missing or malformed.
  TkwPDFRectangle GetRectangle(std::string_view AKey, const TkwPDFRectangle& ADefaultValue = {}) const;
  TkwPDFRectangle GetRectangleEx(std::string_view AKey) const;
  TkwPDFTransformationMatrix GetMatrix(std::string_view AKey) const;
  std::vector<TkwPointF> GetPoints(std::string_view AKey) const;
  std::vector<std::vector<TkwPointF>> GetQuadrilateralArray() const;
  TkwPDFRenderingIntent GetRenderingIntent(std::string_view AKey) const;
  TkwPDFSignatureFlags GetSignatureFlags(std::string_view AKey) const;
  bool TryGetLineEndingStyle(TkwPDFLineEndingStyle& AStart, TkwPDFLineEndingStyle& AFinish) const;
  void EnumKeys(const std::function<void(const std::string&)>& AProc) const;
  std::vector<std::string> Keys() const;

  // Writers: each replaces an existing value under the key.
  void Add(std::string_view AKey, TkwPDFBase* AValue);
  void SetValue(std::string_view AKey, TkwPDFBase* AValue) { Add(AKey, AValue); }
  void AddInteger(std::string_view AKey, int32_t AValue);
  void AddDouble(std::string_view AKey, double AValue);
  void AddBoolean(std::string_view AKey, bool AValue);
  void AddString(std::string_view AKey, std::string AValue);
  void AddText(std::string_view AKey, const std::u16string& AValue);
  void AddBytes(std::string_view AKey, TkwBytes AValue);
  void AddName(std::string_view AKey, std::string AValue, bool ASkipIfNull = false);
  void AddReference(std::string_view AKey, int32_t ANumber, int32_t AGeneration);
  void AddDate(std::string_view AKey, TkwDateTime AValue);
  void AddRectangle(std::string_view AKey, const TkwPDFRectangle& AValue, bool ASkipIfNull = false);
  void AddMatrix(std::string_view AKey, const TkwPDFTransformationMatrix& AValue, bool ASkipNullOrIdentity = false);
  void AddDoubleArray(std::string_view AKey, const std::vector<double>& AValue, bool ASkipIfNull = false);
  void Remove(std::string_view AKey);
  void Clear();

  TkwPDFStream* StreamRef() const { return FStreamRef; }
  void SetStreamRef(TkwPDFStream* AStream) { FStreamRef = AStream; }

protected:
  struct TEntry {
    std::string Key;
    TkwPDFBaseRef Value;
  };
  const TEntry* Find(std::string_view AKey) const;
  void RebuildIndex();
  std::vector<TEntry> FEntries;
  // Key to entry position, kept only for large dictionaries so that look-ups
  // stay cheap; written only by the modifying operations.
  std::unordered_map<std::string, size_t> FIndex;
  TkwPDFStream* FStreamRef = nullptr;  // uncounted back-pointer
};

using TkwPDFDictionaryRef = TkwPDFRef<TkwPDFDictionary>;

class TkwPDFBaseStream : public TkwPDFBase {
public:
  explicit TkwPDFBaseStream(TkwBytes AData = {}) : FData(std::move(AData)) {}
  const TkwBytes& Data() const { return FData; }
  void SetData(TkwBytes AData) { FData = std::move(AData); }

protected:
  TkwBytes FData;
};

class TkwPDFStream : public TkwPDFBaseStream {
public:
  TkwPDFStream(TkwBytes AData, TkwPDFDictionary* ADictionary, IkwPDFEncryptionInfo* AEncryptionInfo = nullptr);
  ~TkwPDFStream() override;
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otStream; }
  void Write(TkwPDFWriter& AWriter) const override;

  TkwPDFDictionary* Dictionary() const { return FDictionary.get(); }
  IkwPDFEncryptionInfo* EncryptionInfo() const { return FEncryptionInfo.get(); }
  // The raw data decrypted (unchanged when the stream is not encrypted).
  TkwBytes DecryptedData() const;
  // The data passed through every filter of the stream's chain. With
  // AStopAtImageFilters the image codecs (DCT, JPX, JBIG2, CCITT) are left
  // for the image decoders.
  TkwBytes UncompressData(bool ADecryptData = true, bool AStopAtImageFilters = false) const;
  TkwBytes UncompressedData() const { return UncompressData(true); }

  // The filter chain lives above the objects (engine/filters), which registers
  // it with kwRegisterStreamFilters(); the document repository does so before
  // it reads anything. Decoding before that throws EkwPDFException. The
  // decoder appends to ADamage one line per filter whose data was damaged
  // (decoded up to the damage); UncompressData turns them into warnings of
  // the stream's store, with the stream's number.
  using TDecoder = TkwBytes (*)(const TkwPDFDictionary& AStreamDictionary, const TkwBytes& AData,
                                bool AStopAtImageFilters, std::vector<std::string>* ADamage);
  static void SetDecoder(TDecoder ADecoder);

private:
  TkwPDFDictionaryRef FDictionary;
  TkwPDFRef<IkwPDFEncryptionInfo> FEncryptionInfo;
};

class TkwPDFReference : public TkwPDFBase {
public:
  TkwPDFReference(int32_t ANumber, int32_t AGeneration, int64_t AOffset = -1, bool AIsFree = false,
                  bool AIsSlot = false)
      : TkwPDFBase(ANumber, AGeneration), FOffset(AOffset), FIsFree(AIsFree), FIsSlot(AIsSlot) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otIndirectReference; }
  void Write(TkwPDFWriter& AWriter) const override;
  int64_t Offset() const { return FOffset; }
  bool IsFree() const { return FIsFree; }
  bool IsSlot() const { return FIsSlot; }

protected:
  int64_t FOffset;
  bool FIsFree;
  bool FIsSlot;
};

// Element AIndex of the object stream numbered Number().
class TkwPDFStreamElement : public TkwPDFReference {
public:
  TkwPDFStreamElement(int32_t ANumber, int32_t AIndex) : TkwPDFReference(ANumber, 0), FIndex(AIndex) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otStreamElement; }
  int32_t Index() const { return FIndex; }

private:
  int32_t FIndex;
};

// The unparsed body of an indirect object.
class TkwPDFIndirectObject : public TkwPDFBase {
public:
  TkwPDFIndirectObject(int32_t ANumber, int32_t AGeneration, TkwBytes AData)
      : TkwPDFBase(ANumber, AGeneration), FData(std::move(AData)) {}
  TkwPDFBaseType GetObjectType() const override { return TkwPDFBaseType::otIndirectObject; }
  const TkwBytes& Data() const { return FData; }

private:
  TkwBytes FData;
};

// Typed views: nullptr when the object is missing or of another type.
TkwPDFArray* kwAsArray(TkwPDFBase* AObject);
TkwPDFDictionary* kwAsDictionary(TkwPDFBase* AObject);
TkwPDFStream* kwAsStream(TkwPDFBase* AObject);
TkwPDFString* kwAsString(TkwPDFBase* AObject);  // strings and names
TkwPDFName* kwAsName(TkwPDFBase* AObject);
TkwPDFNumericObject* kwAsNumber(TkwPDFBase* AObject);
TkwPDFInteger* kwAsInteger(TkwPDFBase* AObject);
TkwPDFBoolean* kwAsBoolean(TkwPDFBase* AObject);
TkwPDFReference* kwAsReference(TkwPDFBase* AObject);
// A dictionary, or the dictionary of a stream.
TkwPDFDictionary* kwAsDictionaryOrStreamDictionary(TkwPDFBase* AObject);

// An object as PDF syntax.
std::string kwPDFToString(const TkwPDFBase* AObject);

}  // namespace kw
