#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// The widths of the words of one page, by the page's font handle and the
// word, in front of the process's text width cache. The engine asks the
// width of every word it makes, and of the same words again whenever it
// restyles them: a long article asks about 150,000 times for a few
// thousand distinct words in a few fonts. An ask that finds its word here
// costs a hash of the word and one comparison, with no lock, no key built
// and nothing allocated.
//
// A font handle must keep its meaning while its widths are kept: the page
// never changes the font a handle names. Words longer than kMaxWordBytes
// are measured every time. Belongs to the thread that has the page.
class WebWordWidths {
 public:
  static constexpr std::size_t kMaxWordBytes = 256;

  // The width of `word` (NUL-terminated) in the font `font`; `scaled` as the
  // measure is asked for it (words measured one way are kept apart from the
  // other). On a miss, `measure(std::string_view word)` gives it, and it is
  // kept.
  template <typename Measure>
  int width(const char* word, std::uint32_t font, bool scaled, Measure&& measure) {
    // The length is found while hashing (FNV-1a): no separate strlen.
    std::uint32_t hash = 2166136261u;
    std::size_t length = 0;
    for (; word[length] != '\0'; ++length) {
      if (length == kMaxWordBytes) {
        return measure(std::string_view(word, length + std::strlen(word + length)));
      }
      hash = (hash ^ static_cast<unsigned char>(word[length])) * 16777619u;
    }
    const std::uint32_t key = font << 1 | (scaled ? 1u : 0u);
    hash = finish(hash, key);
    if (!slots_.empty()) {
      const std::size_t mask = slots_.size() - 1;
      for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.hash == 0) break;
        if (slot.hash == hash && slot.key == key && (slot.place & kLengthMask) == length &&
            std::memcmp(characters_.data() + (slot.place >> kLengthBits), word, length) == 0) {
          return slot.width;
        }
      }
    }
    const int measured = measure(std::string_view(word, length));
    keep(std::string_view(word, length), key, hash, measured);
    return measured;
  }

  std::size_t size() const { return count_; }
  // Drops every width kept.
  void clear();

  // Each kept width with its font, `scaled` and word (for tests).
  template <typename Visit>
  void forEach(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.hash == 0) continue;
      visit(slot.key >> 1, (slot.key & 1) != 0,
            std::string_view(characters_.data() + (slot.place >> kLengthBits),
                             slot.place & kLengthMask),
            slot.width);
    }
  }

 private:
  // A word's place: its offset in characters_ above its length.
  static constexpr unsigned kLengthBits = 9;
  static constexpr std::uint32_t kLengthMask = (1u << kLengthBits) - 1;
  static_assert(kMaxWordBytes <= kLengthMask);
  // At most this many words and bytes of them are kept; past either, all
  // are dropped and kept anew. A page of a few thousand distinct words in a
  // few dozen fonts stays well below.
  static constexpr std::size_t kMaxWords = std::size_t{1} << 16;
  static constexpr std::size_t kMaxCharacters = std::size_t{1} << 20;
  static_assert(kMaxCharacters <= std::size_t{1} << (32 - kLengthBits));

  struct Slot {
    std::uint32_t hash = 0;  // 0: empty
    std::uint32_t key = 0;   // font << 1 | scaled
    std::uint32_t place = 0;
    std::int32_t width = 0;
  };

  static std::uint32_t finish(std::uint32_t hash, std::uint32_t key) {
    hash ^= key * 0x9e3779b1u;
    hash ^= hash >> 15;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    return hash == 0 ? 1 : hash;
  }
  void keep(std::string_view word, std::uint32_t key, std::uint32_t hash, int width);
  void grow();

  std::vector<Slot> slots_;  // a power of two of them, or none
  std::string characters_;
  std::size_t count_ = 0;
};

}  // namespace ui
