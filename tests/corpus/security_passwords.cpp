// Encrypted corpus files open with the passwords of the manifest (user and
// owner, every revision) and refuse a wrong one with exit status 3.
#include <gtest/gtest.h>

#include <set>

#include "support/kwPDFTemplate.h"
#include "support/kwRunCommand.h"

namespace {

const std::set<std::string> kSample = {
    "encryption/rc4-40_R2_nonascii-password.pdf",
    "encryption/rc4-40_R3_40bit-key.pdf",
    "encryption/rc4-128_R3_long-password.pdf",
    "encryption/rc4-128_R4_crypt-filter_user-asdfzxcv.pdf",
    "encryption/aes-128_R4_pdfium.pdf",
    "encryption/nontrivial-crypt-filter.pdf",
    "encryption/aes-256_R5_pdfium.pdf",
    "encryption/aes-256_R6_pdfium-nonascii.pdf",
    "encryption/aes-256_R6_long-password.pdf",
    "encryption/unsupported_pubkey-handler-aes256.pdf",
};

// "user=" or "owner=" of the manifest: the password, "" for the empty one;
// false when it is unknown or not given as text.
bool Password(const std::string& APasswords, const std::string& AKind, std::string& AValue) {
  size_t at = APasswords.find(AKind + "=");
  if (at == std::string::npos) return false;
  std::string value = APasswords.substr(at + AKind.size() + 1);
  value = value.substr(0, std::min({value.find(';'), value.find(" ["), value.find(" (U+")}));
  if (value == "unknown" || value.rfind("same as", 0) == 0) return false;
  AValue = value == "(empty)" ? std::string() : value;
  return true;
}

int Info(const std::string& APath, const std::string* APassword) {
  std::vector<std::string> args = {PAGELARK_CLI, "info", APath};
  if (APassword) args.insert(args.end(), {"--password", *APassword});
  auto r = kwtest::RunCommand(args, 60);
  // Nothing of a password ever reaches the output.
  if (APassword && !APassword->empty()) {
    EXPECT_EQ(r.Output.find(*APassword), std::string::npos) << APath;
    EXPECT_EQ(r.Errors.find(*APassword), std::string::npos) << APath;
  }
  return r.Signal ? -r.Signal : r.ExitCode;
}

}  // namespace

TEST(CorpusSecurity, PasswordsOpenAndWrongOnesFail) {
  auto manifest = kwtest::CorpusManifest();
  if (manifest.empty()) GTEST_SKIP() << "corpus not present";
  const std::string dir = kwtest::CorpusDir();
  int files = 0;
  for (const auto& entry : manifest) {
    if (entry.Path.rfind("encryption/", 0) != 0) continue;
    if (!kwtest::CorpusFull() && !kSample.count(entry.Path)) continue;
    const std::string path = dir + "/" + entry.Path;
    if (entry.Passwords.empty()) {
      // Not encrypted, or a handler we do not support: a clean failure at most.
      const int rc = Info(path, nullptr);
      EXPECT_TRUE(rc == 0 || rc == 3) << entry.Path << " " << rc;
      continue;
    }
    ++files;
    for (const char* kind : {"user", "owner"}) {
      std::string password;
      if (!Password(entry.Passwords, kind, password)) continue;
      EXPECT_EQ(Info(path, &password), 0) << entry.Path << " " << kind;
    }
    // A wrong password fails, unless the file needs none.
    if (Info(path, nullptr) == 0) continue;
    const std::string wrong = "not-the-password";
    EXPECT_EQ(Info(path, &wrong), 3) << entry.Path;
  }
  EXPECT_GT(files, 0);
}
