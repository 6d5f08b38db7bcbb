/*
 * Fetches the record's texts once, at construction, so that comparing entries while sorting does
 * not ask for them again.
 */
#include "searchindex/objects/InternalIndexWriterEntry.h"

#include <vector>

#include "searchindex/objects/QXIndexable.h"

InternalIndexWriterEntry::InternalIndexWriterEntry(std::shared_ptr<QXIndexable> userData)
    : userData_(std::move(userData)) {
  // No list and an empty list both leave the first text unset.
  if (const std::optional<std::vector<std::string>> texts = userData_->textToIndex();
      texts && !texts->empty()) {
    firstStringToIndex_ = texts->front();
  }
}

int InternalIndexWriterEntry::compare(const InternalIndexWriterEntry& other) const {
  if (const std::optional<int> c = userData_->compare(*other.userData_); c && *c != 0) {
    return *c < 0 ? -1 : 1;
  }
  if (!firstStringToIndex_) return other.firstStringToIndex_ ? -1 : 0;
  if (!other.firstStringToIndex_) return 1;
  // std::string compares bytes as unsigned values, which for UTF-8 is code point order.
  const int c = firstStringToIndex_->compare(*other.firstStringToIndex_);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
