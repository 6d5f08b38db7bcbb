/*
 * Moves saved places from an older database file into the current user data, then brings the
 * records around them up to date. legacyImport runs the steps in order: pins and bookmarks come in
 * first, bookmarks become a list, and list members become pins. After that, places that have a Hub
 * id but no unique id get their ids and scores, the user-content index is built if absent, and
 * photos move to their own folder. Repeated runs are held back by row marks, a file rename,
 * existing records or flags in the user defaults, depending on the step.
 */
#include "userdata/ORVLegacyMapObjectImporter.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/model/ORVMap.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubScoreController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVPlaceAnnotationRecord.h"
#include "places/ORVPrivateUserMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "searchindex/objects/QXIndex.h"
#include "searchindex/objects/QXIndexable.h"
#include "shell/ORVLocalization.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVListMapObjectSingelton.h"
#include "userdata/ORVMapAttributeSingleton.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserDataServices.h"

namespace {

constexpr const char* kLegacyImportLog = "userdata.legacy";

// The slot is a function-local static, so it is constructed on first use and does not depend on
// the initialisation order of other globals.
base::InstalledService<ORVLegacyImportProgress>& legacyOverlaySlot() {
  static base::InstalledService<ORVLegacyImportProgress> value;
  return value;
}

// A pinned or bookmarked row of the legacy database.
struct LegacyRow {
  std::int64_t id = 0;  // the catalogue id, or the user pin's own id
  std::optional<std::string> name;
  bool pinned = false;
  bool bookmarked = false;
  device::Coordinate position;
};

// Copies all matching rows into memory before returning, so the callers can update the same table
// while they walk the result. userPins selects the id column and whether a name is read; the SQL
// passed in must select those columns. A flag counts as set only when its value is exactly 1.
std::vector<LegacyRow> readLegacyRows(base::Database& legacy, const std::string& sql,
                                      const base::SqlArgs& args, bool userPins) {
  std::vector<LegacyRow> rows;
  auto found = legacy.query(sql, args);
  while (found.next()) {
    LegacyRow row;
    row.id = found.int64Value(userPins ? "mm_object_id" : "orvane_id");
    if (userPins) row.name = found.getText("object_name");
    row.pinned = found.int64Value("pinned") == 1;
    row.bookmarked = found.int64Value("bookmarked") == 1;
    row.position = {found.doubleValue("latitude"), found.doubleValue("longitude")};
    rows.push_back(std::move(row));
  }
  return rows;
}

// The map given to the import wins over a lookup. Without one, the map is found from the row's
// position; when that gives nothing the callers skip the row unmarked, so it is selected again on
// a later run.
std::shared_ptr<ORVMap> mapOfLegacyRow(const std::shared_ptr<ORVMap>& map, const LegacyRow& row) {
  if (map) return map;
  return ORVMapDatabasePool::sharedInstance()->mapForCoordinate(row.position);
}

void annotateLegacyPlace(ORVMapObject& place, const LegacyRow& row) {
  const auto annotation = place.mapObjectAnnotation();
  if (!annotation) return;
  annotation->setPinned(row.pinned);
  annotation->setBookmarked(row.bookmarked);
}

// Looks only at the text after the last dot, ignoring case: "a.b.JPG" passes, while "photo" and
// "photo.jpeg" do not.
bool isLegacyJpgName(const std::string& name) {
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for non-ASCII bytes.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == "jpg";
}

}  // namespace

std::string ORVLegacyMapObjectImporter::legacyDatabasePath() {
  return base::files::join(base::paths().documents, kLegacyFileName);
}

void ORVLegacyMapObjectImporter::setProgressOverlay(
    std::shared_ptr<ORVLegacyImportProgress> progress) {
  legacyOverlaySlot().install(std::move(progress));
}

// An active user marked as new skips the first two steps; having no active user does not count as
// new. The import must precede the list conversion, which collects the places whose annotation is
// bookmarked.
void ORVLegacyMapObjectImporter::legacyImport(const std::shared_ptr<ORVMap>& map) {
  const auto user = ORVHubObjectController::sharedInstance()->activeUser();
  if (!user || !user->isNewUser()) {
    importBookmarksAndPinsForMap(map);
    convertBookmarksToList();
  }
  convertBookmarkListToPins();
  // Read once and used for both requests: getHubIDs selects only places without a unique id, so
  // asking again after the ids are written would no longer return them for the scores.
  const auto hubIds = getHubIDs();
  if (!hubIds.empty()) {
    getNewUniqueIDFromHub(hubIds);
    getScoreForHubMapObject(hubIds);
    ORVUserDataServices::ratingCache()->reloadRecommendationListCascadingReloadToMapObjectSingleton(
        false);
  }
  createHubQuarrixStructure();
  correctImageDirectoryStructure();
}

// --- The legacy database ---------------------------------------------------------------------

void ORVLegacyMapObjectImporter::importBookmarksAndPinsForMap(const std::shared_ptr<ORVMap>& map) {
  const std::string path = legacyDatabasePath();
  if (!base::files::exists(path)) return;
  // The older version's saved places and notes, kept after the import: the
  // owner's only (the journal of the marks written below follows the file).
  base::files::restrictToOwner(path);
  base::Database legacy;
  if (!legacy.open(path, base::OpenMode::ReadWrite)) {
    base::logWarning(kLegacyImportLog) << "the legacy database does not open; it stays for later";
    return;
  }
  // The map's box, bound: latitudes from its bottom-right to its top-left
  // corner, longitudes from its top-left to its bottom-right corner.
  std::string filter;
  // The filter text and these four values belong together and serve both selects below. With
  // corners at 48 N 11 E and 47 N 12 E the box is {47, 48, 11, 12}: BETWEEN needs the smaller
  // value first and includes both ends. Without a map both stay empty and every unmarked row
  // qualifies.
  base::SqlArgs box;
  if (map) {
    const auto topLeft = map->coordinateTL();
    const auto bottomRight = map->coordinateBR();
    filter = " AND latitude BETWEEN ? AND ? AND longitude BETWEEN ? AND ? ";
    box = {bottomRight.latitude, topLeft.latitude, topLeft.longitude, bottomRight.longitude};
  }

  // The column must exist before the select below names it. A null mark means the row is still to
  // be imported, which is what a freshly added column gives every row.
  legacy.addColumnIfMissing("ORVStoredEntry", "IMPORTROW", "INTEGER");
  const auto entries = readLegacyRows(
      legacy,
      "select orvane_id, bookmarked, pinned, latitude, longitude from ORVStoredEntry where "
      "IMPORTROW IS NULL and (pinned = 1 or bookmarked = 1) and orvane_id is not null " +
          filter + " order by latitude, longitude;",
      box, false);
  const auto factory = ORVMapObjectFactory::sharedInstance();
  for (const LegacyRow& row : entries) {
    const auto rowMap = mapOfLegacyRow(map, row);
    if (!rowMap) continue;
    if (const auto place = factory->mapObjectWithOrvaneIdInMap(row.id, rowMap)) {
      annotateLegacyPlace(*place, row);
    } else {
      base::logWarning(kLegacyImportLog)
          << "the saved place " << row.id << " is not in map " << rowMap->mapId()
          << " any more; its legacy row is marked imported without effect";
    }
    // Marked also when the place was not found, so that such a row does not keep the file from
    // being renamed. Only a row without a map stays unmarked.
    legacy.update("update ORVStoredEntry set IMPORTROW = 1 where orvane_id = ? ", {row.id});
  }

  legacy.addColumnIfMissing("ORVUserPin", "IMPORTROW", "INTEGER");
  const auto userPins = readLegacyRows(
      legacy,
      "select mm_object_id, object_name, bookmarked, pinned, latitude, longitude from ORVUserPin "
      "where IMPORTROW IS NULL and (pinned = 1 or bookmarked = 1)" +
          filter,
      box, true);
  for (const LegacyRow& row : userPins) {
    const auto rowMap = mapOfLegacyRow(map, row);
    if (!rowMap) continue;
    // Unlike the stored entries, which are looked up by catalogue id, a user pin becomes a newly
    // created place. The mark that follows keeps a later run from creating it a second time.
    const auto place = ORVPrivateUserMapObject::createOnMap(row.name, row.position.latitude,
                                                            row.position.longitude, *rowMap);
    annotateLegacyPlace(*place, row);
    legacy.update("update ORVUserPin set IMPORTROW = 1 where mm_object_id = ? ", {row.id});
  }

  // Rows that are neither pinned nor bookmarked hold nothing to import and
  // are never selected, so they do not keep the file.
  auto left = legacy.query(
      "select sum(t.notimportedcount) as notimportedcount from ( select count(*) "
      "notimportedcount from ORVStoredEntry where IMPORTROW IS NULL and orvane_id is not null "
      "and (pinned = 1 or bookmarked = 1) UNION ALL select count(*) notimportedcount from "
      "ORVUserPin where IMPORTROW IS NULL and (pinned = 1 or bookmarked = 1) ) t");
  const bool done = left.next() && left.getInt64("notimportedcount") == 0;
  // Lets go of the finished query before the database it reads from is closed.
  left = base::ResultSet();
  legacy.close();
  if (done) {
    const std::string imported = base::files::join(base::paths().documents, kImportedFileName);
    if (!base::files::rename(path, imported)) {
      base::logWarning(kLegacyImportLog) << "the imported legacy database was not renamed";
    }
  }
}

// --- Lists -----------------------------------------------------------------------------------

void ORVLegacyMapObjectImporter::convertBookmarksToList() {
  const auto hub = ORVHubPersistController::sharedInstance();
  auto bookmarks = ORVHubList::initWithBookmarkDefaultList();
  bookmarks->setDelay(kBookmarkListDelay);
  hub->refresh(*bookmarks);
  // The refresh above looks for a stored bookmark list. An id means it exists already, and the
  // return then also keeps the second list from being created again.
  if (bookmarks->id()) return;

  bookmarks->setName(std::string(kBookmarkListName));
  bookmarks->setIndex(0);
  bookmarks->setDefaultID(ORVHubList::kBookmarkListId);
  hub->persist(*bookmarks);
  // Reads the stored list back before members are added to it.
  hub->refresh(*bookmarks);

  // The ids are gathered inside the database queue, and the list is changed and persisted only
  // after that block has ended.
  std::vector<std::int64_t> placeIds;
  hub->inDatabase([&](base::Database& db) {
    auto rows = db.query("select anno_mapobj_id from Annotation where bookmarked=1");
    while (rows.next()) {
      if (const auto id = rows.getInt64("anno_mapobj_id")) placeIds.push_back(*id);
    }
  });
  for (const std::int64_t placeId : placeIds) {
    bookmarks->addMapObjectByIDState(placeId, std::nullopt);
  }
  if (!placeIds.empty()) hub->persist(*bookmarks);

  // Written once it is filled: a list row needs its name and index.
  auto second = ORVHubList::create();
  second->setDelay(kBookmarkListDelay);
  second->setDefaultID(ORVHubList::kSecondDefaultListId);
  second->setName(std::string(kSecondListName));
  second->setIndex(1);
  hub->persist(*second);
  // The membership and place caches and the list service load the new lists
  // again (the membership cache made first, so that it observes the change),
  // so that their members are pinned next and screens show them.
  ORVListMapObjectSingelton::sharedInstance();
  base::NotificationCenter::defaultCenter().post("listMapObjChange");
}

// Pins the members of every list the service returns, not just the bookmark list. A list without
// cached members counts as empty, and members without a known place are passed over.
void ORVLegacyMapObjectImporter::convertBookmarkListToPins() {
  const auto members = ORVListMapObjectSingelton::sharedInstance();
  const auto places = ORVMapObjectSingleton::sharedInstance();
  for (const auto& list : ORVHubListService::sharedInstance()->allLists()) {
    for (const std::int64_t placeId :
         members->getListMapObjectForListId(list->id()).value_or(std::vector<std::int64_t>{})) {
      // This runs on a background queue: a cached place may be read on other
      // threads meanwhile, so its own copy is pinned, and the "pinnedChange"
      // that follows puts the copy in the cache.
      if (!places->hasLocalId(placeId)) continue;
      const auto place = ORVHubObjectController::getMapObjectForLocalMapObjectID(placeId);
      if (!place) continue;
      if (const auto annotation = place->mapObjectAnnotation()) annotation->setPinned(true);
    }
  }
}

// --- Unique ids and scores -------------------------------------------------------------------

std::vector<std::int64_t> ORVLegacyMapObjectImporter::getHubIDs() {
  std::vector<std::int64_t> ids;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select Hub_MapObj_ID from mapobject where Hub_MapObj_ID is not null and uniqueID is null");
    while (rows.next()) {
      if (const auto id = rows.getInt64("Hub_MapObj_ID")) ids.push_back(*id);
    }
  });
  return ids;
}

void ORVLegacyMapObjectImporter::getNewUniqueIDFromHub(const std::vector<std::int64_t>& hubIds) {
  const auto reply = ORVHubRecommendationController::getUniqueIDForHubID(hubIds);
  if (!reply.response.success() || reply.batches.empty()) {
    base::logInfo(kLegacyImportLog)
        << "no unique ids from the Hub: " << reply.response.description();
    return;
  }
  // The overlay is fetched once, so show and hide reach the same object even if another is
  // installed in between. Both are posted to the main run loop, and the captured pointer keeps the
  // object alive until they have run. The overlay covers the writing of the ids, not the request
  // before it.
  const auto progress = legacyOverlaySlot().get();
  if (progress) {
    base::RunLoop::main().post(
        [progress] { progress->show(ORVLocalization::localizedString(kProgressText)); });
  }
  applyUniqueIds(reply.batches);
  if (progress) base::RunLoop::main().post([progress] { progress->hide(); });
}

// Each batch is its own transaction, so a failing one leaves the others in place. The result
// counts committed batches, not pairs: of three batches with the second failing, it is 2. Empty
// batches are skipped and not counted.
std::size_t ORVLegacyMapObjectImporter::applyUniqueIds(
    const std::vector<std::vector<ORVHubUniqueIdPair>>& batches) {
  std::size_t committed = 0;
  const auto hub = ORVHubPersistController::sharedInstance();
  for (const auto& batch : batches) {
    if (batch.empty()) continue;
    bool ok = false;
    hub->inDatabase([&](base::Database& db) {
      if (!db.beginTransaction()) return;
      bool written = true;
      for (const ORVHubUniqueIdPair& pair : batch) {
        // A pair updates the place and also the recommendations that refer to it by its catalogue
        // id; the first failing statement ends the batch.
        written = written &&
                  db.update("update MapObject set uniqueID=? where Hub_MapObj_ID=?",
                            {pair.uniqueId, pair.hubId}) &&
                  db.update(
                      "update Recommendation set r_uniqueid=? where r_orvane_id in (select "
                      "Orvane_ID from MapObject where Hub_MapObj_ID=?)",
                      {pair.uniqueId, pair.hubId});
        if (!written) break;
      }
      ok = written ? db.commit() : false;
      // Reached after a failed statement as well as after a failed commit. If the transaction
      // never began, the lambda has already returned with ok still false.
      if (!ok) db.rollback();
    });
    if (ok) {
      ++committed;
    } else {
      base::logWarning(kLegacyImportLog)
          << "a batch of " << batch.size() << " unique ids was not written; it is asked again";
    }
  }
  return committed;
}

void ORVLegacyMapObjectImporter::getScoreForHubMapObject(const std::vector<std::int64_t>& hubIds) {
  const auto reply = ORVHubScoreController::getScoreForMapObjectHubIds(hubIds);
  if (!reply.response.success() || reply.scores.empty()) return;
  applyScores(reply.scores);
}

// All scores share one transaction: a single failing update discards the whole set, and the result
// is then false.
bool ORVLegacyMapObjectImporter::applyScores(const std::vector<ORVHubScorePair>& scores) {
  bool ok = false;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    if (!db.beginTransaction()) return;
    bool written = true;
    for (const ORVHubScorePair& pair : scores) {
      written = db.update("update MapObject set customscore=? where Hub_MapObj_ID=?",
                          {pair.score, pair.hubId});
      if (!written) break;
    }
    ok = written ? db.commit() : false;
    if (!ok) db.rollback();
  });
  if (!ok) base::logWarning(kLegacyImportLog) << "the places' scores were not written";
  return ok;
}

// --- The user-content index ------------------------------------------------------------------

void ORVLegacyMapObjectImporter::createHubQuarrixStructure() {
  const auto hub = ORVHubPersistController::sharedInstance();
  auto& defaults = base::UserDefaults::standard();
  // The old file is removed once, and this must come before the existence check, which would
  // otherwise end the method. The flag is stored right after the removal, so later runs keep the
  // rebuilt index.
  if (!defaults.has(kIndexDeletedKey)) {
    base::files::removeAll(hub->hubIdxFileName());
    defaults.setBool(kIndexDeletedKey, true);
  }
  if (hub->existHubIndexFile()) return;
  const auto index = hub->hubIndexFile();
  if (!index) return;
  try {
    for (const auto& place : ORVMapObjectSingleton::sharedInstance()->allMapObjects()) {
      if (!place) continue;
      storeEntryIsModelDeletedHubIndexFile(
          hub->getIndexable(*place), place->currentState() == ORVHubRecord::kStateDeleted, *index);
    }
    for (const auto& [entry, deleted] : ORVUserDataServices::ratingCache()->ratingIndexEntries()) {
      storeEntryIsModelDeletedHubIndexFile(entry, deleted, *index);
    }
    for (const auto& attributes :
         ORVMapAttributeSingleton::sharedInstance()->getAllMapAttributes()) {
      if (!attributes) continue;
      storeEntryIsModelDeletedHubIndexFile(
          attributes->getIndexable(), attributes->currentState() == ORVHubRecord::kStateDeleted,
          *index);
    }
    // Published once, after all entries are in. An exception from any source skips this call and
    // is logged instead of ending the import.
    index->publishChangesNoBackup();
  } catch (const std::exception& e) {
    base::logError(kLegacyImportLog) << "the user-content index was not rebuilt: " << e.what();
  }
}

// A live record sets its entry and a deleted one removes it by unique id. A null entry, such as
// that of attributes without a note, changes nothing.
void ORVLegacyMapObjectImporter::storeEntryIsModelDeletedHubIndexFile(
    const std::shared_ptr<QXIndexable>& entry, bool deleted, QXIndex& index) {
  if (!entry) return;
  if (!deleted) {
    index.setEntry(entry);
  } else if (const auto uid = entry->getUID()) {
    index.removeEntryByUID(*uid);
  }
}

// --- Photos ----------------------------------------------------------------------------------

void ORVLegacyMapObjectImporter::correctImageDirectoryStructure() {
  auto& defaults = base::UserDefaults::standard();
  if (defaults.boolForKey(kImageDirectoryFixedKey)) return;
  const std::string root = ORVHubPOIImage::getRootImagePath();
  const std::string large = ORVHubPOIImage::getLargeImagePath();
  if (base::files::isDirectory(root)) {
    // The names are listed before the target folder is created and before any file moves, so the
    // loop works on a fixed set.
    const auto names = base::files::listDirectory(root);
    if (!base::files::isDirectory(large)) {
      base::files::createDirectories(large, base::files::kOwnerOnlyDirectoryMode);
    }
    for (const std::string& name : names) {
      if (!isLegacyJpgName(name)) continue;
      const std::string from = base::files::join(root, name);
      // A directory whose name ends in .jpg is left where it is.
      if (base::files::isDirectory(from)) continue;
      base::files::rename(from, base::files::join(large, name));
    }
  }
  // Without a WHERE clause on the outer statement, every photo row gets the id of the user marked
  // as self; if there is no such user, the subquery yields null.
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update poi_image set poiUserId=(select user_id from user where self=1 limit 1)", {});
  // Set last, so an interrupted run starts over; photos already moved are no longer listed in the
  // root folder.
  defaults.setBool(kImageDirectoryFixedKey, true);
}
