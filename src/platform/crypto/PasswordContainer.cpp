/*
 * Writes and reads a passphrase-protected container: encrypt first, then authenticate everything
 * written so far. Each direction derives one key for the cipher and one for the HMAC from the same
 * passphrase with separate salts. The salts and the initialisation vector travel in the container,
 * so the reader needs only the passphrase, and it checks the HMAC before decrypting.
 */
#include "platform/crypto/PasswordContainer.h"

#include <openssl/crypto.h>

#include "platform/crypto/Aes.h"
#include "platform/crypto/Hmac.h"
#include "platform/crypto/KeyDerivation.h"
#include "platform/crypto/Random.h"

namespace crypto {

namespace {

constexpr unsigned char kContainerOptionPassphrase = 1;

std::optional<std::string> containerKey(std::string_view passphrase, std::string_view salt) {
  return pbkdf2(passphrase, salt, kPasswordContainerIterations, kAes256KeySize, Pbkdf2Hash::Sha1);
}

}  // namespace

std::optional<std::string> writePasswordContainer(std::string_view passphrase,
                                                  std::string_view plaintext,
                                                  const RandomSource& random) {
  if (passphrase.empty()) return std::nullopt;
  const RandomSource& source = random ? random : RandomSource(randomBytes);
  // Separate statements fix the order of the draws, which a source with preset bytes depends on.
  const auto encryptionSalt = source(kPasswordContainerSaltSize);
  const auto authenticationSalt = source(kPasswordContainerSaltSize);
  const auto iv = source(kAesBlockSize);
  // A source that returns the wrong number of bytes would shift the fields after it, and the
  // reader finds them by fixed offsets.
  if (!encryptionSalt || !authenticationSalt || !iv ||
      encryptionSalt->size() != kPasswordContainerSaltSize ||
      authenticationSalt->size() != kPasswordContainerSaltSize || iv->size() != kAesBlockSize) {
    return std::nullopt;
  }
  const auto encryptionKey = containerKey(passphrase, *encryptionSalt);
  const auto authenticationKey = containerKey(passphrase, *authenticationSalt);
  if (!encryptionKey || !authenticationKey) return std::nullopt;
  const auto ciphertext = aes256CbcEncrypt(*encryptionKey, *iv, plaintext);
  if (!ciphertext) return std::nullopt;

  std::string container;
  container.reserve(kPasswordContainerHeaderSize + ciphertext->size() + kPasswordContainerMacSize);
  container += static_cast<char>(kPasswordContainerVersion);
  container += static_cast<char>(kContainerOptionPassphrase);
  container += *encryptionSalt;
  container += *authenticationSalt;
  container += *iv;
  container += *ciphertext;
  // The HMAC is computed before it is appended, so it covers the header and ciphertext but not
  // itself. A 20-byte plaintext gives 34 + 32 + 32 = 98 bytes.
  container += hmacSha256(*authenticationKey, container);
  return container;
}

std::optional<std::string> readPasswordContainer(std::string_view passphrase,
                                                 std::string_view container) {
  // The smallest container has 34 + 16 + 32 = 82 bytes, as even empty plaintext fills one padded
  // block. Testing the size first makes the fixed offsets below valid.
  if (passphrase.empty() ||
      container.size() < kPasswordContainerHeaderSize + kAesBlockSize + kPasswordContainerMacSize ||
      static_cast<unsigned char>(container[0]) != kPasswordContainerVersion ||
      static_cast<unsigned char>(container[1]) != kContainerOptionPassphrase) {
    return std::nullopt;
  }
  const std::string_view encryptionSalt = container.substr(2, kPasswordContainerSaltSize);
  const std::string_view authenticationSalt =
      container.substr(2 + kPasswordContainerSaltSize, kPasswordContainerSaltSize);
  const std::string_view iv = container.substr(2 + 2 * kPasswordContainerSaltSize, kAesBlockSize);
  // In the 98-byte example this is 66, so the ciphertext is bytes 34 to 65.
  const std::size_t macAt = container.size() - kPasswordContainerMacSize;
  const auto authenticationKey = containerKey(passphrase, authenticationSalt);
  const auto encryptionKey = containerKey(passphrase, encryptionSalt);
  if (!authenticationKey || !encryptionKey) return std::nullopt;
  const std::string mac = hmacSha256(*authenticationKey, container.substr(0, macAt));
  // A failed HMAC is empty, and comparing zero bytes would count as a match, so the length is
  // checked first. CRYPTO_memcmp takes the same time wherever the bytes differ.
  if (mac.size() != kPasswordContainerMacSize ||
      CRYPTO_memcmp(mac.data(), container.data() + macAt, mac.size()) != 0) {
    return std::nullopt;
  }
  return aes256CbcDecrypt(
      *encryptionKey, iv,
      container.substr(kPasswordContainerHeaderSize, macAt - kPasswordContainerHeaderSize));
}

}  // namespace crypto
