#pragma once

#include <cstddef>
#include <optional>
#include <string>

// Cryptographically secure random bytes (OpenSSL's generator); any thread.
namespace crypto {

// `count` random bytes; nothing when the generator fails.
std::optional<std::string> randomBytes(std::size_t count);

}  // namespace crypto
