#pragma once

// Private to the view kit: a page's text cut into the words and blanks the
// engine makes an element of each.

#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

// Cuts `text` where the engine's own splitting cuts it: each blank (space,
// tab, line feed, carriage return, form feed) is a part of its own, and so is
// each CJK ideograph (U+4E00 to U+9FCC); what lies between them is a word.
// Calls `onWord(const char*)` and `onSpace(const char*)` with each part in
// order, NUL-terminated, the word's text in `buffer`. The engine widens the
// text to wide characters and narrows each part back; this reads the UTF-8
// as it is. Returns false, having called neither, when `text` is not valid
// UTF-8: the engine then splits it its own way.
template <typename OnWord, typename OnSpace>
bool splitPageText(std::string_view text, std::string& buffer, OnWord&& onWord, OnSpace&& onSpace);

namespace detail {
// The length of the UTF-8 sequence at `at`, or 0 where it is not valid.
inline std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
  };
  const unsigned lead = byte(at);
  const auto follows = [&](std::size_t i) { return (byte(i) & 0xc0u) == 0x80u; };
  if (lead < 0x80) return 1;
  if (lead < 0xc2) return 0;
  if (lead < 0xe0) return follows(at + 1) ? 2 : 0;
  if (lead < 0xf0) {
    const unsigned second = byte(at + 1);
    if ((lead == 0xe0 && second < 0xa0) || (lead == 0xed && second >= 0xa0)) return 0;
    return follows(at + 1) && follows(at + 2) ? 3 : 0;
  }
  if (lead < 0xf5) {
    const unsigned second = byte(at + 1);
    if ((lead == 0xf0 && second < 0x90) || (lead == 0xf4 && second >= 0x90)) return 0;
    return follows(at + 1) && follows(at + 2) && follows(at + 3) ? 4 : 0;
  }
  return 0;
}
}  // namespace detail

template <typename OnWord, typename OnSpace>
bool splitPageText(std::string_view text, std::string& buffer, OnWord&& onWord, OnSpace&& onSpace) {
  for (std::size_t at = 0; at < text.size();) {
    if (static_cast<unsigned char>(text[at]) < 0x80) {
      ++at;
      continue;
    }
    const std::size_t length = detail::utf8Length(text, at);
    if (length == 0) return false;
    at += length;
  }
  std::size_t start = 0;
  const auto flush = [&](std::size_t end) {
    if (end > start) {
      buffer.assign(text.data() + start, end - start);
      onWord(buffer.c_str());
    }
  };
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      flush(at);
      const char blank[2] = {c, '\0'};
      onSpace(blank);
      start = ++at;
      continue;
    }
    const std::size_t length =
        static_cast<unsigned char>(c) < 0x80 ? 1 : detail::utf8Length(text, at);
    if (length == 3) {
      const unsigned codePoint = (static_cast<unsigned char>(c) & 0x0fu) << 12 |
                                 (static_cast<unsigned char>(text[at + 1]) & 0x3fu) << 6 |
                                 (static_cast<unsigned char>(text[at + 2]) & 0x3fu);
      if (codePoint >= 0x4e00 && codePoint <= 0x9fcc) {
        flush(at);
        buffer.assign(text.data() + at, 3);
        onWord(buffer.c_str());
        start = at + 3;
      }
    }
    at += length;
  }
  flush(text.size());
  return true;
}

}  // namespace ui
