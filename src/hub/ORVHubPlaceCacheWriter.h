#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class ORVGenericMapObject;
namespace base {
class Database;
}

// Writes places into the place cache, the Hub database's table "MapObject":
// one row per place the user's data refers to, with its names, position,
// texts, scores, article availability, kind and persist state, and the
// place's details as a gzip-compressed JSON object ("meta").
//
// Kinds by the place's exact class: a private place its own kind (3, or 5
// for its rating form), a user-contributed public place 2, an add-on place 1,
// a public place and a metro station 0, an address hit 4. A place of any
// other class is refused (kPersistFailed, logged). The persist state of a
// private or user-contributed place is its own; any other place is stored in
// sync (0) when it came from the Hub, else as new (1).
//
// Local ids: a place keeps its own; otherwise the row of the same place is
// found by catalogue id, else unique id, else Hub id (a row with another Hub
// id, or found by catalogue id with another unique id, is another place) and
// takes the place's Hub id when it has none; a new place takes one above the
// highest id in the cache (the first is 1). A failed statement writes
// nothing more and gives the place no id.
//
// The writer reads the place as it stands: it never loads details or article
// availability (that would read the map database inside the Hub queue).
// loadPlace() loads them; call it first, outside the queue.
class ORVHubPlaceCacheWriter {
 public:
  ORVHubPlaceCacheWriter() = delete;

  // Loads what the place reads lazily: its details and its article
  // availability in every content language. Not on the Hub database queue.
  static void loadPlace(ORVGenericMapObject& place);
  // The kind number of the place's class; nothing for a class the cache does
  // not keep.
  static std::optional<int> kindOfPlace(const ORVGenericMapObject& place);
  // The attribute object of the "meta" column (uncompressed).
  static nlohmann::json attributeObject(const ORVGenericMapObject& place);

  // A query of the highest local place id the store has given out: its
  // highest row, or the highest id of the stores before it on this
  // installation (the "MapObject" row of sqlite_sequence, carried over at a
  // log-out), whichever is higher; 0 for none. A new place takes the next.
  // `schema`: "main." or "" (the database's first).
  static std::string highestPlaceIdSql(const std::string& schema = "");

  // Writes the place's row (see the class comment) and returns a result code
  // of ORVHubModelPersistence: kPersistHubIdOnly when the place came from the
  // Hub with a local and a Hub id (only the Hub id is written),
  // kPersistInserted for a new row (for a place without a local id: no row
  // held any of its ids, so no other row has its Hub id), kPersistUpdated
  // for a known place,
  // kPersistFailed when a statement failed or the place's class is refused.
  // Gives a place without a local id the id of its row. On the Hub database
  // queue, holding the connection's lock.
  static int write(base::Database& db, ORVGenericMapObject& place, bool fromHub);

  // Merges into the row `localId` every other row with its Hub id: the same
  // place reached the store twice (its acknowledgement was lost and its full
  // entry came back, or it was pinned here before the Hub's entry arrived).
  // The pins, notes and colours, list memberships, ratings and photos of a
  // merged row move to the kept one; where both rows hold a pin, a note or a
  // membership of one list, a pending local change wins, else the kept
  // row's. The kept row takes a merged row's unique and catalogue ids where
  // it has none. All or nothing (a savepoint, so it may run inside a
  // transaction). Returns the local ids of the merged rows, now gone;
  // nothing when a statement failed. On the Hub database queue.
  static std::optional<std::vector<std::int64_t>> mergeSamePlace(base::Database& db,
                                                                 std::int64_t localId);
};
