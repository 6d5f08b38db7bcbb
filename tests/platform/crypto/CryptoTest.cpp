/*
 * Compares the crypto primitives with published test vectors and checks how they refuse bad input.
 * The functions return raw bytes, so expected values are either turned into bytes with fromHex()
 * or compared after toHex(). Functions that can fail return an optional, which is empty for a
 * wrong key or IV length, zero parameters or damaged ciphertext.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/crypto/Aes.h"
#include "platform/crypto/Digest.h"
#include "platform/crypto/Hmac.h"
#include "platform/crypto/KeyDerivation.h"
#include "platform/crypto/Random.h"

namespace {

// Reads two digits at a time, so "0a0b" gives two bytes. The test i + 1 < size() drops an odd last
// digit and also copes with an empty string; a pair that does not start with a hex digit makes
// std::stoi throw.
std::string fromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

TEST(Crypto, DigestsMatchPublishedVectors) {
  struct Case {
    const char* name;
    std::string (*fn)(std::string_view);
    std::string input;
    const char* hex;
  } cases[] = {
      {"md5 empty", crypto::md5, "", "d41d8cd98f00b204e9800998ecf8427e"},
      {"md5 abc", crypto::md5, "abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"sha1 abc", crypto::sha1, "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sha1 mac bytes", crypto::sha1, fromHex("001122334455"),
       "81981e4d41e4f19f489a808b1e4a5b58b7dad4cf"},
      {"sha256 abc", crypto::sha256, "abc",
       "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(crypto::toHex(c.fn(c.input)), c.hex) << c.name;
  }
  // The second argument asks for capital letters; the leading zero of a small byte has to stay.
  EXPECT_EQ(crypto::toHex("\x01\xab", true), "01AB");
}

TEST(Crypto, HmacMatchesPublishedVectors) {
  const std::string text = "The quick brown fox jumps over the lazy dog";
  EXPECT_EQ(crypto::toHex(crypto::hmacSha1("key", text)),
            "de7c9b85b8b78aa6bc8a7a36f70a90701c9db4d9");
  EXPECT_EQ(crypto::toHex(crypto::hmacSha256("key", text)),
            "f7bc83f430538424b13298e6aa6fb143ef4d59a14946175997479dbc2d1a3cd8");
}

TEST(Crypto, Pbkdf2MatchesPublishedVectorsAndRejectsZeroes) {
  // Without a hash argument SHA-1 is used. The last number is the key length in bytes, so 20 gives
  // 40 hex digits.
  EXPECT_EQ(crypto::toHex(*crypto::pbkdf2("password", "salt", 4096, 20)),
            "4b007901b765489abead49d926f721d065a429c1");
  EXPECT_EQ(
      crypto::toHex(*crypto::pbkdf2("password", "salt", 4096, 32, crypto::Pbkdf2Hash::Sha256)),
      "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a");
  // Zero rounds and a zero key length are each refused, with the other parameters left valid.
  EXPECT_FALSE(crypto::pbkdf2("password", "salt", 0, 20));
  EXPECT_FALSE(crypto::pbkdf2("password", "salt", 1, 0));
}

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt), first two blocks.
TEST(Crypto, AesCbcMatchesNistVectorAndRoundTrips) {
  std::string key = fromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
  std::string iv = fromHex("000102030405060708090a0b0c0d0e0f");
  std::string plain = fromHex("6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51");
  auto cipher = crypto::aes256CbcEncrypt(key, iv, plain);
  ASSERT_TRUE(cipher);
  ASSERT_EQ(cipher->size(), 48u);  // two blocks and a whole block of padding
  // The published vector has no padding, so just the first two of the three blocks are compared.
  EXPECT_EQ(crypto::toHex(cipher->substr(0, 32)),
            "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d");
  EXPECT_EQ(crypto::aes256CbcDecrypt(key, iv, *cipher), plain);

  // Lengths around the block size: 0 and 1 byte give one block, 16 bytes give two because full
  // blocks get a padding block of their own, and 33 bytes give three.
  for (std::string text :
       {std::string(), std::string("x"), std::string(16, 'a'), std::string(33, 'b')}) {
    auto c = crypto::aes256CbcEncrypt(key, iv, text);
    ASSERT_TRUE(c) << text.size();
    EXPECT_EQ(c->size() % 16, 0u);
    EXPECT_EQ(crypto::aes256CbcDecrypt(key, iv, *c), text) << text.size();
  }
}

TEST(Crypto, AesRejectsBadKeysIvsAndDamagedCiphertext) {
  std::string key(32, 'k');
  std::string iv(16, 'i');
  EXPECT_FALSE(crypto::aes256CbcEncrypt(std::string(31, 'k'), iv, "x"));
  EXPECT_FALSE(crypto::aes256CbcEncrypt(key, std::string(15, 'i'), "x"));
  auto cipher = crypto::aes256CbcEncrypt(key, iv, "a secret text");
  ASSERT_TRUE(cipher);
  EXPECT_FALSE(crypto::aes256CbcDecrypt(key, iv, cipher->substr(0, 15)));  // not whole blocks
  // Even an empty text encrypts to one block, so empty ciphertext cannot be genuine.
  EXPECT_FALSE(crypto::aes256CbcDecrypt(key, iv, ""));
  std::string damaged = *cipher;
  // By chance a garbled block can still end in valid padding, but key, IV and text are fixed here,
  // so the outcome is the same in each run.
  damaged.back() ^= 0x5a;  // breaks the padding of the last block
  EXPECT_FALSE(crypto::aes256CbcDecrypt(key, iv, damaged));
}

TEST(Crypto, RandomBytesHaveTheLengthAndDiffer) {
  // Asking for nothing succeeds with an empty string; an empty optional would mean failure.
  EXPECT_EQ(crypto::randomBytes(0), std::string());
  std::set<std::string> seen;
  for (int i = 0; i < 8; ++i) {
    auto bytes = crypto::randomBytes(20);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), 20u);
    seen.insert(*bytes);
  }
  // The set drops duplicates, so eight entries mean that all draws differed. With 20 random bytes
  // an accidental repeat is out of the question in practice.
  EXPECT_EQ(seen.size(), 8u);
}

}  // namespace
