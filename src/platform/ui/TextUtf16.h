#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Types.h"

namespace ui {

// Text inputs count and replace in UTF-16 code units, as the platform does;
// the text itself is UTF-8. Malformed UTF-8 bytes count as one unit each.

// Where a caret key moves the caret of a text input: one character back or
// forward, to the start or to the end of the text.
enum class CaretMove { Backward, Forward, ToStart, ToEnd };

// The length of a UTF-8 text in UTF-16 code units.
std::int64_t utf16Length(std::string_view text);
// The text with the UTF-16 range replaced; a range beyond the end is cut to it.
std::string replaceUtf16Range(std::string_view text, Range range, std::string_view replacement);
// The first `units` UTF-16 code units of the text (never splitting a character).
std::string utf16Prefix(std::string_view text, std::int64_t units);
// What of `replacement` may replace `range` of `text` with the text kept to
// `maximumLength` UTF-16 units: its start, as much as fits (nothing when the
// text is that long already).
std::string replacementWithinLength(std::string_view text, Range range,
                                    std::string_view replacement, std::int64_t maximumLength);
// The character boundaries next to a position (UTF-16 units): the one before
// it (0 at the start) and the one after it (the length at the end); a
// surrogate pair is one character.
std::int64_t previousCharacterBoundary(std::string_view text, std::int64_t units);
std::int64_t nextCharacterBoundary(std::string_view text, std::int64_t units);
// Where a caret key puts the caret of a text with the selection `selection`:
// a selection collapses to its start (backward, to the start) or its end.
std::int64_t caretAfterMove(std::string_view text, Range selection, CaretMove move);
// The text without white space and line breaks (the Unicode White_Space
// characters) at its start and end.
std::string trimmedWhitespaceAndNewlines(std::string_view text);

}  // namespace ui
