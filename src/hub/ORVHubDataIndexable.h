#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "places/ORVIndexable.h"
#include "places/ORVUserPlaceCaches.h"
#include "searchindex/objects/QXIndexable.h"

struct ORVHubPinEntry;

// One entry of the user-content index "hub.idx": a rating (type 0), a note
// (type 1) or a pin (type 2) of one place of the Hub database. Its unique id
// is the type's prefix ("r", "n", "p") and the place's local id, so a place
// has at most one entry of each type; its tag is the decimal text of
// `mapobjectID` (the catalogue id of a rated place, the unique id of a noted
// one; "0" when unset). Ids are kept and written at 64 bits (the bytes of a
// value below 2^31 are those of its 32-bit form); coordinates are stored as
// texts with five decimals, written and parsed without the C locale.
//
// A plain value: one thread at a time.
class ORVHubDataIndexable final : public ORVIndexable, public ORVHubDataIndexRecord {
 public:
  static constexpr std::int32_t kTypeRating = 0;
  static constexpr std::int32_t kTypeNote = 1;
  static constexpr std::int32_t kTypePin = 2;
  // The score of every entry; 8 or more adds the word "tp" to its texts.
  static constexpr double kCustomScore = 9;

  ORVHubDataIndexable();

  // The record class of "hub.idx".
  static QXRecordFactory factory();
  // The entry of a private place: type 2, its name, local id and position.
  static std::shared_ptr<QXIndexable> pinEntry(const ORVHubPinEntry& pin);

  std::int32_t type() const { return type_; }
  void setType(std::int32_t type) { type_ = type; }
  std::optional<std::int64_t> mapobjectID() const { return mapobjectID_; }
  void setMapobjectID(std::optional<std::int64_t> id) { mapobjectID_ = id; }
  std::optional<std::int64_t> userRating() const { return userRating_; }
  void setUserRating(std::optional<std::int64_t> rating);
  const std::optional<std::string>& userMessage() const { return userMessage_; }
  void setUserMessage(std::optional<std::string> text) { userMessage_ = std::move(text); }
  const std::optional<std::string>& noteMessage() const { return noteMessage_; }
  void setNoteMessage(std::optional<std::string> text) { noteMessage_ = std::move(text); }
  const std::optional<std::string>& myPinName() const { return myPinName_; }
  void setMyPinName(std::optional<std::string> name) { myPinName_ = std::move(name); }
  std::optional<std::int64_t> localMapObjID() const override { return localMapObjID_; }
  void setLocalMapObjID(std::optional<std::int64_t> id) { localMapObjID_ = id; }
  std::optional<double> latitude() const { return latitude_; }
  void setLatitude(std::optional<double> degrees) { latitude_ = degrees; }
  // The property keeps its stored spelling.
  std::optional<double> longitue() const { return longitue_; }
  void setLongitue(std::optional<double> degrees) { longitue_ = degrees; }

  // "r", "n" or "p" by type; empty for another type.
  std::string getUIDPreString() const;
  // The prefix and the decimal local id (0 when unset).
  std::optional<std::string> getUID() const override;
  // The pin name, the rating text and the note, when set, then "tp".
  std::optional<std::vector<std::string>> textToIndex() const override;
  std::optional<std::vector<std::string>> getTags() const override;
  std::optional<float> getLatitude() const override;
  std::optional<float> getLongitude() const override;
  // Always kCustomScore, whatever was read back.
  double customScore() const override { return kCustomScore; }
  // The entry with the higher score first; every entry scores the same.
  std::optional<int> compare(const QXIndexable& other) const override;
  std::size_t hash() const;
  std::string description() const override;

  // Ten values: mapobjectID, rating, rating text, note, pin name, type,
  // local id, score, latitude and longitude texts. The class version is
  // ignored.
  void serialize(QXSerializer& serializer) const override;
  void deserializeClassVersion(QXDeserializer& deserializer, std::uint64_t classVersion) override;

  // "%0.5f" of the value (0 when unset) in any locale, and its parse (nothing
  // for a text that is not a number).
  static std::string coordinateText(std::optional<double> degrees);
  static std::optional<float> parseCoordinate(const std::optional<std::string>& text);

 private:
  std::int32_t type_ = 0;
  std::optional<std::int64_t> mapobjectID_;
  std::optional<std::int64_t> userRating_;
  std::optional<std::string> userMessage_;
  std::optional<std::string> noteMessage_;
  std::optional<std::string> myPinName_;
  std::optional<std::int64_t> localMapObjID_;
  std::optional<double> latitude_;
  std::optional<double> longitue_;
};
