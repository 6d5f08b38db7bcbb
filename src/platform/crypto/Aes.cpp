/*
 * Encrypts and decrypts whole strings with AES-256-CBC through OpenSSL's EVP interface. Both
 * public functions go through run, which checks the sizes, feeds the input in one update and lets
 * the final call add or check the padding.
 */
#include "platform/crypto/Aes.h"

#include <climits>
#include <memory>

#include <openssl/evp.h>

namespace crypto {
namespace {

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<std::string> run(bool encrypt, std::string_view key, std::string_view iv,
                               std::string_view input) {
  if (key.size() != kAes256KeySize || iv.size() != kAesBlockSize) return std::nullopt;
  // EVP takes and reports lengths as int, so the input plus one block of padding has to stay
  // within INT_MAX.
  if (input.size() > INT_MAX - kAesBlockSize) return std::nullopt;
  if (!encrypt && input.size() % kAesBlockSize != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree> ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return std::nullopt;
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  const auto* v = reinterpret_cast<const unsigned char*>(iv.data());
  if (EVP_CipherInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, k, v, encrypt ? 1 : 0) != 1) {
    return std::nullopt;
  }
  // Padding adds 1 to 16 bytes: 20 bytes of plaintext become 32, and 16 also become 32.
  std::string out(input.size() + kAesBlockSize, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int written = 0;
  int last = 0;
  // When decrypting, the final call checks the padding; an empty ciphertext passes the block test
  // above but fails here.
  if (EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + written, &last) != 1) {
    return std::nullopt;
  }
  // Decrypting those 32 bytes back leaves 20, so the spare room is cut off.
  out.resize(static_cast<std::size_t>(written + last));
  return out;
}

}  // namespace

std::optional<std::string> aes256CbcEncrypt(std::string_view key, std::string_view iv,
                                            std::string_view plaintext) {
  return run(true, key, iv, plaintext);
}

std::optional<std::string> aes256CbcDecrypt(std::string_view key, std::string_view iv,
                                            std::string_view ciphertext) {
  return run(false, key, iv, ciphertext);
}

}  // namespace crypto
