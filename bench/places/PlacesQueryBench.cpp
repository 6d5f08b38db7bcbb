// The place queries on Porto (imported from the OpenStreetMap extract beside
// the project), registered twice from the same package: as a map searched
// through its database (map 9001, version 39, its database indexed as an
// installation does) and as a map searched through its place index (map
// 9002, version 44), with the category index of the application package.
// Each iteration runs one query, in turn over a few inputs a visitor would
// give:
//   BM_NameQuery          SQL names: "bolsa", "sao bento", "ribeira", "cafe", "rua"
//   BM_NameQuery100       SQL names of which the index engine answers 100 places
//                         each: "rua", "cafe", "santa", "porto", "restaurante"
//   BM_IndexNameQuery100  the index engine end to end (place, category and
//                         user-content indexes, places from records with their
//                         districts from the boundary index, highlighted titles)
//                         on the same names
//   BM_BoundaryLookup     one boundary lookup of the places those searches
//                         answer; "share" is the percentage of an index name
//                         search that its lookups take (one per place answered,
//                         against the time of BM_IndexNameQuery100 just before)
//   BM_NearbyQuery        places around the Aliados, the Ribeira, the Bolsa and
//                         Trindade (the adaptive box as the search bar meets it)
//   BM_TypeQuery          restaurants (a leaf type), food and drink (a level-1
//                         category), sights, hotels
// items_per_second is queries per second; the counter "places" the mean
// number of places a query answered. The Hub's user data is not installed
// (no ratings or notes are read). Skipped, with the reason, without the
// extract.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "catalogue/install/ORVDownloadMapService.h"
#include "catalogue/lists/ORVMapDatabasePool.h"
#include "catalogue/lists/ORVMapsList.h"
#include "catalogue/model/ORVMap.h"
#include "places/ORVBoundarySingleton.h"
#include "places/ORVMapObject.h"
#include "places/ORVMapObjectFactory.h"
#include "places/ORVMapObjectIndexable.h"
#include "places/ORVQuarrixMapObjectFactory.h"
#include "places/ORVQxHit.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/UserDefaults.h"
#include "shell/ORVDocumentStorage.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/IndexScratchShell.h"
#include "support/PortoCity.h"

namespace {

// Porto installed in a scratch storage directory as a map searched through SQL.
struct Porto {
  Porto() {
    base::setMinimumLogLevel(base::LogLevel::Error);
    error = portocity::portoUnavailable();
    if (!error.empty()) return;
    error = configureIndexScratchShell(scratch.path());
    if (!error.empty()) return;

    citygen::OsmImportReport report;
    const citygen::Status status = portocity::importPorto(ORVMap::mapsDirectoryPath(), report);
    if (!status.ok()) {
      error = status.error();
      return;
    }
    base::Database db;
    if (!db.open(report.mapDatabasePath)) {
      error = "the map database does not open";
      return;
    }
    for (const char* statement : ORVDownloadMapService::kIndexStatements) db.execute(statement);
    db.close();

    const std::string listPath =
        base::files::join(ORVDocumentStorage::storagePath(), ORVMapsList::kFileName);
    ORVMap record;
    record.setMapId(9001);
    record.setFileName(std::string("porto.orvdb"));
    record.setVersion(39);
    record.setName(std::string("Porto"));
    record.setName_localized(std::string("Porto"));
    record.setCountry(std::string("PT"));
    ORVMap indexRecord;
    indexRecord.setMapId(9002);
    indexRecord.setFileName(std::string("porto.orvdb"));
    indexRecord.setVersion(44);
    indexRecord.setName(std::string("Porto"));
    indexRecord.setName_localized(std::string("Porto"));
    indexRecord.setCountry(std::string("PT"));
    if (!ORVMapsList::initDB(listPath) || !ORVMapsList::saveToLocaleMaps(record) ||
        !ORVMapsList::saveToLocaleMaps(indexRecord)) {
      error = "Porto is not registered";
      return;
    }
    auto pool = ORVMapDatabasePool::sharedInstance();
    pool->setMapsFileDBPath(listPath);
    for (const auto& installed : pool->maps().value_or(ORVMapSet{})) {
      if (installed->mapId() == 9001) map = installed;
      if (installed->mapId() == 9002) indexMap = installed;
    }
    if (!map || !indexMap) {
      error = "Porto is not among the installed maps";
      return;
    }
    pool->setActiveMap(map);
  }

  portocity::Scratch scratch;
  std::string error;
  std::shared_ptr<ORVMap> map;
  std::shared_ptr<ORVMap> indexMap;
  // The boundary ids of the places the index name searches answered, and
  // the seconds one index name search took (BM_IndexNameQuery100).
  std::vector<std::int32_t> boundaryIds;
  double secondsPerIndexQuery = 0;
  double placesPerIndexQuery = 0;
};

Porto& porto() {
  static Porto instance;
  return instance;
}

// Runs `query` over the inputs in turn; counts queries and answered places.
template <typename Input, typename Query>
void runQueries(benchmark::State& state, const std::vector<Input>& inputs, Query query) {
  Porto& city = porto();
  if (!city.error.empty()) {
    state.SkipWithError(city.error.c_str());
    return;
  }
  const auto engine = ORVMapObjectFactory::sharedInstance();
  std::size_t next = 0;
  std::int64_t places = 0;
  for (auto _ : state) {
    const auto result = query(*engine, city.map, inputs[next]);
    places += result ? static_cast<std::int64_t>(result->mapObjects().size()) : 0;
    benchmark::DoNotOptimize(result);
    next = (next + 1) % inputs.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["places"] =
      benchmark::Counter(static_cast<double>(places), benchmark::Counter::kAvgIterations);
}

void BM_NameQuery(benchmark::State& state) {
  const std::vector<std::string> texts = {"bolsa", "sao bento", "ribeira", "cafe", "rua"};
  runQueries(state, texts, [](ORVMapObjectFactory& engine, const auto& map, const auto& text) {
    return engine.mapObjectsWithNameInMapLocationSortCriteria(engine.normalizeSearchText(text), map,
                                                              std::nullopt, 1);
  });
}
BENCHMARK(BM_NameQuery)->Unit(benchmark::kMillisecond);

const std::vector<std::string> kHundredHits = {"rua", "cafe", "santa", "porto", "restaurante"};

void BM_NameQuery100(benchmark::State& state) {
  runQueries(state, kHundredHits,
             [](ORVMapObjectFactory& engine, const auto& map, const auto& text) {
               return engine.mapObjectsWithNameInMapLocationSortCriteria(
                   engine.normalizeSearchText(text), map, std::nullopt, 1);
             });
}
BENCHMARK(BM_NameQuery100)->Unit(benchmark::kMillisecond);

void BM_IndexNameQuery100(benchmark::State& state) {
  Porto& city = porto();
  if (!city.error.empty()) {
    state.SkipWithError(city.error.c_str());
    return;
  }
  std::size_t next = 0;
  std::int64_t places = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // A new engine for every request, as the engine factory makes them.
    ORVQuarrixMapObjectFactory engine;
    const auto result = engine.mapObjectsWithNameInMapLocationSortCriteria(
        engine.normalizeSearchText(kHundredHits[next]), city.indexMap, std::nullopt, 1);
    places += static_cast<std::int64_t>(result->mapObjects().size());
    if (city.boundaryIds.size() < 2000) {
      for (const auto& place : result->mapObjects()) {
        const auto* record =
            place->orvHit()
                ? dynamic_cast<const ORVMapObjectIndexable*>(place->orvHit()->userData().get())
                : nullptr;
        if (record) city.boundaryIds.push_back(static_cast<std::int32_t>(record->boundaryID()));
      }
    }
    benchmark::DoNotOptimize(result);
    next = (next + 1) % kHundredHits.size();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["places"] =
      benchmark::Counter(static_cast<double>(places), benchmark::Counter::kAvgIterations);
  city.placesPerIndexQuery =
      static_cast<double>(places) /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  city.secondsPerIndexQuery =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_IndexNameQuery100)->Unit(benchmark::kMillisecond);

void BM_BoundaryLookup(benchmark::State& state) {
  Porto& city = porto();
  if (!city.error.empty() || city.boundaryIds.empty()) {
    state.SkipWithError(city.error.empty() ? "run BM_IndexNameQuery100 first" : city.error.c_str());
    return;
  }
  const auto boundaries = ORVBoundarySingleton::sharedInstance();
  std::size_t next = 0;
  const auto started = std::chrono::steady_clock::now();
  for (auto _ : state) {
    benchmark::DoNotOptimize(boundaries->getBoundaryMap(city.boundaryIds[next], *city.indexMap));
    next = (next + 1) % city.boundaryIds.size();
  }
  const double perLookup =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetItemsProcessed(state.iterations());
  if (city.secondsPerIndexQuery > 0) {
    state.counters["share"] =
        100 * perLookup * city.placesPerIndexQuery / city.secondsPerIndexQuery;
  }
}
BENCHMARK(BM_BoundaryLookup)->Unit(benchmark::kMicrosecond);

void BM_NearbyQuery(benchmark::State& state) {
  const std::vector<device::Coordinate> places = {
      {41.1475, -8.6110}, {41.1409, -8.6130}, {41.1413, -8.6158}, {41.1508, -8.6094}};
  runQueries(state, places, [](ORVMapObjectFactory& engine, const auto& map, const auto& at) {
    device::Location location;
    location.coordinate = at;
    return engine.mapObjectsNearLocationActivePOIListOfMapObjectTypes(location, map, {});
  });
}
BENCHMARK(BM_NearbyQuery)->Unit(benchmark::kMillisecond);

void BM_TypeQuery(benchmark::State& state) {
  const std::vector<std::vector<std::int64_t>> types = {{2011}, {2}, {1}, {14}};
  runQueries(state, types, [](ORVMapObjectFactory& engine, const auto& map, const auto& ids) {
    return engine.mapObjectsWithObjTypesInMap(ids, map);
  });
}
BENCHMARK(BM_TypeQuery)->Unit(benchmark::kMillisecond);

}  // namespace
