#include "platform/gfx/TextWidthCache.h"

#include <cstring>

namespace gfx {

namespace {

// One key for font and text: the fields cannot run into each other because
// the family ends at a NUL and the size and face have a fixed length.
void makeKey(std::string& key, std::string_view text, const UIFont& font) {
  key.clear();
  key.append(font.family);
  key.push_back('\0');
  char fixed[sizeof(double) + 1];
  std::memcpy(fixed, &font.size, sizeof(double));
  fixed[sizeof(double)] = static_cast<char>(font.face);
  key.append(fixed, sizeof fixed);
  key.append(text);
}

}  // namespace

TextWidthCache::TextWidthCache(std::size_t capacity) : capacity_(capacity) {}

TextWidthCache& TextWidthCache::shared() {
  static TextWidthCache cache(32768);
  return cache;
}

double TextWidthCache::width(std::string_view text, const UIFont& font) {
  // The style (a copy of the font and its family's name) is made only for a
  // text that is measured: most calls find the width kept.
  const auto measure = [&] {
    if (const auto width = scaledLineWidth(text, font)) return *width;
    TextStyle style;
    style.font = font;
    return measureText(text, style).width;
  };
  if (text.size() > kMaxCachedBytes || capacity_ == 0) return measure();
  thread_local std::string key;
  makeKey(key, text, font);
  {
    base::MutexLock lock(mutex_);
    if (const auto it = index_.find(key); it != index_.end()) {
      entries_.splice(entries_.begin(), entries_, it->second);
      return it->second->width;
    }
    ++misses_;
  }
  // Measured without the cache's lock: Pango has its own, and a second
  // thread measuring the same text meanwhile only repeats the work.
  const double measured = measure();
  base::MutexLock lock(mutex_);
  if (index_.count(key)) return measured;
  entries_.push_front({key, measured});
  index_.emplace(entries_.front().key, entries_.begin());
  while (entries_.size() > capacity_) {
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
  return measured;
}

std::size_t TextWidthCache::size() const {
  base::MutexLock lock(mutex_);
  return entries_.size();
}

std::size_t TextWidthCache::misses() const {
  base::MutexLock lock(mutex_);
  return misses_;
}

}  // namespace gfx
