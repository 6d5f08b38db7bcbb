/*
 * Stores measured widths in an open-addressing hash table that doubles as it fills and is emptied
 * whole when it reaches its limits.
 */
#include "platform/ui/WebWordWidths.h"

namespace ui {

void WebWordWidths::clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  characters_.clear();
  characters_.shrink_to_fit();
  count_ = 0;
}

void WebWordWidths::keep(std::string_view word, std::uint32_t key, std::uint32_t hash, int width) {
  // Clearing comes first, because grow() then makes the slots anew and the offset packed into the
  // place stays within its 23 bits.
  if (count_ >= kMaxWords || characters_.size() + word.size() > kMaxCharacters) clear();
  // At most half the slots are used, so that a probe ends soon.
  if ((count_ + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at].hash != 0) at = (at + 1) & mask;
  // A 5-byte word at offset 100 gets the place 100 << 9 | 5 = 51205.
  slots_[at] = {hash, key,
                static_cast<std::uint32_t>(characters_.size() << kLengthBits | word.size()),
                static_cast<std::int32_t>(width)};
  characters_.append(word);
  ++count_;
}

void WebWordWidths::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 4096 : old.size() * 2, Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.hash == 0) continue;
    std::size_t at = slot.hash & mask;
    while (slots_[at].hash != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace ui
