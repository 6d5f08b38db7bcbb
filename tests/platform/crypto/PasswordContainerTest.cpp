/*
 * Checks the format that encrypts a text under a phrase and protects it with a MAC. A container is
 * 2 header bytes, two salts of 8 bytes, a 16-byte IV, the AES-CBC cipher and a 32-byte
 * HMAC-SHA256. The tests write containers and read them back, rebuild one by hand from the
 * primitives, and damage single parts to see them refused. Random bytes come from a source that
 * can be passed in, which lets a test fix them or make them fail.
 */
#include <cstddef>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/crypto/Aes.h"
#include "platform/crypto/Hmac.h"
#include "platform/crypto/KeyDerivation.h"
#include "platform/crypto/PasswordContainer.h"

namespace {

constexpr const char* kContainerPhrase = "k3j9w0pq7x2m5n8r4t6y1u0i9o8p7a6s";

// A source that hands out 0x01, 0x02, ... so that salts and IV are known.
crypto::RandomSource countingSource() {
  // The counter is shared, so copies of the returned function go on with one count; held by value,
  // each copy would start again. It is raised before use, which makes the first byte 1.
  auto next = std::make_shared<unsigned char>(0);
  return [next](std::size_t count) -> std::optional<std::string> {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) out += static_cast<char>(++*next);
    return out;
  };
}

TEST(PasswordContainer, LengthIsHeaderCipherBlocksAndMacForEveryPlaintextLength) {
  for (const std::size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
    const std::string plaintext(length, 'x');
    const auto container = crypto::writePasswordContainer(kContainerPhrase, plaintext);
    ASSERT_TRUE(container) << length;
    // 66 is 2 + 8 + 8 + 16 + 32, all parts but the cipher. A text of 15 bytes fits one block and
    // gives 82; one of 16 bytes needs a further block for the padding and gives 98.
    EXPECT_EQ(container->size(), 66 + (length / 16 + 1) * 16) << length;
    EXPECT_EQ(static_cast<unsigned char>((*container)[0]), 2) << length;
    EXPECT_EQ(static_cast<unsigned char>((*container)[1]), 1) << length;
    EXPECT_EQ(crypto::readPasswordContainer(kContainerPhrase, *container), plaintext) << length;
  }
}

TEST(PasswordContainer, TwoContainersOfOneTextDifferInSaltsIvAndCipher) {
  const auto first = crypto::writePasswordContainer(kContainerPhrase, "{\"k\":\"x\"}");
  const auto second = crypto::writePasswordContainer(kContainerPhrase, "{\"k\":\"x\"}");
  ASSERT_TRUE(first && second);
  // Bytes 2 to 33 are the salts and the IV, and the cipher and MAC start at 34. They are compared
  // apart, so a difference in one cannot hide equality in the other.
  EXPECT_NE(first->substr(2, 32), second->substr(2, 32));
  EXPECT_NE(first->substr(34), second->substr(34));
}

// The layout rebuilt from the parts with the primitives: the salts and IV
// where the source put them, the cipher under the first salt's key, the MAC
// over header and cipher under the second salt's key.
TEST(PasswordContainer, FixedRandomBytesGiveTheLayoutBuiltFromThePrimitives) {
  const std::string plaintext = "{\"appName\":\"citymaps\"}";
  const auto container =
      crypto::writePasswordContainer(kContainerPhrase, plaintext, countingSource());
  ASSERT_TRUE(container);
  std::string expectedHeader = "\x02\x01";
  // In the order the source hands them out, 1 to 8 are the encryption salt, 9 to 16 the
  // authentication salt and 17 to 32 the IV.
  for (int i = 1; i <= 32; ++i) expectedHeader += static_cast<char>(i);
  EXPECT_EQ(container->substr(0, 34), expectedHeader);
  // Both keys come from the same phrase with 10000 rounds; the separate salts at offsets 2 and 10
  // are what make them differ.
  const auto encryptionKey =
      crypto::pbkdf2(kContainerPhrase, expectedHeader.substr(2, 8), 10000, 32);
  const auto authenticationKey =
      crypto::pbkdf2(kContainerPhrase, expectedHeader.substr(10, 8), 10000, 32);
  ASSERT_TRUE(encryptionKey && authenticationKey);
  const auto cipher =
      crypto::aes256CbcEncrypt(*encryptionKey, expectedHeader.substr(18, 16), plaintext);
  ASSERT_TRUE(cipher);
  EXPECT_EQ(container->substr(34, cipher->size()), *cipher);
  // The rest of the container has to be exactly the MAC, with nothing after it. The text of 22
  // bytes gives 32 bytes of cipher, so the MAC starts at 66.
  EXPECT_EQ(container->substr(34 + cipher->size()),
            crypto::hmacSha256(*authenticationKey, expectedHeader + *cipher));
  // The same bytes again give the same container.
  EXPECT_EQ(crypto::writePasswordContainer(kContainerPhrase, plaintext, countingSource()),
            container);
}

TEST(PasswordContainer, ReadingRefusesWrongPhrasesAndDamagedContainers) {
  const auto container = crypto::writePasswordContainer(kContainerPhrase, "the usage");
  ASSERT_TRUE(container);
  struct Case {
    const char* what;
    std::string phrase;
    std::string bytes;
  };
  std::string flippedCipher = *container;
  // The text of 9 bytes takes one cipher block, at offsets 34 to 49, so byte 40 lies inside it and
  // the MAC begins at 50.
  flippedCipher[40] = static_cast<char>(flippedCipher[40] ^ 1);
  std::string flippedMac = *container;
  flippedMac.back() = static_cast<char>(flippedMac.back() ^ 1);
  std::string version3 = *container;
  // The first byte holds the version. It is also covered by the MAC, so changing it alone leaves a
  // container whose MAC no longer fits.
  version3[0] = 3;
  const Case cases[] = {
      {"another phrase", "another phrase of thirty-two ch", *container},
      {"no phrase", "", *container},
      {"a cipher byte changed", kContainerPhrase, flippedCipher},
      {"a MAC byte changed", kContainerPhrase, flippedMac},
      {"another version", kContainerPhrase, version3},
      {"cut short", kContainerPhrase, container->substr(0, 60)},
      {"empty", kContainerPhrase, ""},
  };
  for (const Case& c : cases) {
    // Each cause gives the same empty result, so a caller cannot tell a wrong phrase from damage.
    EXPECT_EQ(crypto::readPasswordContainer(c.phrase, c.bytes), std::nullopt) << c.what;
  }
}

TEST(PasswordContainer, NoPhraseOrNoRandomBytesWritesNothing) {
  EXPECT_EQ(crypto::writePasswordContainer("", "text"), std::nullopt);
  const crypto::RandomSource failing = [](std::size_t) -> std::optional<std::string> {
    return std::nullopt;
  };
  EXPECT_EQ(crypto::writePasswordContainer(kContainerPhrase, "text", failing), std::nullopt);
  // Returns a value, but one byte less than asked for: the writer has to check the length too and
  // not just whether there is a result. It needs a count of at least 1.
  const crypto::RandomSource shortBytes = [](std::size_t count) -> std::optional<std::string> {
    return std::string(count - 1, 'a');
  };
  EXPECT_EQ(crypto::writePasswordContainer(kContainerPhrase, "text", shortBytes), std::nullopt);
}

}  // namespace
