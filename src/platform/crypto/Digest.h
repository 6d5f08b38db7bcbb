#pragma once

#include <string>
#include <string_view>

// Message digests on OpenSSL. Inputs and results are byte strings; any thread.
namespace crypto {

// 16 bytes.
std::string md5(std::string_view data);
// 20 bytes.
std::string sha1(std::string_view data);
// 32 bytes.
std::string sha256(std::string_view data);

// Bytes as hexadecimal text, two digits per byte.
std::string toHex(std::string_view bytes, bool upperCase = false);

}  // namespace crypto
