#pragma once
// The engine's exception types. Messages are UTF-8.
//
// Every error the engine raises derives from EkwPDFError, which carries the
// object number and the byte offset in the file where they are known, so a
// caller catches the engine's errors with one clause. Errors are raised with a
// plain `throw EkwPDF...(...)`; a site that learns where an error happened
// (the repository loading an object) adds the place with AtPlace and rethrows.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace kw {

// "The document format cannot be recognized as a valid PDF."
inline constexpr const char* skwPDFDocumentInvalidFormatMessage = "文档格式不能被识别为有效的PDF.";
// "The password you supplied is not correct."
inline constexpr const char* skwPDFDocumentIncorrectPassword = "您提供的密码不正确.";

// No object number is known (the same value as the engine's invalid-value marker).
inline constexpr int32_t kwNoObjectNumber = -2147483647;

// The base of every engine error.
class EkwPDFError : public std::runtime_error {
public:
  explicit EkwPDFError(const std::string& AMessage, int32_t AObjectNumber = kwNoObjectNumber, int64_t AOffset = -1)
      : std::runtime_error(AMessage), FObjectNumber(AObjectNumber), FOffset(AOffset) {}

  // The number of the object being read when the error happened, or kwNoObjectNumber.
  int32_t ObjectNumber() const noexcept { return FObjectNumber; }
  // The byte offset in the file, or -1.
  int64_t Offset() const noexcept { return FOffset; }
  bool HasObjectNumber() const noexcept { return FObjectNumber != kwNoObjectNumber; }
  bool HasOffset() const noexcept { return FOffset >= 0; }

  // Fills in what is not known yet; an inner, more precise place stays.
  void AtPlace(int32_t AObjectNumber, int64_t AOffset) noexcept {
    if (!HasObjectNumber()) FObjectNumber = AObjectNumber;
    if (!HasOffset()) FOffset = AOffset;
  }

private:
  int32_t FObjectNumber;
  int64_t FOffset;
};

// A format error.
class EkwPDFException : public EkwPDFError {
public:
  explicit EkwPDFException(const std::string& AMessage = skwPDFDocumentInvalidFormatMessage,
                           int32_t AObjectNumber = kwNoObjectNumber, int64_t AOffset = -1)
      : EkwPDFError(AMessage.empty() ? std::string(skwPDFDocumentInvalidFormatMessage) : AMessage, AObjectNumber,
                    AOffset) {}
};

// A wrong password or an unsupported security handler.
class EkwPDFEncryptionException : public EkwPDFException {
public:
  explicit EkwPDFEncryptionException(const std::string& AMessage = skwPDFDocumentIncorrectPassword)
      : EkwPDFException(AMessage) {}
};

// A security handler (or a method of the standard one) that cannot be read:
// no password would open the document.
inline constexpr const char* skwPDFUnsupportedSecurityHandler = "Unsupported security handler";
class EkwPDFUnsupportedSecurityException : public EkwPDFEncryptionException {
public:
  explicit EkwPDFUnsupportedSecurityException(const std::string& AMessage = skwPDFUnsupportedSecurityHandler)
      : EkwPDFEncryptionException(AMessage) {}
};

// A silent abort: cancellation, or a low-level structural failure that a
// caller may recover from. Never shown to the user.
class EkwPDFAbortException : public EkwPDFError {
public:
  explicit EkwPDFAbortException(int32_t AObjectNumber = kwNoObjectNumber, int64_t AOffset = -1)
      : EkwPDFError("Operation aborted", AObjectNumber, AOffset) {}
};

// A file that cannot be opened, read or written.
class EkwPDFFileException : public EkwPDFError {
public:
  explicit EkwPDFFileException(const std::string& AMessage) : EkwPDFError(AMessage) {}
};

// A caller's argument outside what the call accepts (a page index out of
// range, an element index past the end of an array).
class EkwPDFArgumentException : public EkwPDFError {
public:
  explicit EkwPDFArgumentException(const std::string& AMessage) : EkwPDFError(AMessage) {}
};

}  // namespace kw
