#pragma once
// Writing objects as PDF syntax into a byte stream.
#include <cstdint>
#include <string_view>

#include "engine/base/kwPDFMemoryStream.h"

namespace kw {

// Serializes objects. The document writer derives from it to encrypt with the
// number of the indirect object being written.
class TkwPDFWriter {
public:
  explicit TkwPDFWriter(TkwPDFMemoryStream& AStream) : FStream(AStream) {}
  virtual ~TkwPDFWriter() = default;
  virtual TkwBytes Encrypt(const TkwBytes& AData) { return AData; }
  void WriteString(std::string_view AValue) { FStream.WriteString(AValue); }
  void WriteBytes(const TkwBytes& AValue) { FStream.WriteArray(AValue); }
  void WriteNumber(double AValue);
  void WriteInteger(int64_t AValue);
  void WriteHexString(const TkwBytes& AValue);
  void WriteLiteralString(const TkwBytes& AValue);
  void WriteName(std::string_view AValue);
  int64_t Position() const { return FStream.Position(); }
  TkwPDFMemoryStream& Stream() { return FStream; }

private:
  TkwPDFMemoryStream& FStream;
};

}  // namespace kw
