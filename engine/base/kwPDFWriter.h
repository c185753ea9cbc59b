#pragma once
// Writing objects as PDF syntax into a byte stream.
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/base/kwPDFMemoryStream.h"

namespace kw {

class IkwPDFEncryptionInfo;

// Serializes objects. With an encryption handler, strings and stream data are
// encrypted with the number of the indirect object being written (between
// BeginWriteObject and EndWriteObject).
class TkwPDFWriter {
public:
  explicit TkwPDFWriter(TkwPDFMemoryStream& AStream, IkwPDFEncryptionInfo* AEncryptionInfo = nullptr)
      : FStream(AStream), FEncryptionInfo(AEncryptionInfo) {}
  virtual ~TkwPDFWriter() = default;
  // The data unchanged without encryption; otherwise encrypted for the
  // current object (an error when no object is being written).
  virtual TkwBytes Encrypt(const TkwBytes& AData);
  bool Encrypting() const { return FEncryptionInfo != nullptr; }
  // Opens an indirect object; writing never nests, so opening a second one
  // is an error ("Recursion detected").
  void BeginWriteObject(int32_t ANumber);
  void EndWriteObject();
  int32_t CurrentObjectNumber() const { return FCurrentObjectNumber; }

  void WriteString(std::string_view AValue) { FStream.WriteString(AValue); }
  void WriteBytes(const TkwBytes& AValue) { FStream.WriteArray(AValue); }
  void WriteNumber(double AValue);
  void WriteInteger(int64_t AValue);
  void WriteHexString(const TkwBytes& AValue);
  void WriteLiteralString(const TkwBytes& AValue);
  void WriteName(std::string_view AValue);
  // The output position, counting what was already handed on by Flush.
  int64_t Position() const { return FFlushed + FStream.Position(); }
  TkwPDFMemoryStream& Stream() { return FStream; }
  // Hands the bytes written so far to ASink and empties the buffer, so that
  // a long output needs no more memory than one object.
  void Flush(const std::function<void(const uint8_t*, size_t)>& ASink);

protected:
  void SetEncryptionInfo(IkwPDFEncryptionInfo* AValue) { FEncryptionInfo = AValue; }

private:
  TkwPDFMemoryStream& FStream;
  IkwPDFEncryptionInfo* FEncryptionInfo;
  int32_t FCurrentObjectNumber = -2147483647;
  int64_t FFlushed = 0;
};

}  // namespace kw
