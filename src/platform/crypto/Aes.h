#pragma once

#include <optional>
#include <string>
#include <string_view>

// AES-256 in CBC mode with PKCS#7 padding, on OpenSSL; any thread.
namespace crypto {

inline constexpr std::size_t kAes256KeySize = 32;
inline constexpr std::size_t kAesBlockSize = 16;

// Nothing when the key is not 32 bytes or the IV not 16 bytes.
std::optional<std::string> aes256CbcEncrypt(std::string_view key, std::string_view iv,
                                            std::string_view plaintext);
// Nothing as well when the ciphertext is not whole blocks or its padding is
// wrong (a wrong key or damaged data).
std::optional<std::string> aes256CbcDecrypt(std::string_view key, std::string_view iv,
                                            std::string_view ciphertext);

}  // namespace crypto
