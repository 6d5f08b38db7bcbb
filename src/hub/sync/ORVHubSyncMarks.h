#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "hub/sync/ORVHubSyncRecords.h"

class ORVGenericMapObject;
class ORVHubList;
class ORVHubListMapObj;
class ORVHubMapObjAttributes;
class ORVMapObjectAnnotation;
namespace base {
class Database;
}

// The rows a push sends, as they stood when their push lists were read, and
// the marks that put them in sync once the Hub has accepted the push.
//
// A mark is a compare-and-set: a row goes to state 0 only while it still
// holds the state and the values that were sent. A row the user changed
// while the push was under way (a pin, a note, a rename, a deletion) keeps
// its state and goes out with the next sync. A row sent as deleted (state 2)
// is never marked: it stays deleted, hidden and sent again, until the Hub's
// deletion arrives and the apply removes it. An unfollow is the exception:
// the Hub sends no deletion of a follow, so the accepted unfollow removes
// its row (still in state 2).
//
// The same record tells the apply of the reply which local rows it must
// leave alone (keepsLocal*): an edit made while the change set was in
// flight is not overwritten by the reply's echo of the older value.
//
// record*() and keepsLocal*() run inside the Hub database queue (record*()
// in the same block that read the push lists); the marks run outside it
// (each statement enters the queue).
class ORVHubSentRows {
 public:
  enum class Table { Place, Annotation, Attribute, List, Membership, Follow };

  void recordPlaces(base::Database& db,
                    const std::vector<std::shared_ptr<ORVGenericMapObject>>& places);
  void recordAnnotations(base::Database& db,
                         const std::vector<std::shared_ptr<ORVMapObjectAnnotation>>& annotations);
  void recordAttributes(base::Database& db,
                        const std::vector<std::shared_ptr<ORVHubMapObjAttributes>>& attributes);
  void recordLists(base::Database& db, const std::vector<std::shared_ptr<ORVHubList>>& lists);
  void recordMemberships(base::Database& db,
                         const std::vector<std::shared_ptr<ORVHubListMapObj>>& memberships);
  void recordFollows(base::Database& db, const std::vector<ORVHubFollowingUser>& follows);

  // The marks of what was recorded, table by table.
  void setMapObjectsToUnchanged() const { mark(Table::Place); }
  void setBookmarksToUnchanged() const { mark(Table::Annotation); }
  void setMapObjAttributesToUnchanged() const { mark(Table::Attribute); }
  void setListsToUnchanged() const { mark(Table::List); }
  void setListsMapObjToUnchanged() const { mark(Table::Membership); }
  void setFollowingUserToUnchanged() const { mark(Table::Follow); }
  void markAll() const;

  // Whether the Hub's entry for the local row of `table` with `key` must
  // leave that row as it is: the row is unsynced (state above 0) and either
  // was not among the recorded rows or no longer holds the state and values
  // recorded. A row in sync, a missing row, or one still as it was sent
  // takes the Hub's entry.
  bool keepsLocal(base::Database& db, Table table, const std::vector<std::int64_t>& key) const;
  // The same for the row an entry names by another identity: the annotation
  // of a place (the place's local id), a list (its Hub id, or for a default
  // list its default id), a place (its local id, else its catalogue id or
  // unique id, then its Hub id, as the place cache finds it).
  bool keepsLocalAnnotation(base::Database& db, std::int64_t placeId) const;
  bool keepsLocalList(base::Database& db, std::int64_t hubId,
                      std::optional<std::int32_t> defaultId) const;
  bool keepsLocalPlace(base::Database& db, const ORVGenericMapObject& place) const;

  // The follows to push: state 1 only (onlyNew), else states 1 and 2.
  static std::vector<ORVHubFollowingUser> followPushList(base::Database& db, bool onlyNew);

  std::size_t size() const { return rows_.size(); }

 private:
  using Key = std::pair<Table, std::vector<std::int64_t>>;
  struct Sent {
    std::int64_t state = 0;
    std::string values;
  };
  void record(base::Database& db, Table table, std::vector<std::int64_t> key);
  void mark(Table table) const;

  std::map<Key, Sent> rows_;
};

// The usage rows the usage upload read, by identity: the days of
// Usage_user2 with the seconds and hotel search openings they held, the
// rowids of MDC, RDC and Notification_step, and the uuids of the events.
struct ORVUsageRowsRead {
  struct Day {
    std::string timestamp;
    std::int64_t duration = 0;
    std::int64_t accUse = 0;
  };
  std::vector<Day> days;
  std::vector<std::int64_t> mapObjectRows;
  std::vector<std::int64_t> ratingRows;
  std::vector<std::int64_t> stepRows;
  std::vector<std::string> eventUuids;
};

// Clears the usage data the usage upload sent, and nothing else: usage
// written while the upload ran goes with the next one. A day loses the
// seconds and openings that were sent and goes when nothing is left (today's
// row may have grown meanwhile); taps and steps go by rowid; events and their
// properties by uuid. Every value is bound, so no stored text can change the
// statements. Not on the Hub database queue.
void setUsageUserToUnchanged(const ORVUsageRowsRead& rows);
