#pragma once

// Helpers shared by the search-engine tests: hex byte strings and the text of
// the quarrix::Exception a call raises.

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "searchindex/utils/Exception.h"

namespace qxtest {

// "65 01 0a" -> {0x65, 0x01, 0x0a}; blanks and '|' separate nothing.
inline std::vector<uint8_t> hexBytes(const std::string& hex) {
  std::vector<uint8_t> out;
  std::string digits;
  for (char c : hex) {
    if (std::isxdigit(static_cast<unsigned char>(c))) digits += c;
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  }
  return out;
}

inline std::string toHex(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : " %02x", bytes[i]);
    out += buf;
  }
  return out;
}

// The message of the quarrix::Exception that f raises, or "<no exception>".
template <class F>
std::string qxError(F&& f) {
  try {
    f();
  } catch (const quarrix::Exception& e) {
    return e.what();
  }
  return "<no exception>";
}

}  // namespace qxtest
