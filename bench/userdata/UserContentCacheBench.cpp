// The caches of user content over a Hub database of 5,000 places in a
// scratch storage directory: 4,000 add-on places (hotels) and 1,000 places of
// users, each with its details as gzip-compressed JSON ("meta", about 300
// bytes before compression), 1,000 of them pinned and 500 with a note.
//   BM_ReloadPlaceCache    the place cache's full reload: the joined query,
//                          every row into its place (meta inflated and
//                          parsed), the three tables, and the attribute pass
//                          with the attribute cache loaded.
//   BM_ReadPlaceRows       the reader alone: the joined query and every row
//                          into its place, inside the Hub queue.
//   BM_ReloadAttributes    the attribute cache's reload (500 rows).
// Wall time in milliseconds per reload; TMPDIR chooses the scratch directory.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "platform/base/Database.h"
#include "platform/base/Status.h"
#include "platform/base/Zlib.h"
#include "support/HubScratchStore.h"
#include "userdata/ORVMapAttributeSingleton.h"
#include "userdata/ORVMapObjectSingleton.h"
#include "userdata/ORVUserContentCaches.h"

namespace {

constexpr int kPlaces = 5000;

std::string metaOf(int i) {
  const nlohmann::json meta = {{"PRICE_MIN", 40 + i % 50},
                               {"PRICE_MAX", 90 + i % 120},
                               {"RATING", 3.5 + (i % 3) * 0.5},
                               {"CURRENCY", "EUR"},
                               {"URL", "https://booking.example/hotel/" + std::to_string(i)},
                               {"REVIEWS_SCORE", 7.5 + (i % 20) * 0.1},
                               {"REVIEWS_NUMBER", 100 + i},
                               {"OVERLAP_ID", 900100000 + i},
                               {"PHONE", "+351 22 " + std::to_string(1000000 + i)},
                               {"WEBSITE", "https://hotel" + std::to_string(i) + ".example.pt/"},
                               {"OPENING_HOURS", "24/7"},
                               {"ADDRSTREET", "Rua das Flores " + std::to_string(i % 200)}};
  return base::zlib::gzipCompress(meta.dump()).value_or("");
}

// 5,000 places, 1,000 of them pinned and 500 with a note.
void fillStore(base::Database& db) {
  db.beginTransaction();
  for (int i = 0; i < kPlaces; ++i) {
    const int localId = i + 1;
    const std::string name = "Hotel " + std::to_string(i);
    db.update(
        "insert into MapObject (Local_MapObj_ID, Orvane_ID, uniqueID, Hub_MapObj_ID, "
        "MapOBJ_TYPE, OBJECT_NAME, OBJECT_NAME_EN, OBJECT_NAME_DE, OBJ_TYPE, LATITUDE, "
        "LONGITUDE, locationDescription, locationDescriptionGlobal, wiki_score, customscore, "
        "privateAuthor, persistState, lastUpdated, meta) values (?, ?, ?, ?, ?, ?, ?, ?, 2101, "
        "?, ?, 'Baixa', 'Porto', 1.5, 7.9, ?, 0, 0, ?)",
        {localId, 900100000 + i, 9001000000LL + i, 1000000 + i, i < 4000 ? 1 : 2, name,
         name + " (en)", name + " (de)", 41.10 + (i % 70) * 0.001, -8.66 + (i / 70) * 0.001,
         i < 4000 ? base::SqlValue() : base::SqlValue(501), base::SqlValue::blob(metaOf(i))});
    if (i % 5 == 0) {
      db.update(
          "insert into Annotation (anno_mapobj_id, pinned, bookmarked, persistState, "
          "lastUpdated) values (?, 1, 0, 0, 0)",
          {localId});
    }
    if (i % 10 == 0) {
      db.update(
          "insert into mapObjAttribute (attr_map_obj_id, attr_note, attr_color, persistState, "
          "lastUpdated) values (?, 'note', 4286513407, 0, 0)",
          {localId});
    }
  }
  db.commit();
}

// A Porto scratch shell with the Hub store, the caches installed and 5,000
// places written; false when the shell does not start.
bool prepare(std::string& error) {
  static const base::Status started = [] {
    base::Status status = hubscratch::start(fillStore);
    if (status) ORVUserContentCaches::loadAtStart();
    return status;
  }();
  error = started.ok() ? std::string() : started.error();
  return started.ok();
}

void BM_ReloadPlaceCache(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  const auto cache = ORVMapObjectSingleton::sharedInstance();
  for (auto _ : state) cache->reloadMapObjectList();
  state.counters["places"] = static_cast<double>(cache->counts().byLocalId);
  state.counters["pinned"] = static_cast<double>(cache->allPinnedMapObjects().size());
}
BENCHMARK(BM_ReloadPlaceCache)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReadPlaceRows(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  std::size_t places = 0;
  for (auto _ : state) {
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      auto rows = db.query(
          "select m.*, an.anno_id, an.anno_mapobj_id, an.persistState as anno_persistState, "
          "an.pinned, an.bookmarked, an.note, an.pin_color, an.on_hub, an.lastUpdated as "
          "anno_lastUpdated from MapObject m LEFT OUTER JOIN Annotation an ON (an.anno_mapobj_id "
          "= m.Local_MapObj_ID) where m.persistState!=?",
          {2});
      places = ORVHubObjectController::getMapObjectsFromCacheByResultSet(rows)->size();
    });
  }
  state.counters["places"] = static_cast<double>(places);
}
BENCHMARK(BM_ReadPlaceRows)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ReloadAttributes(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  const auto attributes = ORVMapAttributeSingleton::sharedInstance();
  for (auto _ : state) attributes->reloadAttributeListCascadingReloadToMapObjectSingleton(false);
  state.counters["records"] = static_cast<double>(attributes->getAllMapAttributes().size());
}
BENCHMARK(BM_ReloadAttributes)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
