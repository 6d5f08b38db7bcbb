#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The password-based encryption container, version 2: the plaintext
// encrypted with AES-256-CBC (PKCS#7) under a key derived from a pass
// phrase, authenticated with HMAC-SHA256 under a second derived key.
//
//   offset  length  field
//   0       1       version, 2
//   1       1       options, 1 (the keys come from a pass phrase)
//   2       8       encryption-key salt
//   10      8       authentication-key salt
//   18      16      initialisation vector
//   34      n       ciphertext
//   34 + n  32      HMAC-SHA256 of bytes 0 to 34 + n - 1
//
// Both keys are 32 bytes of PBKDF2-HMAC-SHA1 with 10000 iterations over the
// pass phrase and their own salt. Any thread.
namespace crypto {

inline constexpr unsigned char kPasswordContainerVersion = 2;
inline constexpr std::size_t kPasswordContainerSaltSize = 8;
inline constexpr std::size_t kPasswordContainerHeaderSize = 34;
inline constexpr std::size_t kPasswordContainerMacSize = 32;
inline constexpr unsigned kPasswordContainerIterations = 10000;

// Where the salts and the initialisation vector come from: `count` bytes, or
// nothing when none can be had. The default is randomBytes(); tests fix the
// bytes to compare with another implementation.
using RandomSource = std::function<std::optional<std::string>(std::size_t count)>;

// The container of `plaintext`; nothing when the pass phrase is empty, the
// random source fails or the cipher fails. Random bytes are drawn in the
// order encryption salt, authentication salt, initialisation vector.
std::optional<std::string> writePasswordContainer(std::string_view passphrase,
                                                  std::string_view plaintext,
                                                  const RandomSource& random = {});

// The plaintext of a container written with `passphrase`; nothing when it is
// cut short, of another version or options, its HMAC does not match, or it
// does not decrypt.
std::optional<std::string> readPasswordContainer(std::string_view passphrase,
                                                 std::string_view container);

}  // namespace crypto
