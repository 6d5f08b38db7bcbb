// The change set over a Porto scratch store of 10,000 places with Hub ids.
//   BM_BuildChangeSet  the push lists' records of 5,000 changes (2,000
//                      bookmarks, 2,000 notes and colours, 1,000 list
//                      memberships) into the request document and its text,
//                      as a push builds it (no request is sent).
//   BM_ApplyChangeSet  a Hub reply of 500 or 10,000 entries (40 % bookmarks,
//                      40 % notes and colours, 20 % memberships of one list)
//                      applied to the store once. The records are written in
//                      batches of a few thousand rows, each one transaction
//                      (hub_apply_bench compares a first sync with the least
//                      its rows cost).
// Wall time in milliseconds; peak_rss_mb is the process's peak resident size
// after the benchmark (it includes the store's setup). The store lies in a
// scratch directory below /tmp.
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include "hub/sync/ORVHubChangeSet.h"
#include "platform/base/Database.h"
#include "platform/base/Status.h"
#include "support/HubScratchStore.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"

namespace {

constexpr int kPlaces = 10000;
constexpr std::int64_t kFirstHubId = 1000000;

double peakRssMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The store's lists and 10,000 places with Hub ids.
void fillStore(base::Database& db) {
  db.beginTransaction();
  db.update("delete from lists");
  db.update(
      "insert into lists (list_id, list_hub_id, list_name, list_index, list_defaultID, "
      "lastUpdated, persistState) values (1, 699, 'Bookmarks', 0, 1, 0, 0), "
      "(2, 700, 'Porto', 1, null, 0, 0)");
  for (int i = 0; i < kPlaces; ++i) {
    db.update(
        "insert into MapObject (Local_MapObj_ID, Orvane_ID, Hub_MapObj_ID, MapOBJ_TYPE, "
        "OBJECT_NAME, LATITUDE, LONGITUDE, persistState, lastUpdated) values (?, ?, ?, 0, ?, "
        "?, ?, 0, 0)",
        {i + 1, 900100000 + i, kFirstHubId + i, "Place " + std::to_string(i),
         41.10 + (i % 100) * 0.001, -8.66 + (i / 100) * 0.001});
  }
  db.commit();
}

bool prepare(std::string& error) {
  const base::Status started = hubscratch::start(fillStore);
  error = started.ok() ? std::string() : started.error();
  return started.ok();
}

void BM_BuildChangeSet(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  ORVHubChangeSetInput input;
  for (int i = 0; i < 2000; ++i) {
    auto bookmark = ORVMapObjectAnnotation::initFromHubWithState(3);
    bookmark->setPersisted(true);
    bookmark->setMapObjId(kFirstHubId + i);
    bookmark->setPinned(true);
    bookmark->setBookmarkedValue(i % 2 == 0);
    input.bookmarks.push_back(bookmark);
    auto note = ORVHubMapObjAttributes::create();
    note->setPersisted(true);
    note->setMapObjId(kFirstHubId + i);
    note->setNote("A note on place " + std::to_string(i));
    note->setColor(ORVColor::fromRGBA255(255, i % 256, 0, 255));
    input.mapObjAttr.push_back(note);
  }
  for (int i = 0; i < 1000; ++i) {
    auto membership = std::make_shared<ORVHubListMapObj>();
    membership->setListHubID(700);
    membership->setHubMapObjID(kFirstHubId + i);
    membership->setCurrentState(1);
    input.listMapObjs.push_back(membership);
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = ORVHubChangeSet::document(input, 1.7e9).dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations() * 5000);
  state.counters["document_kb"] = static_cast<double>(bytes) / 1024.0;
  state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_BuildChangeSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ApplyChangeSet(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  // 40 % bookmarks, 40 % notes and colours, 20 % memberships.
  const int entries = static_cast<int>(state.range(0));
  const int fifth = entries / 5;
  nlohmann::json bookmarks = nlohmann::json::array();
  nlohmann::json attributes = nlohmann::json::array();
  nlohmann::json memberships = nlohmann::json::array();
  for (int i = 0; i < 2 * fifth; ++i) {
    bookmarks.push_back({{"mapobjId", kFirstHubId + i},
                         {"meta", "{\"pinned\": true, \"bookmarked\": true}"},
                         {"deleted", false}});
    attributes.push_back({{"mapobjId", kFirstHubId + 2 * fifth + i},
                          {"note", "From the tablet"},
                          {"color", 4278190335}});
  }
  for (int i = 0; i < fifth; ++i) {
    memberships.push_back({{"listID", 700}, {"listmapobjId", kFirstHubId + 4 * fifth + i}});
  }
  const nlohmann::json result = {{"timestamp", 1700000000},
                                 {"bookmarks", bookmarks},
                                 {"mapobjattributes", attributes},
                                 {"listsMapObjIds", memberships}};
  for (auto _ : state) ORVHubChangeSet::getSynResult(result, 500, false);
  state.SetItemsProcessed(state.iterations() * entries);
  state.counters["peak_rss_mb"] = peakRssMegabytes();
}
BENCHMARK(BM_ApplyChangeSet)
    ->ArgName("entries")
    ->Arg(500)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
