#pragma once

#include <memory>
#include <optional>
#include <string>

#include "searchindex/objects/QXIndexable.h"

// The smallest record class: one text, which is also its unique id.
class QXIndexableString : public QXIndexable {
 public:
  QXIndexableString() = default;
  explicit QXIndexableString(std::optional<std::string> value) : value_(std::move(value)) {}
  static std::shared_ptr<QXIndexableString> stringWithString(const std::string& value);
  // The record class of indexes of such records.
  static QXRecordFactory factory();

  const std::optional<std::string>& value() const { return value_; }
  void setValue(std::optional<std::string> value) { value_ = std::move(value); }

  void serialize(QXSerializer& serializer) const override;
  void deserializeClassVersion(QXDeserializer& deserializer, uint64_t classVersion) override;
  std::optional<std::string> getUID() const override { return value_; }
  // The value, or an empty list without one.
  std::optional<std::vector<std::string>> textToIndex() const override;
  // A record with a value before one without; two values by case-sensitive
  // text comparison (code point order).
  std::optional<int> compare(const QXIndexable& other) const override;
  std::string description() const override { return value_.value_or("(null)"); }

 private:
  std::optional<std::string> value_;
};
