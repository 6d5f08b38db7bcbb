#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Password-based key derivation (PBKDF2, RFC 8018) on OpenSSL; any thread.
namespace crypto {

enum class Pbkdf2Hash { Sha1, Sha256 };

// `length` bytes of key derived from the password and salt; nothing when the
// iteration count or length is 0 or the library fails.
std::optional<std::string> pbkdf2(std::string_view password, std::string_view salt,
                                  unsigned iterations, std::size_t length,
                                  Pbkdf2Hash hash = Pbkdf2Hash::Sha1);

}  // namespace crypto
