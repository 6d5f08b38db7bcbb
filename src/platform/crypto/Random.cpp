/*
 * Draws random bytes from OpenSSL; a count of 0 gives an empty string without calling the
 * generator, whose length argument is an int.
 */
#include "platform/crypto/Random.h"

#include <climits>

#include <openssl/rand.h>

namespace crypto {

std::optional<std::string> randomBytes(std::size_t count) {
  if (count > INT_MAX) return std::nullopt;
  std::string out(count, '\0');
  if (count > 0 &&
      RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
    return std::nullopt;
  }
  return out;
}

}  // namespace crypto
