/*
 * Stores a city's tour as rows, reads the rows back into records, and turns a tour row into the
 * place and photo to show. A whole tour is written by replaceMap, which drops the map's old place
 * rows and then calls both persist overloads inside one savepoint. The two refresh overloads read
 * through setValuesFromResultSet, so a record is filled in the same way wherever its row comes
 * from. The photo of a tour place depends on mapObject, which may build and store the place first,
 * so asking for a photo can write to the database.
 */
#include "ratings/ORVHubDiscoveryRecords.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubDiscovery.h"
#include "hub/ORVHubModelPersistence.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "places/ORVMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixCreationObjectFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "userdata/ORVMapObjectSingleton.h"

namespace {

constexpr const char* kDiscoveryRowsLog = "ratings.discovery";

constexpr const char* kInsertMap =
    "insert or replace into DiscoveryMap (dm_urlPreview, dm_urlLarge, dm_mapID  ) values (?,?,?)";
constexpr const char* kInsertMapObject =
    "insert or replace into DiscoveryMapObject (dm_uniqueID, dm_imageId, dm_orderindex, "
    "dm_recommendationId, dm_mapID, dm_recommendationMessage, dm_username  ) values (?,?,?, ?,?, "
    "?,?)";

// The order is bound as a floating value and rounded back on reading: order 3 is stored as 3.0 and
// read as 3. A missing order is bound as NULL and not as 0, which would be a valid position.
std::optional<double> storedOrderOf(const ORVHubDiscoveryMapObject& place) {
  if (!place.orderIndex) return std::nullopt;
  return static_cast<double>(*place.orderIndex);
}

}  // namespace

std::string ORVHubDiscoveryRecords::topPhotoFileName(std::int64_t mapId) {
  char name[32];
  // The id is narrowed to 32 bits to fit "%i". The longest result is 12 characters of prefix plus
  // 11 for the lowest 32-bit number plus the terminator, 24 in all, so the 32 bytes suffice. Map
  // 65 gives "maptopplace_65".
  std::snprintf(name, sizeof name, "maptopplace_%i", static_cast<std::int32_t>(mapId));
  return name;
}

void ORVHubDiscoveryRecords::setValuesFromResultSet(ORVHubDiscoveryMap& map,
                                                    const base::ResultSet& row) {
  map.urlPreview = row.getText("dm_urlPreview");
  map.urlLarge = row.getText("dm_urlLarge");
  map.mapId = row.int64Value("dm_mapID");
}

void ORVHubDiscoveryRecords::setValuesFromResultSet(ORVHubDiscoveryMapObject& place,
                                                    const base::ResultSet& row) {
  // The column is signed and the field unsigned; the cast keeps all 64 bits, and mapObject casts
  // back to the signed form.
  place.uniqueId = static_cast<std::uint64_t>(row.int64Value("dm_uniqueID"));
  place.imageId = row.getInt64("dm_imageId");
  // Cleared first, so that a record used again does not keep its former order when the column is
  // NULL.
  place.orderIndex.reset();
  if (const auto order = row.getDouble("dm_orderindex")) {
    place.orderIndex = static_cast<std::int64_t>(std::llround(*order));
  }
  place.recommendationMessage = row.getText("dm_recommendationMessage");
  place.username = row.getText("dm_username");
  if (const auto rating = row.getInt64("dm_recommendationId")) place.recommendationId = rating;
  place.mapId = row.int64Value("dm_mapID");
}

int ORVHubDiscoveryRecords::persist(base::Database& db, const ORVHubDiscoveryMap& map) {
  if (!db.update(kInsertMap, {map.urlPreview, map.urlLarge, map.mapId})) {
    base::logError(kDiscoveryRowsLog)
        << "discovery row of map " << map.mapId << " not written: " << db.lastErrorMessage();
    return ORVHubModelPersistence::kPersistFailed;
  }
  return ORVHubModelPersistence::kPersistInserted;
}

int ORVHubDiscoveryRecords::persist(base::Database& db, const ORVHubDiscoveryMapObject& place) {
  if (!db.update(kInsertMapObject,
                 {place.uniqueId, place.imageId, storedOrderOf(place), place.recommendationId,
                  place.mapId, place.recommendationMessage, place.username})) {
    base::logError(kDiscoveryRowsLog)
        << "tour row of place " << place.uniqueId << " not written: " << db.lastErrorMessage();
    return ORVHubModelPersistence::kPersistFailed;
  }
  return ORVHubModelPersistence::kPersistInserted;
}

bool ORVHubDiscoveryRecords::refresh(base::Database& db, ORVHubDiscoveryMap& map) {
  // The record is both key and target: its map id selects the row, and without a row no field is
  // touched.
  auto rows = db.query("select * from DiscoveryMap where dm_mapID=?", {map.mapId});
  if (!rows.next()) return false;
  setValuesFromResultSet(map, rows);
  return true;
}

bool ORVHubDiscoveryRecords::refresh(base::Database& db, ORVHubDiscoveryMapObject& place) {
  // The unique id alone selects the row, so the record's map id is overwritten by the one stored
  // there.
  auto rows = db.query("select * from DiscoveryMapObject where dm_uniqueID=?", {place.uniqueId});
  if (!rows.next()) return false;
  setValuesFromResultSet(place, rows);
  return true;
}

bool ORVHubDiscoveryRecords::replaceMap(base::Database& db, const ORVHubDiscoveryMap& map) {
  if (!db.execute("SAVEPOINT discovery_map")) {
    base::logError(kDiscoveryRowsLog)
        << "tour of map " << map.mapId << " not stored: " << db.lastErrorMessage();
    return false;
  }
  // The delete goes by the map's id, while each place row is written under the place's own mapId.
  // The two must agree, or a later replacement would not find those rows. The first failed
  // statement stops all further writes.
  bool written = db.update("delete from DiscoveryMapObject where dm_mapID=?", {map.mapId}) &&
                 persist(db, map) == ORVHubModelPersistence::kPersistInserted;
  for (const auto& place : map.mapObjects) {
    if (!written) break;
    written = persist(db, place) == ORVHubModelPersistence::kPersistInserted;
  }
  if (!written) {
    base::logError(kDiscoveryRowsLog)
        << "tour of map " << map.mapId << " not stored, the old one kept";
    // Rolling back to a savepoint undoes the rows but leaves the savepoint open, so the release
    // below has to run on both paths.
    db.execute("ROLLBACK TO SAVEPOINT discovery_map");
  }
  db.execute("RELEASE SAVEPOINT discovery_map");
  return written;
}

std::shared_ptr<ORVMapObject> ORVHubDiscoveryRecords::mapObject(
    const ORVHubDiscoveryMapObject& place) {
  const auto uniqueId = static_cast<std::int64_t>(place.uniqueId);
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  // A cached place is returned without an active map and without a write; the steps below run for
  // a place not seen before.
  if (auto cached = cache->getMapObjectByUniqueID(uniqueId)) return cached;
  // The active map's index, not the record's map: the place is shown there.
  const auto map = ORVMapDatabasePool::sharedInstance()->activeMap();
  if (!map) return nullptr;
  std::shared_ptr<ORVMapObject> built =
      ORVQuarrixCreationObjectFactory::mapObjectWithUniqueIdMap(uniqueId, *map);
  if (!built) return nullptr;
  cache->addMapObject(built);
  ORVHubPersistController::sharedInstance()->persistMapObjectInCacheDeleteModelStoreInBackupDB(
      *built, true, true);
  return built;
}

std::shared_ptr<ORVHubPOIImage> ORVHubDiscoveryRecords::image(
    const ORVHubDiscoveryMapObject& place) {
  const auto found = mapObject(place);
  if (!found) return std::make_shared<ORVHubPOIImage>();
  return image(static_cast<const ORVGenericMapObject&>(*found));
}

std::shared_ptr<ORVHubPOIImage> ORVHubDiscoveryRecords::image(const ORVGenericMapObject& place) {
  auto photo = ORVHubPOIImage::initWithMapObject(place);
  ORVHubPersistController::sharedInstance()->refresh(*photo);
  return photo;
}

std::shared_ptr<ORVHubPOIImage> ORVHubDiscoveryRecords::image(const ORVHubDiscoveryMap& map) {
  if (!map.urlPreview) return nullptr;
  auto photo = std::make_shared<ORVHubPOIImage>();
  photo->change([&](ORVHubPOIImageValues& values) {
    // This has to be the name removeTopPhotoFiles uses, or the cached copies would not be found
    // when they are to be removed.
    values.fileName = topPhotoFileName(map.mapId);
    values.previewURL = map.urlPreview;
    values.largeURL = map.urlLarge;
  });
  return photo;
}

void ORVHubDiscoveryRecords::removeTopPhotoFiles(std::int64_t mapId) {
  ORVHubPOIImage photo;
  photo.change([&](ORVHubPOIImageValues& values) { values.fileName = topPhotoFileName(mapId); });
  for (const int kind :
       {ORVHubPOIImage::kPreview, ORVHubPOIImage::kLarge, ORVHubPOIImage::kOriginal}) {
    // The record above carries nothing but the file name, which is enough to ask for the path of
    // each size. A size without a path is skipped.
    if (const auto path = photo.getImageFileName(kind)) base::files::removeAll(*path);
  }
}

std::string ORVHubDiscoveryRecords::description(const ORVHubDiscoveryMapObject& place) {
  std::ostringstream text;
  // Unique id 12 on map 3 with image 7 and no rating id gives "UniqueID: 12 0 3 7 ", with the
  // trailing blank.
  text << "UniqueID: " << static_cast<long>(place.uniqueId) << " "
       << static_cast<long>(place.recommendationId.value_or(0)) << " "
       << static_cast<long>(place.mapId) << " " << static_cast<long>(place.imageId.value_or(0))
       << " ";
  return text.str();
}

bool ORVDiscoveryModeFactory::supportDiscoveryMode(std::uint64_t mapId) {
  switch (mapId) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
    case 65:
    case 3844:
      return true;
    default:
      return false;
  }
}
