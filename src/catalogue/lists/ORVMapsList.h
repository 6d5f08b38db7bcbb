#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "catalogue/lists/ORVMapCatalogue.h"
#include "platform/device/Location.h"

namespace base {
class Database;
class ResultSet;
}  // namespace base
class ORVMap;

// The local maps list: the SQLite file "Lumivo.sqlite" in the storage
// directory, with one table MAPS holding a row for every map installed on the
// device (identity, names, file, version, the position last viewed, the
// active flag, bounds, article flag, style sheet, dates). The file is created
// on first use, migrated by probing columns, and excluded from the backup.
// This class keeps the shared connection for the process and runs every
// statement on the list; its record operations take the map they work on.
// Class operations only.
//
// Dates are seconds since 1970; LAST_ZOOM, MIN_ZOOM and MAX_ZOOM are written
// from single-precision values.
//
// Connections:
//  - the shared connection, made by initDB() and kept for the process; most
//    statements run on it, under its own lock (Database::mutex()).
//  - short-lived connections, each opened (with the migrations) on the
//    installed-map pool's mapsFileDBPath() and closed again: saveCoords(),
//    loadCoords(), getActiveMap() and the Hub sync date write.
//
// Position writes: savePositionInBackground() stores the map screen's
// position and active map on a worker, in the order asked. Until such a
// write has run, the readers of the position and of the active flag
// (loadCoords(), loadOpeningView(), getActiveMap(), getLocalMapsDictionary())
// answer as if it had, and the other writers of the flag or of the rows
// (setActive(), resetActive(), inTransaction(), saveToLocaleMaps(),
// deleteFromLocalMapsWithMapID()) first let it run.
//
// Threads and locks: any thread (the bounds write also runs on tile-drawing
// threads). The shared connection's lock comes after the catalogue lock and
// the ORVMap class-wide lock (see ORVMapCatalogue.h); nothing else is locked
// or asked of a map record while it is held.
//
// User defaults: "v31mprob" (the one-time emptying of stored corners has run)
// and "lumlang" (the content language of the last refresh of the localised
// names). Each is set only once its update succeeded.
class ORVMapsList {
 public:
  ORVMapsList() = delete;

  static constexpr const char* kFileName = "Lumivo.sqlite";
  static constexpr const char* kCornersEmptiedKey = "v31mprob";
  static constexpr const char* kLanguageKey = "lumlang";

  // Opens the shared connection on `path` (creating and migrating the file)
  // unless it is open, and installs the map model's maps-list writer. A
  // failure leaves it closed (logged); a later call tries again. Returns
  // whether the shared connection is open.
  static bool initDB(const std::string& path);
  // Opens `path`, creating the file with the table MAPS (and marking it as
  // excluded from the backup) or migrating an existing one: columns added
  // since the first version are probed and added, and the stored corners are
  // emptied once ("v31mprob"). Nothing when the file cannot be opened.
  static std::unique_ptr<base::Database> getMapsListLocalDBWithPath(const std::string& path);

  // The persisted active map (in a guide edition the row of the edition's
  // map), accepted only when its style sheet is on the device and it is
  // searched through its index; nothing otherwise. An accepted record gets its
  // bounds, its country repaired when it has none, and its station check made.
  static std::shared_ptr<ORVMap> getActiveMap();
  // Every row as a record (installed, with empty localised names filled from
  // the English ones), sorted and grouped by section key.
  static ORVMapsDictionary getLocalMapsDictionary();
  // "update MAPS SET ACTIVE=0"; the result of the update.
  static bool resetActive();
  // Uninstalls a map: the pool forgets it (clearing the active map when it
  // was that one), its map files and offline articles are deleted when it has
  // a row, and the row is deleted. The result of the delete.
  static bool deleteFromLocalMapsWithMapID(std::int64_t mapId);
  // Refreshes the localised country, state and map names of every row from
  // the catalogue when the content language differs from "lumlang".
  static void updateLocalMapsToLanguage();

  // --- Record operations -------------------------------------------------------

  // Registers (inserts or replaces) the map's row after reading its MAP_CONFIG
  // afresh, then writes its corners and zoom range. Replacing keeps the row's
  // ACTIVE flag and empties the other columns not written: the corners
  // (written again), MAP_DATA_DATE and LAST_SYNC_DATE. The result of the insert.
  static bool saveToLocaleMaps(ORVMap& map);
  // Writes IS_WIKIPEDIA_DOWNLOADED of the map's row only.
  static bool saveWikipediaToLocaleMaps(const ORVMap& map);
  // Persists the map as the active one: resetActive(), then ACTIVE=1 on its
  // row, in one transaction; true only when both updates succeeded and the
  // map has a row. Otherwise (logged) the active map stays as it was.
  static bool setActive(const ORVMap& map);
  // Runs `work` (statements of this class on the shared connection) as one
  // transaction: kept when it returns true, undone when it returns false or
  // throws. Nests: work that runs setActive() makes that part of it. False
  // when the list is not open or the work was undone.
  static bool inTransaction(const std::function<bool()>& work);
  // Writes the position last viewed, on a short-lived connection that retries
  // a locked file only once (for a caller on the main thread).
  static bool saveCoords(const ORVMap& map);
  // Stores the record's position last viewed and makes the map the active one
  // (both in one transaction, on the shared connection) on a worker thread;
  // returns at once. A failed write is logged. The map screen's save.
  static void savePositionInBackground(const ORVMap& map);
  // Returns once every write asked of savePositionInBackground() so far has
  // run (those not started yet run on the calling thread). Before the
  // program ends.
  static void finishPendingWrites();
  // Reads the position last viewed into the record; a missing row leaves it.
  static void loadCoords(ORVMap& map);
  // Where a map opens, in the side menu as in My Maps: the position last
  // viewed (read into the record with loadCoords()) when there is one, its
  // centre otherwise; the stored zoom when it lies in 12..18, 13 otherwise.
  static constexpr double kOpeningZoom = 13;
  static constexpr double kMinimumStoredZoom = 12;
  static constexpr double kMaximumStoredZoom = 18;
  struct OpeningView {
    device::Coordinate position;
    double zoom = kOpeningZoom;
  };
  static OpeningView loadOpeningView(ORVMap& map);
  // Guide editions: the article flag of the edition's map row into the record.
  static void readWikiPropertyFromMapDB(ORVMap& map);
  // Writes the corners and zoom range of the map's row.
  static bool saveBoundingCoordinates(const ORVMap& map);
  // Writes LAST_SYNC_DATE of the map's row (NULL for nothing), on a
  // short-lived connection.
  static bool saveLastHubSyncDate(const ORVMap& map, std::optional<double> date);
  // Writes STATE and COUNTRY of a map's row (the repair of ORVMapCatalogue::updateCountry).
  static bool saveCountryAndState(std::int64_t mapId, const std::optional<std::string>& state,
                                  const std::optional<std::string>& country);

  // Which of the list's readers turns a row into a record; each takes its own
  // set of columns.
  enum class RowReader { PoolLoad, ActiveMap, LocalMapsDictionary };
  // One MAPS row as a new record, for `reader`. The active-map reader leaves
  // the bounds out (they are set once the record is accepted).
  static std::shared_ptr<ORVMap> recordFromRow(const base::ResultSet& row, RowReader reader);

  // Finishes the pending writes, closes the shared connection and removes the
  // writer.
  static void resetForTesting();
};
