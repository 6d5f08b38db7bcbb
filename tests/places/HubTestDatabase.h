#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/model/ORVHubDatabaseAccess.h"
#include "platform/base/Database.h"

namespace placestest {

// A Hub database of the tests: made by the Hub's start-up batch in a file of
// the test, used through a serial database queue as the Hub uses its own. The
// fixture writers fill the rows the place queries read ("User",
// "FollowingUser", "Recommendation", "MapObject", "Annotation",
// "list_mapobj", "mapObjAttribute"), NOT NULL columns included.
class HubTestDatabase : public ORVHubDatabaseAccess {
 public:
  // Persist states of Hub rows.
  static constexpr int kInSync = 0;
  static constexpr int kDeleted = 2;

  explicit HubTestDatabase(const std::string& path);
  ~HubTestDatabase() override;

  void inHubDatabase(const std::function<void(base::Database&)>& work) override;
  // Runs a statement of a fixture on the queue; fails the test when it fails.
  void update(const std::string& sql, const base::SqlArgs& args = {});

  void addUser(std::int64_t userId, std::optional<std::int64_t> hubId, bool self = false,
               bool temporary = false);
  void follow(std::int64_t userId);

  struct Place {
    std::int64_t localId = 0;
    std::optional<std::int64_t> orvaneId;
    std::int64_t kind = 0;  // 0 public, 3 and 5 user-created, other kinds hotels
    std::optional<std::int64_t> overlapId;
    std::string name;
    double latitude = 0;
    double longitude = 0;
    std::optional<std::string> city;
    int state = kInSync;
  };
  void addPlace(const Place& place);

  struct Rating {
    std::int64_t id = 0;
    std::int64_t placeLocalId = 0;
    std::int64_t authorId = 0;
    std::optional<std::int64_t> hubId;
    std::optional<std::int64_t>
        agreesWith;  // recommendationID: the hub_id of the rating agreed with
    std::optional<double> rating = 4;
    int state = kInSync;
  };
  void addRating(const Rating& rating);

  void setAttributes(std::int64_t placeLocalId, std::optional<std::string> note,
                     std::optional<std::int64_t> color, int state = kInSync);
  void pin(std::int64_t placeLocalId, bool pinned = true, int state = kInSync);
  void addToList(std::int64_t listId, std::int64_t placeLocalId, int state = kInSync);

  // Runs on the queue's thread at the start of every block of the code under
  // test (not of the fixture writers), when set.
  std::function<void()> insideEveryBlock;

 private:
  base::DatabaseQueue queue_;
};

}  // namespace placestest
