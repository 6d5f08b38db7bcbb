#pragma once

#include <memory>
#include <optional>
#include <string>

class QXIndexable;

// One record waiting in the index writer, with the first of its texts, both
// taken when the record is added.
class InternalIndexWriterEntry {
 public:
  explicit InternalIndexWriterEntry(std::shared_ptr<QXIndexable> userData);

  const std::shared_ptr<QXIndexable>& userData() const { return userData_; }
  const std::optional<std::string>& firstStringToIndex() const { return firstStringToIndex_; }

  // The order of records before compilation (negative: this one first): the
  // record's own compare() when it answers one other than 0; otherwise an
  // entry without texts before one with texts, and two first texts compared
  // case-sensitively in code point order.
  int compare(const InternalIndexWriterEntry& other) const;

 private:
  std::shared_ptr<QXIndexable> userData_;
  std::optional<std::string> firstStringToIndex_;
};
