#pragma once

#include <string>
#include <string_view>

// Conversions at the boundary between the application's UTF-8 text and the
// search engine's UTF-16 code units. Malformed input never fails: invalid
// UTF-8 sequences and unpaired surrogates become U+FFFD.
namespace quarrix {

std::u16string toUtf16(std::string_view utf8);
std::string toUtf8(std::u16string_view utf16);

}  // namespace quarrix
