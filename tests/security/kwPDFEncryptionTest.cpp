// The standard security handler: key derivation per revision against keys
// that qpdf reported for the same dictionaries, the password flow,
// permissions, writing by round trip, and damaged dictionaries.
#include <gtest/gtest.h>

#include <string>

#include "engine/security/kwPDFEncryptionInfo.h"

using namespace kw;

namespace {

// Same pairing as elsewhere: two hex digits per byte, an odd trailing digit dropped.
TkwBytes Hex(const std::string& AHex) {
  TkwBytes out;
  for (size_t i = 0; i + 1 < AHex.size(); i += 2) out.push_back(uint8_t(std::stoi(AHex.substr(i, 2), nullptr, 16)));
  return out;
}

// Dictionary strings carry raw bytes in a std::string, so the hex fixtures are unpacked to that
// form.
std::string Raw(const std::string& AHex) {
  TkwBytes b = Hex(AHex);
  return std::string(b.begin(), b.end());
}

// 32 hex digits give the 16-byte first document ID that every key derivation here is fed with.
const std::string kID = Raw("31415926535897932384626433832795");

// All hex text; an empty string means the entry is left out of the dictionary, and V, R and Length
// are written as integers.
struct TFixture {
  const char* Name;
  int V, R, Length;
  const char* CFM;  // crypt filter method, "" for none
  const char *O, *U, *OE, *UE, *Perms;
  const char* Key;  // the file key qpdf shows for the user password "usr"
};

// Made by `qpdf --encrypt usr own BITS` on an empty document with a static
// ID; P is -4 throughout.
const TFixture kFixtures[] = {
    {"R2", 1, 2, 40, "", "0462807dd3b6d6aecc90f2491a9e85be7bf3674fe091ab1a0e8d8cbfdfd61704",
     "f14e62befa50b0a9df8b9e7d44255e32bac9c98748efef463ec3ce824486acd7", "", "", "", "ed83329d98"},
    {"R3", 2, 3, 128, "", "3837d2c19f7d45b8cdc1a4d746a59970cd40314831b28750d53a11e31ce9300a",
     "e466664cbc7151fa34d094a73b7f374c0122456a91bae5134273a6db134c87c4", "", "", "",
     "428eddd50341e96edbe26f2b45af40de"},
    {"R4 RC4", 4, 4, 128, "V2", "3837d2c19f7d45b8cdc1a4d746a59970cd40314831b28750d53a11e31ce9300a",
     "e466664cbc7151fa34d094a73b7f374c0122456a91bae5134273a6db134c87c4", "", "", "",
     "428eddd50341e96edbe26f2b45af40de"},
    {"R4 AES", 4, 4, 128, "AESV2", "3837d2c19f7d45b8cdc1a4d746a59970cd40314831b28750d53a11e31ce9300a",
     "e466664cbc7151fa34d094a73b7f374c0122456a91bae5134273a6db134c87c4", "", "", "",
     "428eddd50341e96edbe26f2b45af40de"},
    {"R5", 5, 5, 256, "AESV3",
     "898f1f7eb4f8b22e59524856d87509a056fff7aa02dad1e4650806664c4f462489facf6c0e1e9e7aa503777ccb72bd9b",
     "36db13e9ea06d2dfe22deb4322f997261f780a01f9919f64d78f898e68a551ec7a42dd33fdbc2ba65ed96357f300cbc6",
     "16a35d2090a5a44829871253ae4f223b5af40a70058862c9028c7bb69a53388a",
     "f2557b323659161ed1a728e6a9c4f1f20392f638450830b11279cbab3c25a56c", "e9d47ad0aa11a12f5ba701be9b1adfb2",
     "b4cffe260930769b9b0d57f31cb6996065373f03c1bd7ca6d3aacfc6eb51088f"},
    {"R6", 5, 6, 256, "AESV3",
     "b64628513588995d747a7bb7920116e639b847f37021604a04a0983577b142e9ccbbd820add6699132eb7d707d08d734",
     "028e3d0ae989f0019147981ddd3171f2f23bacd1a97213b581e4da3cce4e6d2bb5b9f61142f57f5e20d8549bc791cfc3",
     "fa9eb5358e8ac0162caf6e417a4200236d6e57c03089597ee34a3e63a6370ee2",
     "61d20f03647e636bc4884f204726bb01bd1b79637e0557506e45331f1d048b09", "29268cc766d78251e992bf7deb0f4e7a",
     "b7316f49f5f2dcbc32e7186c033a677d3c5f4802fe6afb4f02194b27bfe77052"},
};

// Builds an /Encrypt dictionary with P fixed at -4; OE, UE and Perms are added only when non-empty
// (the first character is tested), and a non-empty CFM adds a StdCF crypt filter for both streams
// and strings.
TkwPDFDictionaryRef MakeDictionary(const TFixture& F) {
  auto d = kwMake<TkwPDFDictionary>();
  d->AddName("Filter", "Standard");
  d->AddInteger("V", F.V);
  d->AddInteger("R", F.R);
  d->AddInteger("Length", F.Length);
  d->AddInteger("P", -4);
  d->AddString("O", Raw(F.O));
  d->AddString("U", Raw(F.U));
  if (*F.OE) d->AddString("OE", Raw(F.OE));
  if (*F.UE) d->AddString("UE", Raw(F.UE));
  if (*F.Perms) d->AddString("Perms", Raw(F.Perms));
  if (*F.CFM) {
    auto std = kwMake<TkwPDFDictionary>();
    std->AddName("CFM", F.CFM);
    // The crypt filter's Length is in bytes, unlike the top-level bits: 128 gives 16, 256 gives
    // 32.
    std->AddInteger("Length", F.Length / 8);
    auto cf = kwMake<TkwPDFDictionary>();
    cf->Add("StdCF", std.get());
    d->Add("CF", cf.get());
    d->AddName("StmF", "StdCF");
    d->AddName("StrF", "StdCF");
  }
  return d;
}

// A password callback that hands out the given answers and counts its calls.
struct TPrompt {
  std::vector<std::u16string> Answers;
  int Calls = 0;
  // The lambda captures this, so the TPrompt must outlive every call; once the answers run out it
  // returns false without counting, so Calls is the number of answers handed out.
  TkwPDFPasswordCallback Callback() {
    return [this](std::u16string& APassword) {
      if (Calls >= int(Answers.size())) return false;
      APassword = Answers[size_t(Calls++)];
      return true;
    };
  }
};

}  // namespace

// Both passwords must derive the same file key for every revision, and each must be taken on the
// first prompt.
TEST(EncryptionHandler, FileKeysMatchQpdfForEachRevision) {
  for (const TFixture& f : kFixtures) {
    SCOPED_TRACE(f.Name);
    for (const char16_t* password : {u"usr", u"own"}) {
      TkwPDFEncryptionInfo info(MakeDictionary(f).get(), kID);
      TPrompt prompt{{password}};
      // A limit of three attempts, though the single right answer should need only one.
      ASSERT_NO_THROW(info.CheckPassword(3, prompt.Callback()));
      EXPECT_EQ(prompt.Calls, 1);
      EXPECT_EQ(info.Algorithm().FileKey(), Hex(f.Key));
      // The owner password gives owner rights up to revision 4.
      EXPECT_EQ(info.IsOwner(), password == std::u16string(u"own") && f.V < 5);
    }
    // A wrong password is refused, with the fixed message only.
    TkwPDFEncryptionInfo info(MakeDictionary(f).get(), kID);
    TPrompt prompt{{u"secret-guess"}};
    try {
      // A limit of one: the single wrong answer uses up all attempts.
      info.CheckPassword(1, prompt.Callback());
      ADD_FAILURE() << "a wrong password opened the document";
    } catch (const EkwPDFEncryptionException& e) {
      // The message is compared as text with the fixed constant, so it cannot carry the password
      // tried.
      EXPECT_STREQ(e.what(), skwPDFDocumentIncorrectPassword);
    }
  }
}

// Each case decrypts one string encrypted with the user password "usr" and then checks how the
// generation number changes the result.
TEST(EncryptionHandler, DecryptsStringsAsQpdfWroteThem) {
  // The /Title (Pagelark test string) of object 2 in files qpdf encrypted
  // (static AES initialization vector).
  struct {
    const char* Fixture;
    const char* Cipher;
    const char* O;
    const char* U;
    const char* OE;
    const char* UE;
    const char* Perms;
  } const cases[] = {
      {"R3", "a28d9b905cf2759b5c36780a53580a07fd30fe7a", nullptr, nullptr, nullptr, nullptr, nullptr},
      {"R4 AES",
       "0e1c2a38465462707e8c9aa8b6c4d2e0fc3a0db363a5bb99f4f090aa60a8d4a9831299c65edf867056529cbae5a4ffea", nullptr,
       nullptr, nullptr, nullptr, nullptr},
      {"R6",
       "0e1c2a38465462707e8c9aa8b6c4d2e0f7994208332b0f742c20612bb1dba950cceb48519e45e49c3b94e83e4452928a",
       "5f89148d3ecb2f798d079d4bf5cb2aca1bb4a279f80b68763d760edbf20dd76566d907d0e03804f362d008c373e5a74f",
       "3fcc78779ecac337b91a0b1ce2274b9e68d3212c4d3911c63e08d3d8b7456f8bb18c3575f0983443171b44d299403392",
       "55cc37d4b48b33a9e2187d033c6e328d9e00712353fa7eb32049edbe3a9e4242",
       "788711e8b8c6ab6003d39f4df88c1e8ca8029bdc6eedc4fa36e567c29fe147d7", "2944d83802db9976932edda943466355"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fixture);
    // Starts zeroed and copies the fixture with the matching name.
    TFixture f{};
    for (const TFixture& k : kFixtures)
      if (std::string(k.Name) == c.Fixture) f = k;
    // The R6 case brings its own O, U, OE, UE and Perms, because its string was encrypted in a
    // different file than the R6 fixture.
    if (c.O) {
      f.O = c.O;
      f.U = c.U;
      f.OE = c.OE;
      f.UE = c.UE;
      f.Perms = c.Perms;
    }
    TkwPDFEncryptionInfo info(MakeDictionary(f).get(), kID);
    TPrompt prompt{{u"usr"}};
    info.CheckPassword(3, prompt.Callback());
    // Object 2, generation 0, as the string was stored.
    const TkwBytes plain = info.Decrypt(Hex(c.Cipher), 2, 0);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "Pagelark test string");
    // The generation enters the object key (AES-256 has none: one file key).
    const TkwBytes other = info.Decrypt(Hex(c.Cipher), 2, 1);
    EXPECT_EQ(std::string(other.begin(), other.end()) == "Pagelark test string", f.V == 5);
  }
}

TEST(EncryptionHandler, PasswordFlow) {
  // The R3 fixture, RC4 with a 128-bit key.
  const TFixture& r3 = kFixtures[1];
  {
    // Three wrong answers: three prompts, then the fixed message.
    TkwPDFEncryptionInfo info(MakeDictionary(r3).get(), kID);
    TPrompt prompt{{u"a", u"b", u"c", u"d"}};
    EXPECT_THROW(info.CheckPassword(3, prompt.Callback()), EkwPDFEncryptionException);
    // The limit stops at three, so the fourth answer is never requested.
    EXPECT_EQ(prompt.Calls, 3);
  }
  {
    // No limit: asked until the callback gives up.
    TkwPDFEncryptionInfo info(MakeDictionary(r3).get(), kID);
    TPrompt prompt{{u"a", u"b", u"c", u"d", u"e"}};
    // A limit of 0 means no limit: all five answers are tried, and the sixth call returns false,
    // which ends the check with the exception.
    EXPECT_THROW(info.CheckPassword(0, prompt.Callback()), EkwPDFEncryptionException);
    EXPECT_EQ(prompt.Calls, 5);
  }
  {
    // Right on the second try; no callback at all fails at once.
    TkwPDFEncryptionInfo info(MakeDictionary(r3).get(), kID);
    TPrompt prompt{{u"x", u"usr"}};
    EXPECT_NO_THROW(info.CheckPassword(3, prompt.Callback()));
    EXPECT_EQ(prompt.Calls, 2);
    TkwPDFEncryptionInfo again(MakeDictionary(r3).get(), kID);
    // An empty callback cannot supply any password, so the check fails without a prompt.
    EXPECT_THROW(again.CheckPassword(3, {}), EkwPDFEncryptionException);
  }
}

TEST(EncryptionHandler, Permissions) {
  using P = TkwPDFDocumentPermission;
  // Revision 3 value with none of the permission bits set decodes to an empty set, and -1 with
  // every bit set to all permissions.
  EXPECT_EQ(kwDecodePermissions(-3904, 3), 0);
  EXPECT_EQ(kwDecodePermissions(-1, 3), kwAllPermissions);
  // At revision 2, -64 decodes to no permissions; at revision 1, even -1 gives none.
  EXPECT_EQ(kwDecodePermissions(-64, 2), 0);
  EXPECT_EQ(kwDecodePermissions(-1, 1), 0);
  const TkwPDFDocumentPermissions printAndCopy = kwPermission(P::pdpAllowPrint) | kwPermission(P::pdpAllowCopyContent);
  // -3884 is -3904 plus 4 and 16, the bits these two permissions add; at revision 2, -44 is -64
  // plus the same 20.
  EXPECT_EQ(kwEncodePermissions(printAndCopy, 3), -3884);
  EXPECT_EQ(kwEncodePermissions(printAndCopy, 2), -44);
  // Masked to the two requested permissions, so the round trip holds whatever else decoding
  // reports.
  for (int r : {2, 3}) EXPECT_EQ(kwDecodePermissions(kwEncodePermissions(printAndCopy, r), r) & printAndCopy, printAndCopy);
}

TEST(EncryptionHandler, LowResolutionPrintingNeedsOwner) {
  // Revision 3, printing allowed at low resolution only (bit 3 set, bit 12 clear).
  auto info = kwMake<TkwPDFEncryptionInfo>(kID, TkwPDFEncryptionAlgorithmType::eatRC128Bit, u"", u"own",
                                           kwPermission(TkwPDFDocumentPermission::pdpAllowPrint));
  auto written = kwMake<TkwPDFDictionary>();
  info->WriteDictionary(*written);
  // 2048 is the value of bit 12 and 4 the value of bit 3.
  EXPECT_EQ(written->GetInteger("P", 0) & 2048, 0);
  EXPECT_NE(written->GetInteger("P", 0) & 4, 0);
}

namespace {

// The written dictionary as the parser would read it back: byte strings.
TkwPDFDictionaryRef ReadBack(const TkwPDFDictionary& AWritten) {
  auto d = kwMake<TkwPDFDictionary>();
  for (const std::string& key : AWritten.Keys()) {
    TkwPDFBase* value = AWritten.GetValue(key);
    // Byte values written by the handler become plain strings, as a parser would store them; any
    // other value is added as it is.
    if (auto* bytes = dynamic_cast<TkwPDFCustomBytes*>(value))
      d->AddString(key, std::string(bytes->Data().begin(), bytes->Data().end()));
    else
      d->Add(key, value);
  }
  return d;
}

}  // namespace

// Writes dictionaries for 40-bit and 128-bit RC4 with an empty and a non-empty user password, then
// reopens each one with both the user and the owner password.
TEST(EncryptionHandler, WritingRoundTrip) {
  const TkwBytes secret = {'s', 't', 'r', 'e', 'a', 'm', ' ', 0, 1, 2, 255};
  for (auto type : {TkwPDFEncryptionAlgorithmType::eatRC40Bit, TkwPDFEncryptionAlgorithmType::eatRC128Bit}) {
    const bool is128 = type == TkwPDFEncryptionAlgorithmType::eatRC128Bit;
    SCOPED_TRACE(is128 ? "128" : "40");
    for (const char16_t* user : {u"", u"usr"}) {
      TkwPDFEncryptionInfo writer(kID, type, user, u"own", kwAllPermissions);
      auto written = kwMake<TkwPDFDictionary>();
      writer.WriteDictionary(*written);
      EXPECT_EQ(written->GetInteger("V", 0), is128 ? 2 : 1);
      EXPECT_EQ(written->GetInteger("R", 0), is128 ? 3 : 2);
      EXPECT_EQ(written->GetInteger("Length", 0), is128 ? 128 : 40);
      EXPECT_EQ(written->GetName("Filter"), "Standard");
      // The key is left out when metadata is encrypted.
      EXPECT_FALSE(written->Contains("EncryptMetadata"));
      // Object 7, generation 0: the reader must decrypt with the same numbers.
      const TkwBytes encrypted = writer.Encrypt(secret, 7, 0);
      // Shows only that the data was changed; the reader's decryption below checks it was changed
      // correctly.
      EXPECT_NE(encrypted, secret);
      for (const char16_t* password : {user, u"own"}) {
        // Each reader starts from the read-back dictionary, as if the file were opened anew.
        TkwPDFEncryptionInfo reader(ReadBack(*written).get(), kID);
        TPrompt prompt{{password}};
        reader.CheckPassword(3, prompt.Callback());
        // An empty user password opens without a prompt.
        EXPECT_EQ(prompt.Calls, std::u16string(user).empty() ? 0 : 1);
        EXPECT_EQ(reader.Algorithm().FileKey(), writer.Algorithm().FileKey());
        EXPECT_EQ(reader.Decrypt(encrypted, 7, 0), secret);
      }
    }
  }
}

// The same round trip for AES at V4/R4 and V5/R6, also checking the written crypt filter, the
// owner rights and the permission set read back.
TEST(EncryptionHandler, AESWritingRoundTrip) {
  const TkwBytes secret = {'s', 't', 'r', 'e', 'a', 'm', ' ', 0, 1, 2, 255};
  struct TCase {
    TkwPDFEncryptionAlgorithmType Type;
    int V, R;
  };
  for (const TCase& c : {TCase{TkwPDFEncryptionAlgorithmType::eatAES, 4, 4},
                         TCase{TkwPDFEncryptionAlgorithmType::eatAES256, 5, 6}}) {
    SCOPED_TRACE(c.R);
    const TkwPDFDocumentPermissions permissions = kwPermission(TkwPDFDocumentPermission::pdpAllowPrint);
    TkwPDFEncryptionInfo writer(kID, c.Type, u"usr", u"own", permissions);
    auto written = kwMake<TkwPDFDictionary>();
    writer.WriteDictionary(*written);
    EXPECT_EQ(written->GetInteger("V", 0), c.V);
    EXPECT_EQ(written->GetInteger("R", 0), c.R);
    EXPECT_EQ(written->GetName("StmF"), "StdCF");
    const TkwBytes encrypted = writer.Encrypt(secret, 7, 0);
    // A random initialization vector: the same data encrypts differently.
    EXPECT_NE(writer.Encrypt(secret, 7, 0), encrypted);
    // 32 is 16 bytes more than the 11-byte secret padded to one 16-byte block.
    EXPECT_EQ(encrypted.size(), 32u);
    for (const char16_t* password : {u"usr", u"own"}) {
      TkwPDFEncryptionInfo reader(ReadBack(*written).get(), kID);
      TPrompt prompt{{password}};
      reader.CheckPassword(3, prompt.Callback());
      // Owner rights are reported only below revision 5, as with the fixtures.
      EXPECT_EQ(reader.IsOwner(), std::u16string(password) == u"own" && c.R < 5);
      EXPECT_EQ(reader.Algorithm().FileKey(), writer.Algorithm().FileKey());
      EXPECT_EQ(reader.Decrypt(encrypted, 7, 0), secret);
      // Only the low four bits of the permission set are compared with the single print permission
      // that was written.
      EXPECT_EQ(reader.PermissionSet() & 0x0F, permissions);
    }
  }
}

TEST(EncryptionHandler, CryptFiltersAndClearData) {
  // Identity stream filter: streams stay as stored, strings are decrypted.
  auto d = MakeDictionary(kFixtures[3]);  // R4 AES
  // Replaces the fixture's StdCF stream filter with Identity while strings keep StdCF.
  d->AddName("StmF", "Identity");
  TkwPDFEncryptionInfo info(d.get(), kID);
  TPrompt prompt{{u"usr"}};
  // The key must be derived first, or there is nothing to decrypt StdCF data with.
  info.CheckPassword(3, prompt.Callback());
  const TkwBytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
  auto plain = kwMake<TkwPDFDictionary>();
  // 17 bytes, deliberately not a whole number of AES blocks, to show Identity does not touch them
  // at all.
  EXPECT_EQ(info.DecryptStream(data, 5, 0, *plain), data);
  // An AES string shorter than a block decrypts to nothing.
  EXPECT_TRUE(info.Decrypt(TkwBytes(10, 7), 5, 0).empty());
  // A stream's own crypt filter: "Identity" keeps it, StdCF decrypts it.
  auto own = kwMake<TkwPDFDictionary>();
  // A Crypt filter with no DecodeParms falls back to Identity, so the data again comes back
  // unchanged.
  own->AddName("Filter", "Crypt");
  EXPECT_EQ(info.DecryptStream(data, 5, 0, *own), data);
  auto parms = kwMake<TkwPDFDictionary>();
  parms->AddName("Name", "StdCF");
  own->Add("DecodeParms", parms.get());
  // Naming StdCF in DecodeParms overrides the Identity stream default and the bytes are decrypted.
  EXPECT_NE(info.DecryptStream(data, 5, 0, *own), data);
}

TEST(EncryptionHandler, ClearMetadata) {
  auto d = MakeDictionary(kFixtures[3]);
  // Set before the handler is built, so the key derivation sees it.
  d->AddBoolean("EncryptMetadata", false);
  TkwPDFEncryptionInfo info(d.get(), kID);
  // No password is checked here: the flag and the clear metadata stream need no key.
  EXPECT_FALSE(info.EncryptMetadata());
  // The key then differs (four FF bytes enter it), so "usr" no longer fits
  // this "U"; the metadata stream is left clear regardless.
  auto metadata = kwMake<TkwPDFDictionary>();
  metadata->AddName("Type", "Metadata");
  const TkwBytes xml = {'<', 'x', '/', '>'};
  // Recognized by /Type /Metadata and returned unchanged.
  EXPECT_EQ(info.DecryptStream(xml, 9, 0, *metadata), xml);
}

// Each case shortens or removes one required string; an empty Value means the key is removed.
TEST(EncryptionHandler, DamagedDictionaries) {
  struct {
    const char* What;
    int Fixture;
    const char* Key;
    std::string Value;
  } const cases[] = {
      {"short O", 1, "O", std::string(31, 'x')},
      {"short U", 0, "U", std::string(5, 'x')},
      {"missing U", 1, "U", ""},
      {"short OE", 5, "OE", std::string(16, 'x')},
      {"short UE", 4, "UE", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    auto d = MakeDictionary(kFixtures[c.Fixture]);
    if (c.Value.empty())
      d->Remove(c.Key);
    else
      d->AddString(c.Key, c.Value);
    // These are refused while the handler is being built, before any password is asked.
    EXPECT_THROW(TkwPDFEncryptionInfo(d.get(), kID), EkwPDFException);
  }
  // Short O/U of revision 6 and a missing Perms: read, but no password fits.
  auto r6 = MakeDictionary(kFixtures[5]);
  r6->AddString("U", "short");
  r6->Remove("Perms");
  TkwPDFEncryptionInfo info(r6.get(), kID);
  TPrompt prompt{{u"usr", u"own"}};
  // No limit, so both answers are tried, neither fits, and the exhausted callback ends the check
  // with the exception.
  EXPECT_THROW(info.CheckPassword(0, prompt.Callback()), EkwPDFEncryptionException);
  // Unsupported versions and handlers.
  for (int v : {0, 3, 6}) {
    auto d = MakeDictionary(kFixtures[1]);
    d->AddInteger("V", v);
    EXPECT_THROW(TkwPDFEncryptionInfo(d.get(), kID), EkwPDFEncryptionException) << v;
  }
  auto pubsec = MakeDictionary(kFixtures[1]);
  // Any handler name other than Standard is refused.
  pubsec->AddName("Filter", "Adobe.PubSec");
  EXPECT_THROW(TkwPDFEncryptionInfo(pubsec.get(), kID), EkwPDFEncryptionException);
}
