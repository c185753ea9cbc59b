#pragma once
// The engine's exception types. Messages are UTF-8.
#include <exception>
#include <stdexcept>
#include <string>

namespace kw {

// "The document format cannot be recognized as a valid PDF."
inline constexpr const char* skwPDFDocumentInvalidFormatMessage = "文档格式不能被识别为有效的PDF.";
// "The password you supplied is not correct."
inline constexpr const char* skwPDFDocumentIncorrectPassword = "您提供的密码不正确.";

// A format error.
class EkwPDFException : public std::runtime_error {
public:
  explicit EkwPDFException(const std::string& AMessage = skwPDFDocumentInvalidFormatMessage)
      : std::runtime_error(AMessage.empty() ? std::string(skwPDFDocumentInvalidFormatMessage) : AMessage) {}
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
class EkwPDFAbortException : public std::exception {
public:
  const char* what() const noexcept override { return "Operation aborted"; }
};

}  // namespace kw
