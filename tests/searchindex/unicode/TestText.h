#pragma once

#include <string>
#include <vector>

#include "searchindex/unicode/Utf16.h"

namespace qxtest {

// UTF-8 literals in tests, UTF-16 in the engine.
inline std::u16string u16(const std::string& utf8) {
  return quarrix::toUtf16(utf8);
}
inline std::string u8(const std::u16string& utf16) {
  return quarrix::toUtf8(utf16);
}

}  // namespace qxtest
