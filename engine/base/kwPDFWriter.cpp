#include "engine/base/kwPDFWriter.h"

#include <string>

#include "engine/base/kwPDFObjects.h"
#include "engine/base/kwPDFUtils.h"

namespace kw {

namespace {
constexpr int32_t kNoObject = -2147483647;
}

TkwBytes TkwPDFWriter::Encrypt(const TkwBytes& AData) {
  if (!FEncryptionInfo) return AData;
  if (FCurrentObjectNumber == kNoObject) throw EkwPDFException("TkwPDFWriter.Encrypt failed: object number is invalid");
  return FEncryptionInfo->Encrypt(AData, FCurrentObjectNumber, 0);
}

void TkwPDFWriter::BeginWriteObject(int32_t ANumber) {
  if (FCurrentObjectNumber != kNoObject) throw EkwPDFException("Recursion detected");
  FCurrentObjectNumber = ANumber;
}

void TkwPDFWriter::EndWriteObject() { FCurrentObjectNumber = kNoObject; }

void TkwPDFWriter::Flush(const std::function<void(const uint8_t*, size_t)>& ASink) {
  TkwBytes data = FStream.TakeBytes();
  FFlushed += static_cast<int64_t>(data.size());
  if (!data.empty()) ASink(data.data(), data.size());
}

void TkwPDFWriter::WriteNumber(double AValue) { WriteString(TkwPDFUtils::FormatNumber(AValue)); }

void TkwPDFWriter::WriteInteger(int64_t AValue) { WriteString(std::to_string(AValue)); }

void TkwPDFWriter::WriteHexString(const TkwBytes& AValue) {
  static const char* hex = "0123456789ABCDEF";
  std::string s;
  s.reserve(AValue.size() * 2 + 2);
  s += '<';
  for (uint8_t b : AValue) {
    s += hex[b >> 4];
    s += hex[b & 15];
  }
  s += '>';
  WriteString(s);
}

void TkwPDFWriter::WriteLiteralString(const TkwBytes& AValue) {
  std::string s;
  s.reserve(AValue.size() + 2);
  s += '(';
  for (uint8_t b : AValue) {
    if (b == '(' || b == ')' || b == '\\') {
      s += '\\';
      s += char(b);
    } else if (b == '\n') {
      s += "\\n";
    } else if (b == '\r') {
      s += "\\r";
    } else {
      s += char(b);
    }
  }
  s += ')';
  WriteString(s);
}

void TkwPDFWriter::WriteName(std::string_view AValue) {
  // Every byte that is not a regular printable character is escaped, so the
  // name reads back as the same bytes.
  static const char* hex = "0123456789ABCDEF";
  std::string s = "/";
  for (char ch : AValue) {
    uint8_t b = uint8_t(ch);
    if (b < 0x21 || b > 0x7E || b == '#' || !TkwPDFUtils::IsRegular(b) || b == '<' || b == '>' || b == '{' ||
        b == '}') {
      s += '#';
      s += hex[b >> 4];
      s += hex[b & 15];
    } else {
      s += char(b);
    }
  }
  WriteString(s);
}

}  // namespace kw
