/*
 * Computes MD5, SHA-1 and SHA-256 digests through one OpenSSL helper and turns bytes into
 * hexadecimal text. The digests are raw bytes, which toHex makes printable.
 */
#include "platform/crypto/Digest.h"

#include <openssl/evp.h>

namespace crypto {
namespace {

std::string digest(const EVP_MD* md, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // A failure gives an empty string, which no real digest can be.
  if (EVP_Digest(data.data(), data.size(), out, &length, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out), length);
}

}  // namespace

std::string md5(std::string_view data) {
  return digest(EVP_md5(), data);
}
std::string sha1(std::string_view data) {
  return digest(EVP_sha1(), data);
}
std::string sha256(std::string_view data) {
  return digest(EVP_sha256(), data);
}

std::string toHex(std::string_view bytes, bool upperCase) {
  const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so that a byte from 0x80 up does not give a negative index; 0xAF becomes "af".
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 0xF];
  }
  return out;
}

}  // namespace crypto
