// The Hub's place cache writer: 2,000 places of a city, as a sync writes them,
// into the "MapObject" table of a Hub database in a scratch storage directory.
//   BM_RecordsWritingPlaces  each place is written by a record from inside its
//                            own block on the Hub queue, as records that refer
//                            to a place do; the record writes count, so the
//                            multi-city edition reopens the connection after
//                            every tenth (200 times per iteration), a guide
//                            edition never does.
//                            Arguments: reopen (1 multi-city, 0 guide edition),
//                            known (0 new places into an empty cache, 1 the
//                            same places again: updates by local id).
//   BM_PlaceCacheWrapper     the controller's own wrapper (the place service's
//                            path), which does not count towards a reopening.
// items_per_second is places per second of wall time: every write is its own
// transaction, so the time of syncing the file to disk counts (TMPDIR on a
// memory file system leaves the work of the writer and SQLite alone). Each place has five names, a
// district, cuisine, phone, website and opening hours, so its compressed
// attribute object is typical of a restaurant.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "hub/ORVHubObject.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "shell/ORVAppType.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"
#include "support/PortoCity.h"

namespace {

constexpr int kPlaces = 2000;

// A storage directory of its own below $TMPDIR (default /tmp), removed at the
// end.
class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/hub-bench-XXXXXX";
    if (const char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~Scratch() {
    if (!path_.empty()) base::files::removeAll(path_);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

Scratch& scratch() {
  static Scratch directory;
  return directory;
}

// The shell of `bundleIdentifier` on a fresh storage directory, with fresh
// Hub singletons; the Hub store of that edition.
std::shared_ptr<ORVHubPersistController> openHub(const std::string& bundleIdentifier,
                                                 std::string& error) {
  base::setMinimumLogLevel(base::LogLevel::Error);
  base::RunLoop::bindMainToCurrentThread();
  OrvHubCommunicationModel::resetSharedInstanceForTesting();
  ORVHubPersistController::resetSharedInstanceForTesting();
  ORVHubSyncPolicyController::resetSharedInstanceForTesting();
  ORVShellSetup::resetCachesForTesting();
  static int run = 0;
  const std::string root = scratch().path() + "/run" + std::to_string(++run);
  ORVLaunchOptions options;
  options.bundleIdentifier = bundleIdentifier;
  options.networkInterface = "";
  if (const base::Status configured = portocity::configureScratchShell(root, options);
      !configured) {
    error = configured.error();
    return nullptr;
  }
  return ORVHubPersistController::sharedInstance();
}

std::string guideBundleIdentifier() {
  for (const auto& row : ORVAppType::editionIdentifierTable()) {
    if (row.edition == 2) return row.prefix;
  }
  return {};
}

// Restaurants spread over a city, with what the writer stores of them.
std::vector<std::shared_ptr<ORVPublicMapObject>> makePlaces() {
  std::vector<std::shared_ptr<ORVPublicMapObject>> places;
  places.reserve(kPlaces);
  for (int i = 0; i < kPlaces; ++i) {
    auto place = std::make_shared<ORVPublicMapObject>();
    const std::string name = "Restaurante " + std::to_string(i);
    place->setOrvaneId(100000 + i);
    place->setName(name);
    place->setNameEN(name + " (en)");
    place->setNameDE(name + " (de)");
    place->setNameFR(name + " (fr)");
    place->setNameIT(name + " (it)");
    place->setNameES(name + " (es)");
    place->setMapObjectTypeId(120);
    place->setLatLon(ORVCLLatLon{41.10 + (i % 50) * 0.002, -8.65 + (i / 50) * 0.002});
    place->setLocationDescription(std::string("Baixa, Porto"));
    place->setScore(i % 7);
    place->setCuisine(std::string("portuguese;seafood"));
    place->setPhone("+351 22 " + std::to_string(1000000 + i));
    place->setWebsite("https://restaurante" + std::to_string(i) + ".example.pt/");
    place->setOpening_hours(std::string("Mo-Sa 12:00-15:00,19:00-23:00"));
    place->setOsmExportDate(1.7e9);
    place->setDownloadeddetaildata(true);
    for (int language = 0; language < ORVGenericMapObject::kLanguageCount; ++language) {
      place->setWikiAvailabilityForLanguage(language, 1);
    }
    places.push_back(std::move(place));
  }
  return places;
}

// A record that refers to a place and writes the place's row first, from
// inside its own block on the Hub queue.
class PlaceRecord final : public ORVHubObject {
 public:
  PlaceRecord(ORVHubPersistController& hub, ORVGenericMapObject& place) : hub_(hub), place_(place) {
    setDelay(0);
  }
  int persistDeleteModeLastDBCommand(base::Database& db, bool deleteMode,
                                     int lastDBCommand) override {
    return hub_.persistMapObjectInCacheDeleteModelDbLastCommand(place_, deleteMode, db,
                                                                lastDBCommand);
  }

 private:
  ORVHubPersistController& hub_;
  ORVGenericMapObject& place_;
};

void emptyCache(ORVHubPersistController& hub) {
  hub.executeUpdateWithArgs("delete from MapObject", {});
}

void BM_RecordsWritingPlaces(benchmark::State& state) {
  const bool reopen = state.range(0) != 0;
  const bool known = state.range(1) != 0;
  std::string error;
  const std::string edition = reopen ? "com.orvane.citymaps" : guideBundleIdentifier();
  const auto hub = openHub(edition, error);
  if (!hub) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  std::uint64_t reopenings = 0;
  for (auto _ : state) {
    state.PauseTiming();
    emptyCache(*hub);
    auto places = makePlaces();
    if (known) {
      for (auto& place : places)
        hub->persistMapObjectInCacheDeleteModelStoreInBackupDB(*place, false, true);
    }
    const std::uint64_t before = hub->reopenCountForTesting();
    state.ResumeTiming();
    for (auto& place : places) {
      PlaceRecord record(*hub, *place);
      hub->persist(record);
    }
    state.PauseTiming();
    reopenings += hub->reopenCountForTesting() - before;
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kPlaces);
  state.counters["reopenings"] =
      benchmark::Counter(static_cast<double>(reopenings) / state.iterations());
}
BENCHMARK(BM_RecordsWritingPlaces)
    ->ArgNames({"reopen", "known"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PlaceCacheWrapper(benchmark::State& state) {
  std::string error;
  const auto hub = openHub("com.orvane.citymaps", error);
  if (!hub) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    emptyCache(*hub);
    auto places = makePlaces();
    state.ResumeTiming();
    for (auto& place : places)
      hub->persistMapObjectInCacheDeleteModelStoreInBackupDB(*place, false, true);
  }
  state.SetItemsProcessed(state.iterations() * kPlaces);
}
BENCHMARK(BM_PlaceCacheWrapper)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
