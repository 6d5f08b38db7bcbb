#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ORVMap;
class QXIndex;
class QXIndexable;
struct ORVHubScorePair;
struct ORVHubUniqueIdPair;

// The progress overlay the import shows while it writes the places' unique
// ids: a box with a spinner and a text that blocks every window's touches.
// The program installs one over its windows; without one nothing is shown.
// Main thread.
class ORVLegacyImportProgress {
 public:
  virtual ~ORVLegacyImportProgress() = default;
  virtual void show(const std::string& text) = 0;
  // Takes touches again and removes the overlay.
  virtual void hide() = 0;
};

// The one-time import of the user's data of earlier storage schemes into the
// Hub database, and the repairs of data and files derived from it, run by the
// sync thread at its first check (legacyImport), before the first sync:
//  1. pins and bookmarks of the legacy database "LocalDBAttachTavo.sqlite" (in
//     the documents directory) become annotations of their places; a row is
//     marked imported in its column IMPORTROW, and once no row is left the
//     file is renamed to "LocalDBAttachTavo.imported";
//  2. bookmarks become members of the default list "Bookmarks", beside "To
//     Do's", unless the bookmark list exists;
//  3. every member place of a personal list is pinned;
//  4. places with a Hub id and no unique id get their unique ids and scores
//     from the Hub (bound into prepared statements, one transaction per
//     batch of 500 places);
//  5. "hub.idx" is deleted once and rebuilt whenever it is missing;
//  6. place photos move into the folder of large photos once, and every
//     photo row gets the current user.
// Each step keeps itself from repeating its work, so a second run changes
// nothing. No step reports a failure: what failed is tried again at the next
// run.
//
// Threads: any thread but the main thread and the Hub database queue's (the
// Hub calls block, and the overlay is shown through the main run loop while
// the batches run); the legacy database has its own connection.
class ORVLegacyMapObjectImporter {
 public:
  ORVLegacyMapObjectImporter() = delete;

  static constexpr const char* kLegacyFileName = "LocalDBAttachTavo.sqlite";
  static constexpr const char* kImportedFileName = "LocalDBAttachTavo.imported";
  // User defaults: the one deletion of "hub.idx" and the photo repair ran.
  static constexpr const char* kIndexDeletedKey = "VEX11652nd";
  static constexpr const char* kImageDirectoryFixedKey = "kFixImageDir54";
  static constexpr double kBookmarkListDelay = 10000;
  static constexpr const char* kBookmarkListName = "Bookmarks";
  static constexpr const char* kSecondListName = "To Do's";
  static constexpr const char* kProgressText = "Updating database...";

  // The legacy database's path in the documents directory.
  static std::string legacyDatabasePath();
  // The overlay shown while the unique ids are written; null for none.
  static void setProgressOverlay(std::shared_ptr<ORVLegacyImportProgress> overlay);

  // The whole run: for a user the Hub does not count as new, the legacy
  // database (restricted to `map`'s box when given) and the default lists;
  // then the list pins, the unique ids and scores (and a reload of the
  // rating cache), "hub.idx" and the photo repair.
  static void legacyImport(const std::shared_ptr<ORVMap>& map);

  // Imports the rows of the legacy database not imported yet that are
  // pinned or bookmarked. A row's map is `map`, else the installed map that
  // holds its position; a row in no installed map stays for a later run. A
  // stored entry's place is looked up by its catalogue id; a place the map
  // does not have is logged and its row marked imported all the same. A user
  // pin becomes a new place of the user.
  static void importBookmarksAndPinsForMap(const std::shared_ptr<ORVMap>& map);
  // Makes "Bookmarks" (default id 1, index 0) with every bookmarked place as
  // a new member, and "To Do's" (default id 2, index 1), unless a list of
  // default id 1 is stored.
  static void convertBookmarksToList();
  // For every list of the list service, each member place id of the
  // membership cache found in the place cache gets its annotation pinned (on
  // a copy of the place read from the Hub database, which then replaces the
  // cached one). Also called on a background queue after the first sync
  // that follows a login.
  static void convertBookmarkListToPins();
  // The Hub ids of the stored places that have a Hub id and no unique id.
  static std::vector<std::int64_t> getHubIDs();
  // Asks the Hub for the places' unique ids and writes them into the places
  // and their ratings (applyUniqueIds), with the progress overlay up.
  static void getNewUniqueIDFromHub(const std::vector<std::int64_t>& hubIds);
  // Asks the Hub for the places' scores and writes them (applyScores).
  static void getScoreForHubMapObject(const std::vector<std::int64_t>& hubIds);
  // Writes each batch in one transaction of one block of the Hub database
  // queue, in order, through one prepared statement per table; a batch
  // whose statements fail is rolled back (its places are asked again next
  // time). Returns the number of batches committed.
  static std::size_t applyUniqueIds(const std::vector<std::vector<ORVHubUniqueIdPair>>& batches);
  // Writes the scores in one transaction; whether it was committed.
  static bool applyScores(const std::vector<ORVHubScorePair>& scores);
  // Deletes "hub.idx" once ("VEX11652nd"); when the file is missing, fills
  // the open index with the entries of the cached places, ratings and
  // attributes and publishes it into "hub.idx" on the calling thread.
  static void createHubQuarrixStructure();
  // Removes the entry's unique id when `deleted`, else sets the entry;
  // nothing without an entry.
  static void storeEntryIsModelDeletedHubIndexFile(const std::shared_ptr<QXIndexable>& entry,
                                                   bool deleted, QXIndex& index);
  // Once ("kFixImageDir54"): moves the ".jpg" files (any case) of the photo
  // root folder into its folder of large photos (ORVHubPOIImage's folders)
  // and gives every photo row the current user.
  static void correctImageDirectoryStructure();
};
