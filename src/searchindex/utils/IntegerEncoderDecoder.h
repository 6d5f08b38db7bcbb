#pragma once

#include <cstdint>

#include "searchindex/utils/Exception.h"

namespace quarrix {

// The engine's variable-length integer ("varint"): an unsigned 32-bit value in
// groups of 7 bits, least significant group first. Every group but the last
// is stored as 255 - group (high bit set), the last one as is (high bit
// clear). 0 -> 00, 127 -> 7F, 128 -> FF 01, 300 -> D3 02, 16384 -> FF FF 01.
// A value takes 1 to 5 bytes.
class IntegerEncoderDecoder {
 public:
  static constexpr unsigned kMaxLength = 5;

  // Number of bytes encode() writes for value.
  static constexpr unsigned encodedLength(uint32_t value) {
    unsigned n = 1;
    while (value >= 128) {
      value >>= 7;
      ++n;
    }
    return n;
  }

  // Writes the varint of value to out (room for kMaxLength bytes); returns the
  // number of bytes written.
  static unsigned encode(uint32_t value, uint8_t* out) {
    unsigned n = 0;
    while (value >= 128) {
      out[n++] = static_cast<uint8_t>(255 - (value & 127));
      value >>= 7;
    }
    out[n++] = static_cast<uint8_t>(value);
    return n;
  }

  // Decodes one varint from [data, end) into value. Returns the number of
  // bytes consumed, or 0 when the data ends before the last group (value is
  // then unchanged). A varint whose value does not fit 32 bits (longer than 5
  // bytes, or a fifth group above 15) raises errors::kVarintOverflow.
  static unsigned decode(const uint8_t* data, const uint8_t* end, uint32_t& value) {
    uint32_t v = 0;
    for (unsigned k = 0; k < kMaxLength; ++k) {
      if (data + k >= end) return 0;
      const uint8_t b = data[k];
      if (b < 128) {
        if (k == kMaxLength - 1 && b > 15) launchException(errors::kVarintOverflow);
        value = v | (static_cast<uint32_t>(b) << (7 * k));
        return k + 1;
      }
      if (k == kMaxLength - 1) launchException(errors::kVarintOverflow);
      v |= static_cast<uint32_t>(255 - b) << (7 * k);
    }
    return 0;  // not reached
  }
};

}  // namespace quarrix
