/*
 * Computes HMAC-SHA1 and HMAC-SHA256 over byte strings through one shared OpenSSL helper that
 * differs only in the digest passed in.
 */
#include "platform/crypto/Hmac.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace crypto {
namespace {

std::string hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(md, key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length)) {
    // Empty means failure, as a real code has 20 or 32 bytes; a caller that compares codes has to
    // check the length first.
    return {};
  }
  return std::string(reinterpret_cast<const char*>(out), length);
}

}  // namespace

std::string hmacSha1(std::string_view key, std::string_view data) {
  return hmac(EVP_sha1(), key, data);
}

std::string hmacSha256(std::string_view key, std::string_view data) {
  return hmac(EVP_sha256(), key, data);
}

}  // namespace crypto
