/*
 * Turns a user's ratings, notes and pins into entries of a search index and back. The type and the
 * local place id form the unique id, on which hash and description build. serialize and
 * deserializeClassVersion mirror each other value by value, so a change to one needs the same
 * change in the other. Coordinates pass through coordinateText on the way out and parseCoordinate
 * on the way in.
 */
#include "hub/ORVHubDataIndexable.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <system_error>

#include "hub/ORVHubIndexRecords.h"
#include "searchindex/objects/QXDeserializer.h"
#include "searchindex/objects/QXSerializer.h"

namespace {

// An unset value and a real 0 give the same text, "0".
std::string decimal(std::optional<std::int64_t> value) {
  return std::to_string(value.value_or(0));
}

std::string textOrNull(const std::optional<std::string>& text) {
  return text ? *text : "(null)";
}

}  // namespace

ORVHubDataIndexable::ORVHubDataIndexable() {
  setCustomScore(kCustomScore);
}

// Makes blank records, which deserializeClassVersion then fills.
QXRecordFactory ORVHubDataIndexable::factory() {
  return [] { return std::make_shared<ORVHubDataIndexable>(); };
}

// mapobjectID stays unset, so a pin's tag is "0". With local id 42 its unique id is "p42".
std::shared_ptr<QXIndexable> ORVHubDataIndexable::pinEntry(const ORVHubPinEntry& pin) {
  auto entry = std::make_shared<ORVHubDataIndexable>();
  entry->setType(kTypePin);
  entry->setMyPinName(pin.name);
  entry->setLocalMapObjID(pin.localMapObjectId);
  entry->setLatitude(pin.latitude);
  entry->setLongitue(pin.longitude);
  return entry;
}

void ORVHubDataIndexable::setUserRating(std::optional<std::int64_t> rating) {
  if (rating == userRating_) return;
  userRating_ = rating;
}

// The prefix keeps entries of one place apart: local id 7 gives "r7", "n7" and "p7".
std::string ORVHubDataIndexable::getUIDPreString() const {
  switch (type_) {
    case kTypeRating:
      return "r";
    case kTypeNote:
      return "n";
    case kTypePin:
      return "p";
    default:
      return "";
  }
}

// Always holds a value, which is why hash and description dereference it without a test.
std::optional<std::string> ORVHubDataIndexable::getUID() const {
  return getUIDPreString() + decimal(localMapObjID_);
}

std::optional<std::vector<std::string>> ORVHubDataIndexable::textToIndex() const {
  std::vector<std::string> texts;
  if (myPinName_) texts.push_back(*myPinName_);
  if (userMessage_) texts.push_back(*userMessage_);
  if (noteMessage_) texts.push_back(*noteMessage_);
  // customScore() is fixed at 9, so every entry gets this word and the list is never empty.
  if (customScore() >= 8) texts.emplace_back("tp");
  return texts;
}

std::optional<std::vector<std::string>> ORVHubDataIndexable::getTags() const {
  return std::vector<std::string>{decimal(mapobjectID_)};
}

std::optional<float> ORVHubDataIndexable::getLatitude() const {
  // An unset coordinate is reported as 0 and not as missing, so callers cannot tell it from a real
  // 0.
  return static_cast<float>(latitude_.value_or(0));
}

std::optional<float> ORVHubDataIndexable::getLongitude() const {
  return static_cast<float>(longitue_.value_or(0));
}

std::optional<int> ORVHubDataIndexable::compare(const QXIndexable& other) const {
  // An entry that is not a Hub record counts as score 0, so this one sorts before it (9 > 0 gives
  // -1). Two entries of this class compare as 0.
  const auto* record = dynamic_cast<const ORVHubDataIndexRecord*>(&other);
  const double theirs = record ? record->customScore() : 0;
  if (customScore() > theirs) return -1;
  if (customScore() < theirs) return 1;
  return 0;
}

std::size_t ORVHubDataIndexable::hash() const {
  return std::hash<std::string>{}(*getUID());
}

std::string ORVHubDataIndexable::description() const {
  return "uuid:" + *getUID() + " userRatingid: " + decimal(userRating_) +
         "; usermessage: " + textOrNull(userMessage_) + ", note: " + textOrNull(noteMessage_) +
         ", mypinname: " + textOrNull(myPinName_) + "  ";
}

std::string ORVHubDataIndexable::coordinateText(std::optional<double> degrees) {
  const double value = degrees.value_or(0);
  // Infinity and NaN would be written as words, so they are replaced by a zero coordinate.
  if (!std::isfinite(value)) return "0.00000";
  char buffer[64];
  // The result is rounded to five decimals: 52.520008 becomes "52.52001". A number too long for
  // the 64 characters reports an error and falls back to zero. No terminating null is written, so
  // the string is built from the end pointer.
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
  if (written.ec != std::errc()) return "0.00000";
  return std::string(buffer, written.ptr);
}

std::optional<float> ORVHubDataIndexable::parseCoordinate(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  float value = 0;
  const char* begin = text->data();
  const char* end = begin + text->size();
  const auto parsed = std::from_chars(begin, end, value);
  // Empty text, or text that does not start with a number, gives no coordinate. A leading space or
  // plus sign is not accepted either.
  if (parsed.ec != std::errc()) return std::nullopt;
  return value;
}

void ORVHubDataIndexable::serialize(QXSerializer& serializer) const {
  // The order of these ten writes is the stored format. Unset numbers are written as 0, so they
  // come back as 0 and no longer as unset.
  serializer.writeUnsignedInteger(static_cast<std::uint64_t>(mapobjectID_.value_or(0)));
  serializer.writeInteger(userRating_.value_or(0));
  serializer.writeString(userMessage_);
  serializer.writeString(noteMessage_);
  serializer.writeString(myPinName_);
  serializer.writeInteger(type_);
  serializer.writeUnsignedInteger(static_cast<std::uint64_t>(localMapObjID_.value_or(0)));
  serializer.writeInteger(static_cast<std::int64_t>(customScore()));
  serializer.writeString(coordinateText(latitude_));
  serializer.writeString(coordinateText(longitue_));
}

void ORVHubDataIndexable::deserializeClassVersion(QXDeserializer& deserializer, std::uint64_t) {
  // The values have no names in the stream, so each must be read in the order it was written.
  mapobjectID_ = static_cast<std::int64_t>(deserializer.readUnsignedInteger());
  userRating_ = static_cast<std::int32_t>(deserializer.readInteger());
  userMessage_ = deserializer.readString();
  noteMessage_ = deserializer.readString();
  myPinName_ = deserializer.readString();
  type_ = static_cast<std::int32_t>(deserializer.readInteger());
  localMapObjID_ = static_cast<std::int64_t>(deserializer.readUnsignedInteger());
  setCustomScore(static_cast<double>(deserializer.readInteger()));
  // The text is parsed as a float and then widened, so the coordinate read back can differ
  // slightly from the double that was set.
  latitude_ = parseCoordinate(deserializer.readString());
  longitue_ = parseCoordinate(deserializer.readString());
}
