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
  size_t sampled = 0;
  for (const auto& entry : manifest) {
    if (entry.Path.rfind("encryption/", 0) != 0) continue;
    if (!kwtest::CorpusFull() && !kSample.count(entry.Path)) continue;
    sampled += kSample.count(entry.Path);
    const std::string path = dir + "/" + entry.Path;
    if (entry.Passwords.empty()) {
      // Not encrypted (0), or a security handler we do not support (4).
      const int rc = Info(path, nullptr);
      EXPECT_TRUE(rc == 0 || rc == 4) << entry.Path << " " << rc;
      continue;
    }
    ++files;
    for (const char* kind : {"user", "owner"}) {
      std::string password;
      if (!kwtest::ManifestPassword(entry.Passwords, kind, password)) continue;
      EXPECT_EQ(Info(path, &password), 0) << entry.Path << " " << kind;
    }
    // A wrong password fails, unless the file needs none.
    if (Info(path, nullptr) == 0) continue;
    const std::string wrong = "not-the-password";
    EXPECT_EQ(Info(path, &wrong), 3) << entry.Path;
  }
  // Every sample file is in the corpus and was tried.
  EXPECT_EQ(sampled, kSample.size());
  EXPECT_GE(files, static_cast<int>(kSample.size()) - 1);  // one sample file has an unsupported handler
}

TEST(CorpusManifest, PasswordsAreTheTextWithoutAnnotations) {
  struct TCase {
    const char* Column;
    const char* Kind;
    bool Given;
    const char* Expected;
  } cases[] = {
      {"user=hôtel (U+0068 U+00F4 U+0074 U+0065 U+006C) [qpdf: user]; owner=âge (U+00E2 U+0067 U+0065) [qpdf: owner]",
       "user", true, "hôtel"},
      {"user=hôtel (U+0068 U+00F4 U+0074 U+0065 U+006C) [qpdf: user]; owner=âge (U+00E2 U+0067 U+0065) [qpdf: owner]",
       "owner", true, "âge"},
      {"user=Password弳! (U+0050 U+0061 U+0073 U+0073 U+0077 U+006F U+0072 U+0064 U+5F33 U+0021) [qpdf: user+owner]; "
       "owner=same as user password (qpdf accepts it as owner)",
       "owner", false, ""},
      {"user=(empty) [qpdf: user]; owner=asdfzxcv", "user", true, ""},
      {"user=(empty) [qpdf: user]; owner=asdfzxcv", "owner", true, "asdfzxcv"},
      {"user=SaSLprep [qpdf: user]; owner=unknown; note: S<U+00AA>SL<U+00AD>prep", "owner", false, ""},
      {"", "user", false, ""},
  };
  for (const TCase& c : cases) {
    std::string value = "unchanged";
    EXPECT_EQ(kwtest::ManifestPassword(c.Column, c.Kind, value), c.Given) << c.Column;
    if (c.Given) {
      EXPECT_EQ(value, c.Expected) << c.Column;
    }
  }
}
