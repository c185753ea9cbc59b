// Published test vectors for the hashes and ciphers the security handler
// relies on: RFC 1321 (MD5), FIPS 180-4 examples (SHA-1, SHA-2),
// SP 800-38A (AES-CBC) and RFC 6229 / the classic RC4 vectors.
#include <gtest/gtest.h>

#include <string>

#include "engine/security/kwHashSHA2.h"
#include "engine/security/kwRC4.h"
#include "platform/crypto/kwCrypto.h"

using namespace kw;
using platform::TkwAES;
using platform::TkwHash;
using platform::TkwHashAlgorithm;

namespace {

// Turns each pair of hex digits into one byte, high digit first; an odd trailing digit is ignored,
// so "abc" gives the single byte 0xab.
TkwBytes Hex(const std::string& AHex) {
  TkwBytes out;
  for (size_t i = 0; i + 1 < AHex.size(); i += 2) out.push_back(uint8_t(std::stoi(AHex.substr(i, 2), nullptr, 16)));
  return out;
}

// Writes each byte as two lower-case digits, high nibble first (0xAB becomes "ab"), so results
// compare directly with the lower-case vector strings.
std::string ToHex(const TkwBytes& AData) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : AData) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Copies the characters without a terminator; an empty message gives zero bytes, which the
// empty-input vectors rely on.
TkwBytes Text(const std::string& AText) { return TkwBytes(AText.begin(), AText.end()); }

// One million bytes, so the hashes run through thousands of blocks before their final padding.
const std::string kMillionA(1000000, 'a');
// 56 characters: with the 0x80 byte and the 8-byte length this no longer fits one 64-byte block
// (56 + 1 + 8 = 65), so padding spills into a second block.
const std::string k448 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
// 112 characters: the same spill for 128-byte blocks, since 112 + 1 + 16 = 129.
const std::string k896 =
    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
    "nopqrstu";

// The trace prints these as their integer values, MD5 as 0 up to SHA512 as 4.
enum class THash { MD5, SHA1, SHA256, SHA384, SHA512 };

// Digest is lower-case hex to match ToHex; Message is hashed whole as bytes.
struct THashVector {
  THash Algorithm;
  std::string Message;
  const char* Digest;
};

const THashVector kHashVectors[] = {
    {THash::MD5, "", "d41d8cd98f00b204e9800998ecf8427e"},
    {THash::MD5, "a", "0cc175b9c0f1b6a831c399e269772661"},
    {THash::MD5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
    {THash::MD5, "message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {THash::MD5, "abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {THash::MD5, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {THash::MD5, "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {THash::SHA1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {THash::SHA1, k448, "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    {THash::SHA1, kMillionA, "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    {THash::SHA256, "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {THash::SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {THash::SHA256, k448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {THash::SHA256, kMillionA, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {THash::SHA384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {THash::SHA384, k896,
     "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039"},
    {THash::SHA512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a"
     "9ac94fa54ca49f"},
    {THash::SHA512, k896,
     "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d329eeb6dd26545e"
     "96e55b874be909"},
    {THash::SHA512, kMillionA,
     "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb009c5c2c49aa2e4e"
     "adb217ad8cc09b"},
};

// MD5 and SHA-1 go through the platform TkwHash, the SHA-2 family through the engine classes;
// SHA-384 comes from TkwSHA512::Compute with its second argument true, and the table expects 48
// bytes (96 hex digits) from it.
TkwBytes Digest(THash AAlgorithm, const TkwBytes& AData) {
  switch (AAlgorithm) {
    case THash::MD5: return TkwHash::MD5(AData);
    case THash::SHA1: return TkwHash::SHA1(AData);
    case THash::SHA256: return TkwSHA256::Compute(AData);
    case THash::SHA384: return TkwSHA512::Compute(AData, true);
    case THash::SHA512: return TkwSHA512::Compute(AData);
  }
  // Reached only for a value outside the enum; the empty result hexes to "" and fails the
  // comparison instead of crashing.
  return {};
}

}  // namespace

TEST(CryptoVectors, Hashes) {
  for (const THashVector& v : kHashVectors) {
    // The message is cut to 40 characters so the million-byte input does not flood the failure
    // output.
    SCOPED_TRACE(v.Message.substr(0, 40) + " (" + std::to_string(int(v.Algorithm)) + ")");
    EXPECT_EQ(ToHex(Digest(v.Algorithm, Text(v.Message))), v.Digest);
  }
}

// Feeding the data in pieces (across block boundaries) gives the same digest.
TEST(CryptoVectors, HashesInPieces) {
  // 112 + 56 + 112 = 280 bytes, four full 64-byte blocks plus 24, enough for each piece size to
  // cross block boundaries several times.
  const TkwBytes data = Text(k896 + k448 + k896);
  // Sizes just under, at and just over the 64-byte and 128-byte block sizes, plus 1 and 7, which
  // never line up with a block.
  for (size_t piece : {1u, 7u, 63u, 64u, 65u, 127u, 129u}) {
    TkwSHA256 sha256;
    TkwSHA512 sha512;
    TkwHash md5(TkwHashAlgorithm::MD5);
    for (size_t i = 0; i < data.size(); i += piece) {
      // Clamps the last piece, e.g. with pieces of 63 the loop feeds four of 63 and then 280 - 252
      // = 28 bytes.
      const size_t n = std::min(piece, data.size() - i);
      sha256.Update(data.data() + i, n);
      sha512.Update(data.data() + i, n);
      md5.Update(data.data() + i, n);
    }
    // Checks streaming against one-shot hashing of the same data, not against a published digest;
    // Hashes covers the values themselves.
    EXPECT_EQ(sha256.Final(), TkwSHA256::Compute(data)) << piece;
    EXPECT_EQ(sha512.Final(), TkwSHA512::Compute(data)) << piece;
    EXPECT_EQ(md5.Final(), TkwHash::MD5(data)) << piece;
  }
}

TEST(CryptoVectors, AESCBC) {
  // SP 800-38A F.2.1, F.2.3 and F.2.5: the same four plaintext blocks.
  const TkwBytes iv = Hex("000102030405060708090a0b0c0d0e0f");
  // Four 16-byte blocks (64 bytes), shared by all three key sizes.
  const TkwBytes plain = Hex(
      "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e5130c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b"
      "17ad2b417be66c3710");
  struct {
    const char* Key;
    const char* Cipher;
  } const vectors[] = {
      {"2b7e151628aed2a6abf7158809cf4f3c",
       "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b273bed6b8e3c1743b7116e69e222295163ff1caa1681fac09"
       "120eca307586e1a7"},
      {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
       "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a571b242012fb7ae07fa9baac3df102e008b0e27988598881"
       "d920a9e64f5615cd"},
      {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fc"
       "da6c19078c6a9d1b"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.Key);
    const TkwBytes key = Hex(v.Key);
    // The last argument false turns padding off, so 64 bytes in give exactly 64 bytes out.
    EXPECT_EQ(ToHex(TkwAES::EncryptCBC(key, iv.data(), plain.data(), plain.size(), false)), v.Cipher);
    const TkwBytes cipher = Hex(v.Cipher);
    EXPECT_EQ(TkwAES::DecryptCBC(key, iv.data(), cipher.data(), cipher.size(), false), plain);
    // With padding: one more block of sixteen 0x10 bytes, removed again.
    const TkwBytes padded = TkwAES::EncryptCBC(key, iv.data(), plain.data(), plain.size(), true);
    // 64 is a multiple of 16, so padding adds a whole block rather than filling a partial one.
    ASSERT_EQ(padded.size(), plain.size() + 16);
    // In CBC each cipher block depends only on earlier blocks, so the first 64 bytes equal the
    // unpadded result.
    EXPECT_EQ(ToHex(TkwBytes(padded.begin(), padded.begin() + 64)), v.Cipher);
    EXPECT_EQ(TkwAES::DecryptCBC(key, iv.data(), padded.data(), padded.size(), true), plain);
  }
}

TEST(CryptoVectors, AESPaddingEdges) {
  const TkwBytes key = Hex("2b7e151628aed2a6abf7158809cf4f3c");
  const TkwBytes iv(16, 0);
  for (size_t size : {0u, 1u, 15u, 16u, 17u}) {
    const TkwBytes plain(size, 0x41);
    const TkwBytes cipher = TkwAES::EncryptCBC(key, iv.data(), plain.data(), plain.size(), true);
    // One block is always added: sizes 0 and 15 give 16 bytes, 16 and 17 give 32.
    EXPECT_EQ(cipher.size(), (size / 16 + 1) * 16);
    EXPECT_EQ(TkwAES::DecryptCBC(key, iv.data(), cipher.data(), cipher.size(), true), plain);
  }
  // A last block whose padding is not valid is kept as decrypted.
  const TkwBytes block(16, 0x00);
  // Encrypted without padding, so the last decrypted byte is 0, which is no valid padding length.
  const TkwBytes cipher = TkwAES::EncryptCBC(key, iv.data(), block.data(), block.size(), false);
  EXPECT_EQ(TkwAES::DecryptCBC(key, iv.data(), cipher.data(), cipher.size(), true), block);
  // A partial block at the end is dropped; bad key lengths are errors.
  TkwBytes longer = cipher;
  longer.push_back(1);
  // 17 bytes in, 16 bytes of plaintext out.
  EXPECT_EQ(TkwAES::DecryptCBC(key, iv.data(), longer.data(), longer.size(), false), block);
  // A 15-byte key has no AES key size.
  EXPECT_THROW(TkwAES::EncryptCBC(TkwBytes(15), iv.data(), block.data(), 16, false), platform::TkwCryptoError);
}

TEST(CryptoVectors, RC4) {
  struct {
    std::string Key, Plain;
    const char* Cipher;
  } const vectors[] = {
      {"Key", "Plaintext", "bbf316e8d940af0ad3"},
      {"Wiki", "pedia", "1021bf0420"},
      {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
  };
  // Keys and texts are taken as ASCII bytes; output is compared as lower-case hex.
  for (const auto& v : vectors) EXPECT_EQ(ToHex(TkwRC4::Crypt(Text(v.Key), Text(v.Plain))), v.Cipher) << v.Key;
  // RFC 6229, 40-bit key 0102030405: key stream at offsets 0 and 16.
  const TkwBytes stream = TkwRC4::Crypt(Hex("0102030405"), TkwBytes(32, 0));
  EXPECT_EQ(ToHex(stream), "b2396305f03dc027ccc3524a0a1118a86982944f18fc82d589c403a47a0d0919");
  // Processing in pieces continues the key stream.
  TkwRC4 rc4(Hex("0102030405").data(), 5);
  TkwBytes pieces(32, 0);
  // 5 + 27 = 32 bytes, split at an offset that lines up with nothing, so the state must carry over
  // between calls.
  rc4.Process(pieces.data(), 5);
  rc4.Process(pieces.data() + 5, 27);
  EXPECT_EQ(pieces, stream);
}
