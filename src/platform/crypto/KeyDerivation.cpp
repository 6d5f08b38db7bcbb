/*
 * Derives key bytes from a password and salt with OpenSSL's PBKDF2; the same arguments give the
 * same key, so a reader can rebuild it from a stored salt.
 */
#include "platform/crypto/KeyDerivation.h"

#include <climits>

#include <openssl/evp.h>

namespace crypto {

std::optional<std::string> pbkdf2(std::string_view password, std::string_view salt,
                                  unsigned iterations, std::size_t length, Pbkdf2Hash hash) {
  // OpenSSL takes these counts as int, so larger values are refused before the casts below could
  // change them.
  if (iterations == 0 || length == 0 || iterations > INT_MAX || length > INT_MAX ||
      password.size() > INT_MAX || salt.size() > INT_MAX) {
    return std::nullopt;
  }
  std::string out(length, '\0');
  // SHA-1 is used for a hash value other than Sha256.
  const EVP_MD* md = hash == Pbkdf2Hash::Sha256 ? EVP_sha256() : EVP_sha1();
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                        reinterpret_cast<const unsigned char*>(salt.data()),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), md,
                        static_cast<int>(length),
                        reinterpret_cast<unsigned char*>(out.data())) != 1) {
    return std::nullopt;
  }
  return out;
}

}  // namespace crypto
