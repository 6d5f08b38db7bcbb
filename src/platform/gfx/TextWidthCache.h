#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/base/Mutex.h"
#include "platform/gfx/TextLayout.h"

namespace gfx {

// Widths of single lines of text, measured once per font and text and kept
// for the next asker. Web pages measure every word of a page at each layout,
// mostly the same few thousand words, under the process-wide text lock,
// which the map's tile threads need too. A text new to the cache is shaped
// by HarfBuzz from its family's face (see scaledLineWidth()) where that
// gives Pango's width, a third of the work of a Pango layout; else by Pango.
//
// A width from the cache is exactly what measureText gives for the text in
// a style with only that font set (no box, no attributes). At most
// `capacity` texts are kept; the least recently used is dropped first.
// Texts longer than kMaxCachedBytes are measured every time. Any thread.
class TextWidthCache {
 public:
  static constexpr std::size_t kMaxCachedBytes = 256;

  explicit TextWidthCache(std::size_t capacity);
  TextWidthCache(const TextWidthCache&) = delete;
  TextWidthCache& operator=(const TextWidthCache&) = delete;

  // The cache that the web pages of the process share (32,768 texts: a long
  // article has a few thousand distinct words in a few fonts).
  static TextWidthCache& shared();

  // Width in points of `text` on one line in `font`, not rounded.
  double width(std::string_view text, const UIFont& font);

  std::size_t size() const;
  std::size_t capacity() const { return capacity_; }
  // Measurements made because the text was not kept (for tests).
  std::size_t misses() const;

 private:
  struct Entry {
    std::string key;
    double width = 0;
  };
  using Entries = std::list<Entry>;

  const std::size_t capacity_;
  mutable base::Mutex mutex_;
  // Most recently used first.
  Entries entries_ ORV_GUARDED_BY(mutex_);
  std::unordered_map<std::string_view, Entries::iterator> index_ ORV_GUARDED_BY(mutex_);
  std::size_t misses_ ORV_GUARDED_BY(mutex_) = 0;
};

}  // namespace gfx
