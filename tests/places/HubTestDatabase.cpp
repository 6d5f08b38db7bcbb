/*
 * Creates a Hub database with the real start-up batch and fills it with rows for the place
 * queries. The fixture writers pass SQL and bound values through one update function, which runs
 * on the serial queue and reports a failed statement as a test failure. Code under test enters by
 * a separate path on the same queue, where a hook can run first.
 */
#include "places/HubTestDatabase.h"

#include <gtest/gtest.h>

#include "hub/ORVHubDatabaseSchema.h"

namespace placestest {

namespace {

// An SQL expression for the current Unix time, joined into the statement text because a bound
// value would be stored as plain text and not evaluated.
constexpr const char* kNow = "strftime('%s','now')";

}  // namespace

HubTestDatabase::HubTestDatabase(const std::string& path) : queue_("hub test database") {
  // A constructor cannot use the fatal ASSERT macros, so a failed open is recorded and execution
  // goes on.
  EXPECT_TRUE(queue_.open(path)) << path;
  queue_.inDatabase([](base::Database& db) { ORVHubDatabaseSchema::runStartupBatch(db); });
}

HubTestDatabase::~HubTestDatabase() {
  queue_.close();
}

void HubTestDatabase::inHubDatabase(const std::function<void(base::Database&)>& work) {
  queue_.inDatabase([&](base::Database& db) {
    if (insideEveryBlock) insideEveryBlock();
    work(db);
  });
}

void HubTestDatabase::update(const std::string& sql, const base::SqlArgs& args) {
  bool done = false;
  std::string error;
  // The error is read inside the same block, before another block can use the connection. The
  // locals are captured by reference, which relies on inDatabase returning only after the block
  // has run.
  queue_.inDatabase([&](base::Database& db) {
    done = db.update(sql, args);
    error = db.lastErrorMessage();
  });
  EXPECT_TRUE(done) << sql << ": " << error;
}

void HubTestDatabase::addUser(std::int64_t userId, std::optional<std::int64_t> hubId, bool self,
                              bool temporary) {
  update(std::string("INSERT INTO User (user_id, user_hub_id, self, temporary, persistState, "
                     "lastUpdated) VALUES (?, ?, ?, ?, 0, ") +
             kNow + ")",
         {userId, hubId, self ? 1 : 0, temporary ? 1 : 0});
}

void HubTestDatabase::follow(std::int64_t userId) {
  update(std::string("INSERT INTO FollowingUser (followedUserID, user_id, lastUpdated, "
                     "persistState) VALUES (?, ?, ") +
             kNow + ", 0)",
         {userId, userId});
}

// The Hub id is derived as the local id plus 9000, so local id 5 gets 9005 and a query that
// confuses the two columns finds the wrong row or none.
void HubTestDatabase::addPlace(const Place& p) {
  update(std::string("INSERT INTO MapObject (Orvane_ID, Local_MapObj_ID, Hub_MapObj_ID, "
                     "MapOBJ_TYPE, OVERLAP_ID, OBJECT_NAME, LATITUDE, LONGITUDE, "
                     "locationDescriptionGlobal, persistState, lastUpdated) VALUES (?, ?, ?, ?, "
                     "?, ?, ?, ?, ?, ?, ") +
             kNow + ")",
         {p.orvaneId, p.localId, p.localId + 9000, p.kind, p.overlapId, p.name, p.latitude,
          p.longitude, p.city, p.state});
}

void HubTestDatabase::addRating(const Rating& r) {
  update(std::string("INSERT INTO Recommendation (r_id, hub_id, mapobj_id, author_id, date, "
                     "message, rating, recommendationID, persistState, lastUpdated) VALUES (?, ?, "
                     "?, ?, ") +
             kNow + ", ?, ?, ?, ?, " + kNow + ")",
         {r.id, r.hubId, r.placeLocalId, r.authorId, "rating " + std::to_string(r.id), r.rating,
          r.agreesWith, r.state});
}

// A row that collides on a unique key is replaced whole, so a note or colour passed as absent
// becomes NULL instead of keeping its earlier value.
void HubTestDatabase::setAttributes(std::int64_t placeLocalId, std::optional<std::string> note,
                                    std::optional<std::int64_t> color, int state) {
  update(std::string("INSERT OR REPLACE INTO mapObjAttribute (attr_map_obj_id, attr_note, "
                     "attr_color, persistState, lastUpdated) VALUES (?, ?, ?, ?, ") +
             kNow + ")",
         {placeLocalId, note, color, state});
}

void HubTestDatabase::pin(std::int64_t placeLocalId, bool pinned, int state) {
  update(std::string("INSERT INTO Annotation (anno_mapobj_id, persistState, pinned, "
                     "lastUpdated) VALUES (?, ?, ?, ") +
             kNow + ")",
         {placeLocalId, state, pinned ? 1 : 0});
}

void HubTestDatabase::addToList(std::int64_t listId, std::int64_t placeLocalId, int state) {
  update("INSERT INTO list_mapobj (list_id, list_mapobj_id, persistState) VALUES (?, ?, ?)",
         {listId, placeLocalId, state});
}

}  // namespace placestest
