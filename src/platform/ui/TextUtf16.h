#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Types.h"

namespace ui {

// Text inputs count and replace in UTF-16 code units, as the platform does;
// the text itself is UTF-8. Malformed UTF-8 bytes count as one unit each.

// The length of a UTF-8 text in UTF-16 code units.
std::int64_t utf16Length(std::string_view text);
// The text with the UTF-16 range replaced; a range beyond the end is cut to it.
std::string replaceUtf16Range(std::string_view text, Range range, std::string_view replacement);
// The first `units` UTF-16 code units of the text (never splitting a character).
std::string utf16Prefix(std::string_view text, std::int64_t units);
// The text without white space and line breaks (the Unicode White_Space
// characters) at its start and end.
std::string trimmedWhitespaceAndNewlines(std::string_view text);

}  // namespace ui
