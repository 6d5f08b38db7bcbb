// A first sync's change set applied to an empty Porto scratch store, against
// the least its rows cost to write.
//   BM_ApplyFirstSync  a Hub reply of 1,000 or 10,000 records, as a first
//                      sync brings them: 30 % places (a fifth of them the
//                      user's private places), 25 % bookmarks, 20 % notes and
//                      colours, 1 % lists, the rest memberships of those lists.
//                      Time: the apply (ORVHubChangeSet::getSynResult), wall
//                      time with the disk's syncs.
//   plain_ms           the same rows (read back after the apply) inserted
//                      into an empty Hub database of their own, one prepared
//                      insert per row in one transaction: the floor.
//   ratio              apply time / plain_ms; the goal is at most 3.
//   cpu_ms, plain_cpu_ms, cpu_ratio
//                      the same in processor time of the applying (inserting)
//                      thread, which the disk's syncs do not blur.
// rows is the number of rows the apply wrote; peak_rss_mb the process's peak
// resident size. The store lies in a scratch directory below /tmp; each run
// starts from an empty store.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <time.h>

#include "hub/ORVHubDatabaseSchema.h"
#include "hub/ORVHubPersistController.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "platform/base/Database.h"
#include "support/HubScratchStore.h"

namespace {

using Clock = std::chrono::steady_clock;

// Processor time of the calling thread, in seconds.
double threadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
constexpr std::int64_t kFirstHubId = 5000000;
constexpr std::int64_t kFirstListHubId = 800;
// The tables a first sync fills, in the order their rows are copied.
constexpr const char* kTables[] = {"MapObject", "lists", "list_mapobj", "Annotation",
                                   "mapObjAttribute"};

double peakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// An empty store with the bookmark list the Hub already knows.
void emptyStore(base::Database& db) {
  for (const char* table : kTables) db.update(std::string("delete from ") + table);
  db.update(
      "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
      "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0)");
}

// A first sync's reply of `records` records (see the file comment).
nlohmann::json firstSync(int records) {
  const int places = records * 30 / 100;
  const int bookmarks = records * 25 / 100;
  const int notes = records * 20 / 100;
  const int lists = std::max(1, records / 100);
  const int memberships = records - places - bookmarks - notes - lists;
  nlohmann::json mapobjs = nlohmann::json::array();
  for (int i = 0; i < places; ++i) {
    const double latitude = 41.10 + (i % 100) * 0.001;
    const double longitude = -8.66 + (i / 100 % 100) * 0.001;
    if (i % 5 == 4) {
      mapobjs.push_back({{"id", kFirstHubId + i},
                         {"objType", 3},
                         {"name", "My spot " + std::to_string(i)},
                         {"latitude", latitude},
                         {"longitude", longitude},
                         {"categoryId", 1400},
                         {"privateAuthorId", 500},
                         {"publish", false},
                         {"date", -86400.0 * (i % 300)}});
    } else {
      mapobjs.push_back({{"id", kFirstHubId + i},
                         {"objType", 0},
                         {"orvaneId", 900100000 + i},
                         {"uniqueId", 9001000000LL + i},
                         {"name", "Place " + std::to_string(i)},
                         {"name_EN", "Place " + std::to_string(i)},
                         {"latitude", latitude},
                         {"longitude", longitude},
                         {"categoryId", 1000 + i % 40},
                         {"score", 3.5},
                         {"wiki_avail_en", i % 2},
                         {"locationDescription", "Ribeira, Porto"}});
    }
  }
  nlohmann::json listEntries = nlohmann::json::array();
  for (int i = 0; i < lists; ++i) {
    listEntries.push_back({{"listID", kFirstListHubId + i},
                           {"name", "List " + std::to_string(i)},
                           {"defaultID", nullptr},
                           {"index", i + 1}});
  }
  // Entries name the places of the reply, each kind from another start so
  // that a place has a few of them.
  const auto placeHubId = [places](int i) { return kFirstHubId + i % places; };
  nlohmann::json bookmarkEntries = nlohmann::json::array();
  for (int i = 0; i < bookmarks; ++i) {
    bookmarkEntries.push_back({{"mapobjId", placeHubId(i)},
                               {"meta", i % 3 == 0 ? "{\"pinned\": true, \"bookmarked\": false}"
                                                   : "{\"pinned\": true, \"bookmarked\": true}"},
                               {"deleted", false}});
  }
  nlohmann::json noteEntries = nlohmann::json::array();
  for (int i = 0; i < notes; ++i) {
    noteEntries.push_back({{"mapobjId", placeHubId(places / 3 + i)},
                           {"note", "Open until 23h, ask for the terrace " + std::to_string(i)},
                           {"color", 4278190335}});
  }
  nlohmann::json membershipEntries = nlohmann::json::array();
  for (int i = 0; i < memberships; ++i) {
    membershipEntries.push_back({{"listID", kFirstListHubId + i % lists},
                                 {"listmapobjId", placeHubId(2 * places / 3 + i)}});
  }
  return {{"timestamp", 1700000000},      {"mapobjs", mapobjs},
          {"lists", listEntries},         {"listsMapObjIds", membershipEntries},
          {"bookmarks", bookmarkEntries}, {"mapobjattributes", noteEntries}};
}

struct TableRows {
  std::string insert;
  std::vector<base::SqlArgs> rows;
};

// Every row of the tables a first sync fills, as inserts of their values.
std::vector<TableRows> rowsOfStore(base::Database& db) {
  std::vector<TableRows> out;
  for (const char* table : kTables) {
    std::vector<std::string> columns;
    auto info = db.query(std::string("pragma table_info(") + table + ")");
    while (info.next()) columns.push_back(info.textValue("name"));
    std::string select = "select ";
    std::string insert = std::string("insert into ") + table + " (";
    std::string marks;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::string column = base::Database::quoteIdentifier(columns[c]);
      select += (c ? ", typeof(" : "typeof(") + column + "), " + column;
      insert += (c ? ", " : "") + column;
      marks += c ? ", ?" : "?";
    }
    TableRows rows{insert + ") values (" + marks + ")", {}};
    auto found = db.query(select + " from " + table);
    while (found.next()) {
      base::SqlArgs values;
      for (std::size_t c = 0; c < columns.size(); ++c) {
        const int type = static_cast<int>(2 * c);
        const int value = type + 1;
        const std::string kind = found.getText(type).value_or("null");
        if (kind == "integer") {
          values.emplace_back(*found.getInt64(value));
        } else if (kind == "real") {
          values.emplace_back(*found.getDouble(value));
        } else if (kind == "text") {
          values.emplace_back(*found.getText(value));
        } else if (kind == "blob") {
          values.push_back(base::SqlValue::blob(*found.getBlob(value)));
        } else {
          values.emplace_back();
        }
      }
      rows.rows.push_back(std::move(values));
    }
    out.push_back(std::move(rows));
  }
  return out;
}

struct Cost {
  double seconds = -1;
  double cpuSeconds = 0;
};

// An empty Hub database at `path`, or null.
std::unique_ptr<base::Database> emptyDatabase(const std::string& path) {
  for (const char* suffix : {"", "-journal"}) std::filesystem::remove(path + suffix);
  auto db = std::make_unique<base::Database>();
  if (!db->open(path)) return nullptr;
  ORVHubDatabaseSchema::runStartupBatch(*db);
  return db;
}

// What inserting the rows into `db` in one transaction costs; negative
// seconds when a statement failed.
[[gnu::noinline]] Cost insertPlainly(base::Database& db, const std::vector<TableRows>& tables) {
  const auto start = Clock::now();
  const double cpuStart = threadSeconds();
  bool ok = db.beginTransaction();
  for (const TableRows& table : tables) {
    for (const base::SqlArgs& row : table.rows) ok = db.update(table.insert, row) && ok;
  }
  ok = db.commit() && ok;
  if (!ok) return {};
  return {std::chrono::duration<double>(Clock::now() - start).count(), threadSeconds() - cpuStart};
}

void BM_ApplyFirstSync(benchmark::State& state) {
  const base::Status started = hubscratch::start(emptyStore);
  if (!started) {
    state.SkipWithError(("the shell does not start: " + started.error()).c_str());
    return;
  }
  const auto store = ORVHubPersistController::sharedInstance();
  const nlohmann::json reply = firstSync(static_cast<int>(state.range(0)));
  const std::string plainPath =
      (std::filesystem::path(store->dbFileName()).parent_path() / "plain.sqlite").string();
  Cost applied;
  Cost plain;
  std::size_t rows = 0;
  for (auto _ : state) {
    store->inDatabase(emptyStore);
    const auto start = Clock::now();
    const double cpuStart = threadSeconds();
    const bool stored =
        ORVHubChangeSet::getSynResult(reply, 500, false) == ORVHubChangeSet::Applied::Stored;
    applied = {std::chrono::duration<double>(Clock::now() - start).count(),
               threadSeconds() - cpuStart};
    state.SetIterationTime(applied.seconds);
    if (!stored) {
      state.SkipWithError("the apply did not commit");
      return;
    }
    std::vector<TableRows> tables;
    store->inDatabase([&](base::Database& db) { tables = rowsOfStore(db); });
    rows = 0;
    for (const TableRows& table : tables) rows += table.rows.size();
    const auto db = emptyDatabase(plainPath);
    if (db) plain = insertPlainly(*db, tables);
    if (plain.seconds <= 0) {
      state.SkipWithError("the plain insert failed");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["rows"] = static_cast<double>(rows);
  state.counters["plain_ms"] = plain.seconds * 1000.0;
  state.counters["ratio"] = applied.seconds / plain.seconds;
  state.counters["cpu_ms"] = applied.cpuSeconds * 1000.0;
  state.counters["plain_cpu_ms"] = plain.cpuSeconds * 1000.0;
  state.counters["cpu_ratio"] = applied.cpuSeconds / plain.cpuSeconds;
  state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_ApplyFirstSync)
    ->ArgName("records")
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
