/*
 * Implements a record that is nothing but an optional string: factory() makes empty records, and
 * deserializeClassVersion() then fills one with what serialize() wrote.
 */
#include "searchindex/objects/QXIndexableString.h"

#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXSerializer.h"

std::shared_ptr<QXIndexableString> QXIndexableString::stringWithString(const std::string& value) {
  return std::make_shared<QXIndexableString>(value);
}

QXRecordFactory QXIndexableString::factory() {
  return [] { return std::make_shared<QXIndexableString>(); };
}

void QXIndexableString::serialize(QXSerializer& serializer) const {
  serializer.writeString(value_);
}

void QXIndexableString::deserializeClassVersion(QXDeserializer& deserializer,
                                                uint64_t classVersion) {
  (void)classVersion;
  value_ = deserializer.readString();
}

std::optional<std::vector<std::string>> QXIndexableString::textToIndex() const {
  // No value gives an engaged optional around an empty list, not an empty optional.
  if (!value_) return std::vector<std::string>();
  return std::vector<std::string>{*value_};
}

std::optional<int> QXIndexableString::compare(const QXIndexable& other) const {
  // A record of another class fails the cast and counts as one without a value.
  const auto* that = dynamic_cast<const QXIndexableString*>(&other);
  const std::optional<std::string> empty;
  const std::optional<std::string>& otherValue = that ? that->value_ : empty;
  if (value_ && otherValue) {
    // Case-sensitive, in code point order (UTF-8 bytes sort that way).
    const int c = value_->compare(*otherValue);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (value_) return -1;
  if (otherValue) return 1;
  // Reached only when neither side has a value, so two such records compare equal.
  return 0;
}
