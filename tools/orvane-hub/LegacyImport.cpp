/*
 * Runs the import of the legacy places database into the Hub store and reports what it changed.
 * The run sets up the index factory, the Hub store, the installed maps, the content caches and the
 * active user, then takes a text snapshot of the imported tables. After the import it lets
 * background work finish, describes the legacy file again, lists the saved places and lists, and
 * compares a second snapshot with the first.
 */
#include "orvane-hub/LegacyImport.h"

#include <cstdio>
#include <optional>
#include <string>

#include "app/ORVProgramServices.h"
#include "common/InstalledMaps.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Paths.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "userdata/ORVLegacyMapObjectImporter.h"
#include "userdata/ORVUserContentCaches.h"

namespace orvhubtool {
namespace {

// "LocalDBAttachTavo.sqlite, N rows to import" (the pinned or bookmarked rows
// not marked imported, stored entries with a catalogue id),
// "LocalDBAttachTavo.imported" or "none".
std::string legacyFileState() {
  const std::string path = ORVLegacyMapObjectImporter::legacyDatabasePath();
  if (!base::files::exists(path)) {
    // The imported name is looked for only when the legacy file is gone; if both files exist, the
    // legacy one is described.
    const std::string imported =
        base::files::join(base::paths().documents, ORVLegacyMapObjectImporter::kImportedFileName);
    return base::files::exists(imported) ? ORVLegacyMapObjectImporter::kImportedFileName : "none";
  }
  base::Database legacy;
  // Opening it read-only keeps this look from altering the file that the import is about to read.
  if (!legacy.open(path, base::OpenMode::ReadOnly)) {
    return std::string(ORVLegacyMapObjectImporter::kLegacyFileName) + ", unreadable";
  }
  // Counts the rows still to import in one table. With an IMPORTROW column the clause for
  // ORVUserPin reads "where (pinned = 1 or bookmarked = 1) and IMPORTROW IS NULL"; without that
  // column the condition stands alone and each matching row counts. A query that gives no value
  // counts as 0.
  const auto count = [&](const char* table, const char* condition) {
    const std::string where = std::string(" where ") + condition;
    const bool marked = legacy.columnExists(table, "IMPORTROW");
    return legacy
        .queryInt64(std::string("select count(*) from ") + table +
                    (marked ? where + (*condition ? " and " : "") + "IMPORTROW IS NULL"
                            : (*condition ? where : std::string())))
        .value_or(0);
  };
  // The "or" parts need their parentheses: "and" binds tighter in SQL, so without them the added
  // IMPORTROW test would apply to the bookmarked half alone.
  const long long left =
      count("ORVStoredEntry", "orvane_id is not null and (pinned = 1 or bookmarked = 1)") +
      count("ORVUserPin", "(pinned = 1 or bookmarked = 1)");
  return std::string(ORVLegacyMapObjectImporter::kLegacyFileName) + ", " + std::to_string(left) +
         (left == 1 ? " row" : " rows") + " to import";
}

// Every row of the tables the import writes, as one text.
std::string importedTablesText() {
  std::string text;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    for (const char* table : {"MapObject", "Annotation", "lists", "list_mapobj", "mapObjAttribute",
                              "Recommendation", "poi_image", "User"}) {
      // The fixed row order makes unchanged tables give the same text each time, which the
      // comparison of two snapshots relies on.
      auto rows = db.query(std::string("select * from ") + table + " order by rowid");
      text += table;
      text += ":\n";
      while (rows.next()) {
        for (int column = 0; column < rows.columnCount(); ++column) {
          // A null cell is written as NULL, so a change between null and an empty text shows up in
          // the comparison.
          text += rows.getText(column).value_or("NULL") + "|";
        }
        text += "\n";
      }
    }
  });
  return text;
}

std::string legacyCell(const base::ResultSet& row, const char* name) {
  return row.getText(name).value_or("-");
}

void printSavedPlacesAndLists() {
  ORVHubPersistController::sharedInstance()->inDatabase([](base::Database& db) {
    // The inner join leaves out an annotation whose place has no MapObject row. The lines are
    // gathered in a string first because the count is printed ahead of them.
    auto places = db.query(
        "select m.Local_MapObj_ID, m.OBJECT_NAME, m.Orvane_ID, m.MapOBJ_TYPE, a.pinned, "
        "a.bookmarked, a.persistState from Annotation a join MapObject m on "
        "a.anno_mapobj_id=m.Local_MapObj_ID order by m.Local_MapObj_ID");
    std::string lines;
    int count = 0;
    while (places.next()) {
      ++count;
      lines += "  place " + legacyCell(places, "Local_MapObj_ID") + " (" +
               legacyCell(places, "OBJECT_NAME") + ", kind " + legacyCell(places, "MapOBJ_TYPE") +
               ", catalogue id " + legacyCell(places, "Orvane_ID") + "): pinned " +
               legacyCell(places, "pinned") + ", bookmarked " + legacyCell(places, "bookmarked") +
               ", state " + legacyCell(places, "persistState") + "\n";
    }
    std::printf("saved places: %d\n%s", count, lines.c_str());
    // The places are counted in a subquery, so a list without any still appears, with 0. Entries
    // whose persistState is 2 are not counted.
    auto lists = db.query(
        "select l.list_id, l.list_name, l.list_defaultID, l.list_index, l.persistState, (select "
        "count(*) "
        "from list_mapobj lm where lm.list_id=l.list_id and lm.persistState!=2) as places from "
        "lists l order by l.list_id");
    lines.clear();
    count = 0;
    while (lists.next()) {
      ++count;
      lines += "  list " + legacyCell(lists, "list_id") + " (" + legacyCell(lists, "list_name") +
               "): default " + legacyCell(lists, "list_defaultID") + ", index " +
               legacyCell(lists, "list_index") + ", state " + legacyCell(lists, "persistState") +
               ", " + legacyCell(lists, "places") + " places\n";
    }
    std::printf("lists: %d\n%s", count, lines.c_str());
  });
}

}  // namespace

bool isLegacyImportCommand(const std::vector<std::string>& words) {
  return words.size() == 1 && words[0] == "legacy-import";
}

int runLegacyImportCommand() {
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
  if (!orvtools::openInstalledMaps("orvane-hub")) return 1;
  // The sync thread runs the import once the caches are loaded.
  ORVUserContentCaches::loadAtStart();
  // The program has its active user (made or read, and written) at start.
  ORVHubObjectController::sharedInstance()->activeUser();
  std::printf("legacy file before: %s\n", legacyFileState().c_str());
  // The first snapshot is taken after the active user was written. User is one of the compared
  // tables, so a row added later would be reported as a change made by the import.
  const std::string before = importedTablesText();
  ORVLegacyMapObjectImporter::legacyImport(nullptr);
  // Background work (index publishes, the caches' updates) ends first.
  base::drainGlobalQueues();
  // The main loop is pumped after the queues are drained, so that work they posted to it also runs
  // before the state is read again.
  base::RunLoop::main().pump();
  std::printf("legacy file after: %s\n", legacyFileState().c_str());
  printSavedPlacesAndLists();
  // Whole rows are compared, so a single changed flag gives "yes" just as a new row does.
  std::printf("Hub database changed: %s\n", importedTablesText() == before ? "no" : "yes");
  return 0;
}

}  // namespace orvhubtool
