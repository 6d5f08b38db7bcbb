#pragma once

#include <string>
#include <string_view>

// Keyed message authentication codes (RFC 2104) on OpenSSL; any thread.
namespace crypto {

// 20 bytes.
std::string hmacSha1(std::string_view key, std::string_view data);
// 32 bytes.
std::string hmacSha256(std::string_view key, std::string_view data);

}  // namespace crypto
