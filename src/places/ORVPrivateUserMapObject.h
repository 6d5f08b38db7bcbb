#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "places/ORVMapObject.h"

class ORVHubUser;

// A place the user created (a pin dropped on the map, or one the import of
// older saved data made). It has no row in the city's map database: it lives
// in the local Hub database, belongs to the user who made it, carries the
// category of the user's places (100001) and stores itself after each change.
//
// A rename or a move (re)starts a kStoreDelay timer; when it fires, the place
// takes the city-and-country texts of the map it lies in, is written with its
// annotation through the Hub record store, posts "pinnedChange" (the
// annotation is the sender), asks for a push kPushDelay seconds later
// (replacing a pending one) and tells the sync policy that data changed.
// While `persisted` is set (the Hub fills the place from storage) changes
// schedule nothing.
//
// Threads: main thread; the timers are performs on the main run loop, keyed
// per place and action. A pending store keeps the place alive until it runs;
// a pending push needs nothing of the place. Places live in std::shared_ptr.
class ORVPrivateUserMapObject : public ORVMapObject {
 public:
  static constexpr std::int64_t kObjTypeCreatedOnMap = 3;
  // Seconds from the last change to the write, and from the write to the push.
  static constexpr double kStoreDelay = 2.0;
  static constexpr double kPushDelay = 30.0;
  // The least sort score of a place the user made.
  static constexpr double kMinimumSortScore = 9;

  // A place as the Hub keeps it: name, position, local id, author and kind.
  ORVPrivateUserMapObject(std::optional<std::string> name, double latitude, double longitude,
                          std::optional<std::int64_t> localMapObjectId,
                          std::optional<std::int64_t> authorId, std::int64_t objType);
  ~ORVPrivateUserMapObject() override;

  // A new place the active user creates on `map`: made by the active user
  // (kObjTypeCreatedOnMap), with the city-and-country texts of `map`, a new
  // pinned annotation without colour, in persist state new; the annotation
  // is written at once (the Hub writes the place's own row first) and a push
  // is asked for.
  static std::shared_ptr<ORVPrivateUserMapObject> createOnMap(std::optional<std::string> name,
                                                              double latitude, double longitude,
                                                              const ORVMap& map);

  // --- Storing ----------------------------------------------------------------

  // Unless persisted: replaces a pending store of this place by one
  // kStoreDelay seconds from now.
  void saveToLocalDB();
  // Takes the city-and-country texts of the map that contains the place (kept
  // as they are when no installed map does), then storeChangedDataInBackground().
  void storeChangedData();
  // The write itself (see the class comment). The persist state becomes 3
  // (changed), except that a new place without a Hub id stays new and a
  // deleted one stays deleted.
  void storeChangedDataInBackground();

  // --- Changes that store -------------------------------------------------------

  void setName(std::optional<std::string> name) override;
  bool respondsToSetCoordinate() const override { return true; }
  // Moves the place (its mercator position is projected again) and stores it.
  void setCoordinate(const device::Coordinate& coordinate) override;

  // --- As shown -------------------------------------------------------------------

  // The localized text of "drag to move".
  std::optional<std::string> subtitle() const override;
  // Always the category of the user's places.
  std::int64_t mapObjectTypeId() const override;
  // Red.
  std::optional<ORVColor> defaultColor() const override;
  // The root's sort score, but at least kMinimumSortScore.
  double sortScore() const override;

  // Equal to itself, and to another user-created place with the same
  // localMapObjectId; never to a place of another kind.
  bool isEqual(const ORVGenericMapObject& other) const override;
  // From localMapObjectId (else the object's address).
  std::size_t hash() const override;

  // --- Fields the Hub keeps --------------------------------------------------------

  const std::optional<std::int64_t>& authorId() const { return authorId_; }
  void setAuthorId(std::optional<std::int64_t> id) { authorId_ = id; }
  const std::shared_ptr<ORVHubUser>& author() const { return author_; }
  void setAuthor(std::shared_ptr<ORVHubUser> author) { author_ = std::move(author); }
  const std::optional<double>& date() const { return date_; }
  void setDate(std::optional<double> date) { date_ = date; }
  bool privateDeleted() const { return privateDeleted_; }
  void setPrivateDeleted(bool deleted) { privateDeleted_ = deleted; }
  const std::optional<double>& privateUpdated() const { return privateUpdated_; }
  void setPrivateUpdated(std::optional<double> date) { privateUpdated_ = date; }
  bool persisted() const { return persisted_; }
  void setPersisted(bool persisted) { persisted_ = persisted; }
  std::int64_t objType() const { return objType_; }
  void setObjType(std::int64_t type) { objType_ = type; }
  bool publish() const { return publish_; }
  void setPublish(bool publish) { publish_ = publish; }

 private:
  std::string timerKey(const char* action) const;

  std::optional<std::int64_t> authorId_;
  std::shared_ptr<ORVHubUser> author_;
  std::optional<double> date_;
  bool privateDeleted_ = false;
  std::optional<double> privateUpdated_;
  bool persisted_ = false;
  std::int64_t objType_ = 0;
  bool publish_ = false;
};

// The same place as rating lists show it: without a subtitle.
class ORVPrivateUserRatingMapObject : public ORVPrivateUserMapObject {
 public:
  using ORVPrivateUserMapObject::ORVPrivateUserMapObject;
  std::optional<std::string> subtitle() const override { return std::nullopt; }
};
