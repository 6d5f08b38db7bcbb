#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace base {
class Database;
}

// One Hub database that a forced log-out put aside
// ("hub-kept-<seconds since 1970>[-<n>].sqlite" beside "hub.sqlite"), as
// far as its owner and its unsent changes go.
struct ORVHubKeptDatabase {
  std::string path;
  std::string fileName;
  // From the name: the second of the log-out and the number of a second
  // copy made in the same second (0 for the first).
  std::int64_t seconds = 0;
  std::int64_t serial = 0;
  // The copy opened and its tables were read. An unreadable copy counts as
  // holding unsent changes: nothing removes what could not be looked at.
  bool readable = false;
  // Its changes were merged into the store of the same Hub user already.
  bool merged = false;
  // The self user's Hub id and name; nothing for a user that never synced.
  std::optional<std::int64_t> hubId;
  std::optional<std::string> userName;
  // Rows waiting to be pushed, per user-content table, in the order of
  // ORVHubKeptDatabases::kUnsentTables (tables the copy lacks count 0).
  std::vector<std::pair<std::string, std::int64_t>> unsent;

  std::int64_t totalUnsent() const;
  bool holdsUnsentChanges() const { return !readable || (!merged && totalUnsent() > 0); }
};

// What one merge did.
struct ORVHubKeptMerge {
  // Rows written into the store (places and lists a change names included).
  std::int64_t written = 0;
  // Unsent rows left out because the store holds a newer unsent change of
  // the same record.
  std::int64_t keptNewer = 0;
  // Unsent rows left out because the record they name is not in the copy.
  std::int64_t skipped = 0;
};

// The databases a forced log-out keeps aside, so that the user's unsent
// notes, pins, lists, follows, ratings and photos survive it: their listing,
// their rotation and the merge of their unsent changes back into the store
// when the same Hub user is active again.
//
// Threads: any thread; merge() runs inside a block of the Hub database
// queue (it attaches the copy to that connection).
class ORVHubKeptDatabases {
 public:
  static constexpr const char* kPrefix = "hub-kept-";
  static constexpr const char* kSuffix = ".sqlite";
  // Copies without unsent changes that the rotation keeps (the newest).
  static constexpr int kKeptWithoutUnsent = 3;
  // The user-content tables whose rows wait to be pushed while their state
  // column is above 0.
  static const std::vector<std::pair<std::string, std::string>>& kUnsentTables();

  // The seconds and serial of a kept database's file name; nothing for any
  // other name.
  static std::optional<std::pair<std::int64_t, std::int64_t>> orderOf(const std::string& name);
  // The kept databases in `directory`, oldest first, each read as above.
  static std::vector<ORVHubKeptDatabase> list(const std::string& directory);
  static ORVHubKeptDatabase read(const std::string& path);
  // Removes the kept databases of `directory` that hold no unsent changes,
  // except the kKeptWithoutUnsent newest of them. A copy with unsent changes
  // (or one that cannot be read) is never removed here.
  static void rotate(const std::string& directory);

  // Merges the unsent changes of the kept database at `path` into the store
  // `db` (the Hub database, on its queue, outside a transaction): places and
  // lists are matched by their Hub, catalogue, unique or default-list ids (a
  // new list by its local id and name, a new place by its kind, name and
  // position) and written under the store's ids, so that nothing is doubled;
  // the changes keep their unsent states and go out with the next push. A
  // record the store changed itself since keeps the store's change. One
  // transaction over both files, which also marks the copy merged: all of it
  // or nothing. A copy merged before merges nothing (an empty result);
  // nothing when the merge failed (logged).
  static std::optional<ORVHubKeptMerge> merge(base::Database& db, const std::string& path);
};
