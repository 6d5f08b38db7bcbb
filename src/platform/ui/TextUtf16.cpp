/*
 * Translates between byte offsets in UTF-8 text and positions in UTF-16 units, and builds range
 * edits, length limits, caret steps and trimming on that. The walks over the text all advance by
 * step(), so they agree on where a character ends, even in malformed input. Nothing is stored
 * between calls: each function measures the text it is given again.
 */
#include "platform/ui/TextUtf16.h"

#include <algorithm>

namespace ui {

namespace {

// Length in bytes of the UTF-8 sequence at `i`, and its UTF-16 units.
void step(std::string_view s, std::size_t i, std::size_t& bytes, int& units) {
  const auto c = static_cast<unsigned char>(s[i]);
  std::size_t n = 1;
  if (c >= 0xF0 && c < 0xF8)
    n = 4;
  else if (c >= 0xE0)
    n = 3;
  else if (c >= 0xC0)
    n = 2;
  // A stray continuation byte, an impossible lead byte or a sequence cut off by the end of the
  // text counts as one byte and one unit. A text ending in E2 82 thus gives two units for those
  // two bytes.
  if (c >= 0xF8 || (c >= 0x80 && c < 0xC0) || i + n > s.size()) n = 1;
  for (std::size_t k = 1; k < n; ++k) {
    // Following bytes must have the form 10xxxxxx; otherwise only the lead byte is consumed and
    // the next step starts right after it.
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      n = 1;
      break;
    }
  }
  bytes = n;
  // Four-byte sequences lie beyond U+FFFF and take a surrogate pair in UTF-16.
  units = n == 4 ? 2 : 1;
}

// The byte offset where `units` UTF-16 units end (the end of the text at most).
std::size_t byteOffset(std::string_view s, std::int64_t units) {
  std::size_t i = 0;
  std::int64_t u = 0;
  while (i < s.size() && u < units) {
    std::size_t b;
    int n;
    step(s, i, b, n);
    // For "a" and an emoji, asking for 2 units stops at byte 1, before the emoji; 3 units reach
    // byte 5.
    if (u + n > units) break;  // never split a surrogate pair
    u += n;
    i += b;
  }
  return i;
}

}  // namespace

std::int64_t utf16Length(std::string_view s) {
  std::int64_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t b;
    int n;
    step(s, i, b, n);
    units += n;
    i += b;
  }
  return units;
}

std::string replaceUtf16Range(std::string_view text, Range range, std::string_view replacement) {
  const std::int64_t len = utf16Length(text);
  const std::int64_t from = std::clamp<std::int64_t>(range.location, 0, len);
  const std::int64_t to =
      std::clamp<std::int64_t>(from + std::max<std::int64_t>(0, range.length), from, len);
  // An end that falls inside a surrogate pair moves back to before it, so {1, 1} on "a", an emoji
  // and "b" removes nothing, while {1, 2} removes the emoji.
  const std::size_t a = byteOffset(text, from);
  const std::size_t b = byteOffset(text, to);
  std::string out(text.substr(0, a));
  out.append(replacement);
  out.append(text.substr(b));
  return out;
}

std::string utf16Prefix(std::string_view text, std::int64_t units) {
  return std::string(text.substr(0, byteOffset(text, units)));
}

std::string replacementWithinLength(std::string_view text, Range range,
                                    std::string_view replacement, std::int64_t maximumLength) {
  const std::int64_t length = utf16Length(text);
  const std::int64_t start = std::clamp<std::int64_t>(range.location, 0, length);
  const std::int64_t removed = std::clamp<std::int64_t>(range.length, 0, length - start);
  // What is removed makes room: 10 units with 3 selected and a maximum of 10 leave 3. A text
  // already over the maximum gives 0.
  const std::int64_t room = std::max<std::int64_t>(0, maximumLength - (length - removed));
  // A UTF-8 text never has more UTF-16 units than bytes, so if the bytes fit there is no need to
  // count units.
  if (static_cast<std::int64_t>(replacement.size()) <= room) return std::string(replacement);
  return utf16Prefix(replacement, room);
}

std::int64_t previousCharacterBoundary(std::string_view text, std::int64_t units) {
  if (units <= 0) return 0;
  // One unit back may land inside a pair, and byteOffset() then falls back to its start: after "a"
  // and an emoji, 3 goes to 1. Steps are code points, so a letter and its combining accent take
  // two.
  return utf16Length(text.substr(0, byteOffset(text, units - 1)));
}

std::int64_t nextCharacterBoundary(std::string_view text, std::int64_t units) {
  const std::int64_t length = utf16Length(text);
  if (units >= length) return length;
  const std::int64_t next = utf16Length(text.substr(0, byteOffset(text, units + 1)));
  // One unit further splits a surrogate pair: the character ends one later.
  return next > units ? next : std::min(units + 2, length);
}

std::int64_t caretAfterMove(std::string_view text, Range selection, CaretMove move) {
  // A selection {2, 3} collapses to 2 going backward and to 5 going forward, without a further
  // step.
  switch (move) {
    case CaretMove::Backward:
      return selection.length > 0 ? selection.location
                                  : previousCharacterBoundary(text, selection.location);
    case CaretMove::Forward:
      return selection.length > 0 ? selection.location + selection.length
                                  : nextCharacterBoundary(text, selection.location);
    case CaretMove::ToStart:
      return 0;
    case CaretMove::ToEnd:
      return utf16Length(text);
  }
  return selection.location;
}

namespace {

// The code point of a well-formed UTF-8 sequence of `bytes` bytes at `i`.
char32_t codePointAt(std::string_view s, std::size_t i, std::size_t bytes) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  switch (bytes) {
    case 2:
      return char32_t(byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
      // For example E2 82 AC gives 0x2000, 0x80 and 0x2C, together U+20AC.
      return char32_t(byte(0) & 0x0F) << 12 | char32_t(byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    case 4:
      return char32_t(byte(0) & 0x07) << 18 | char32_t(byte(1) & 0x3F) << 12 |
             char32_t(byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    // A lone byte 0x85 or 0xA0 taken at face value would pass for white space; as U+FFFD it is
    // kept by the trimming.
    default:
      // A malformed byte stands for itself, never for a character.
      return byte(0) < 0x80 ? byte(0) : 0xFFFD;
  }
}

bool isWhiteSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

}  // namespace

std::string trimmedWhitespaceAndNewlines(std::string_view text) {
  // Starting values that describe an empty span: if no visible character is found, begin stays at
  // or above end and the result is empty.
  std::size_t begin = text.size(), end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t bytes;
    int units;
    step(text, i, bytes, units);
    if (!isWhiteSpace(codePointAt(text, i, bytes))) {
      // begin settles at the first visible character while end moves on with each later one, so
      // white space in between stays: " a b " gives begin 1 and end 4, which is "a b".
      begin = std::min(begin, i);
      end = i + bytes;
    }
    i += bytes;
  }
  return begin < end ? std::string(text.substr(begin, end - begin)) : std::string();
}

}  // namespace ui
