#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QXDeserializer;
class QXIndexable;
class QXSerializer;

// The record class of an index: makes a new, empty record, which the index
// then fills with deserializeClassVersion(). Every decoded record is a new
// instance.
using QXRecordFactory = std::function<std::shared_ptr<QXIndexable>()>;

// The protocol of an application record kept in a search index: its unique
// id, the texts to index, its tags and coordinates, its order against other
// records, and its bytes. The operations the protocol marks optional answer
// "nothing" by default, which is "not answered".
class QXIndexable {
 public:
  virtual ~QXIndexable() = default;

  // Writes the record's fields.
  virtual void serialize(QXSerializer& serializer) const = 0;
  // Reads them back; classVersion is the version stored in the index the
  // bytes come from. Damaged bytes raise QXException.
  virtual void deserializeClassVersion(QXDeserializer& deserializer, uint64_t classVersion) = 0;
  // The unique id: key of the index's editable set and of the UID lookup.
  virtual std::optional<std::string> getUID() const = 0;
  // The texts to index; a text's place in the list is its attribute number.
  // Nothing is refused by the index writer ("QXIndexable error").
  virtual std::optional<std::vector<std::string>> textToIndex() const = 0;

  // Tags every query may filter on.
  virtual std::optional<std::vector<std::string>> getTags() const { return std::nullopt; }
  // Order before compilation (negative: this record first); decides the
  // indexing score. Nothing, or 0, leaves it to the first texts.
  virtual std::optional<int> compare(const QXIndexable& other) const {
    (void)other;
    return std::nullopt;
  }
  // Version of the record layout, stored in the index (0 when not answered).
  virtual std::optional<uint64_t> classVersion() const { return std::nullopt; }
  // Coordinates in degrees; both must be answered for the record to be
  // placed geographically.
  virtual std::optional<float> getLatitude() const { return std::nullopt; }
  virtual std::optional<float> getLongitude() const { return std::nullopt; }
  // Called for records of indexes of format version 5 or below with the
  // document's stored name; false when the class does not answer it.
  virtual bool convertFromQuarrixV1(const std::string& name) {
    (void)name;
    return false;
  }

  // A one-line text for logs and debug texts of hits.
  virtual std::string description() const { return "QXIndexable"; }
};
