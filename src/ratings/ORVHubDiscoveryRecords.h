#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct ORVHubDiscoveryMap;
struct ORVHubDiscoveryMapObject;
class ORVGenericMapObject;
class ORVHubPOIImage;
class ORVMapObject;
namespace base {
class Database;
class ResultSet;
}  // namespace base

// The rows of a city's discovery tour in the Hub database: table
// "DiscoveryMap" (one per map: the top photo's URLs) and table
// "DiscoveryMapObject" (one per tour place, keyed by the place's unique id
// alone). They are local copies of what the Hub sends and never take part in
// the sync. Ids are read at 64 bits.
//
// The operations taking a database run inside the Hub database queue with
// its connection; the others enter it themselves and must not be called
// from inside it. Any thread.
class ORVHubDiscoveryRecords {
 public:
  ORVHubDiscoveryRecords() = delete;

  // "maptopplace_%i": the file name of a map's top photo.
  static std::string topPhotoFileName(std::int64_t mapId);

  // Loads a row of "DiscoveryMap" / "DiscoveryMapObject". A NULL rating id
  // leaves the field as it was; NULL texts read as none.
  static void setValuesFromResultSet(ORVHubDiscoveryMap& map, const base::ResultSet& row);
  static void setValuesFromResultSet(ORVHubDiscoveryMapObject& place, const base::ResultSet& row);

  // Inserts or replaces the record's row. Returns kPersistInserted, or
  // kPersistFailed when the statement failed (logged): a tour place without
  // image id or order index is refused by the table.
  static int persist(base::Database& db, const ORVHubDiscoveryMap& map);
  static int persist(base::Database& db, const ORVHubDiscoveryMapObject& place);
  // Reloads the record from its row (by map id / unique id); false when
  // there is none.
  static bool refresh(base::Database& db, ORVHubDiscoveryMap& map);
  static bool refresh(base::Database& db, ORVHubDiscoveryMapObject& place);

  // Replaces the map's row and all its tour rows by the record's, in one
  // transaction (a savepoint, so that it nests in an open batch): tour
  // places an earlier reply listed and this one does not are removed.
  // False when a statement failed (logged); nothing is then changed.
  static bool replaceMap(base::Database& db, const ORVHubDiscoveryMap& map);

  // The place of a tour place: the place cache's, else built from the
  // active map's search index, then added to the place cache and written to
  // the Hub database's place table. Null when neither knows the unique id.
  // Looks the place up on every call.
  static std::shared_ptr<ORVMapObject> mapObject(const ORVHubDiscoveryMapObject& place);
  // The photo shown for a tour place: the first stored photo of the place;
  // a photo record without file when there is none (never null). The
  // record's image id does not choose it.
  static std::shared_ptr<ORVHubPOIImage> image(const ORVHubDiscoveryMapObject& place);
  // The same for a place already at hand. It reads only the place's ids, so
  // a worker may call it while the main thread shows the place.
  static std::shared_ptr<ORVHubPOIImage> image(const ORVGenericMapObject& place);
  // The map's top photo: a photo record (not stored) named
  // topPhotoFileName() with the two URLs, its large copy fetched from the
  // large URL on first use; null without a preview URL.
  static std::shared_ptr<ORVHubPOIImage> image(const ORVHubDiscoveryMap& map);
  // Removes the cached copies of the map's top photo (when the Hub names
  // another photo for it).
  static void removeTopPhotoFiles(std::int64_t mapId);

  // "UniqueID: <unique id> <rating id> <map id> <image id> " (none as 0),
  // for logs.
  static std::string description(const ORVHubDiscoveryMapObject& place);
};

// Which maps are known to have a discovery tour; the screens go by the
// presence of the data instead.
class ORVDiscoveryModeFactory {
 public:
  ORVDiscoveryModeFactory() = delete;
  // True for the maps 1, 2, 3, 4, 5, 8, 65 and 3844.
  static bool supportDiscoveryMode(std::uint64_t mapId);
};
