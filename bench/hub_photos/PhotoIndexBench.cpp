// The place photo index over a Hub database of 10,000 photo rows of 500
// places in a scratch storage directory; one place has 200 photos, a quarter
// of them the user's own (dated), the rest by ten other users, one in five of
// those a top photo; 2 % of the other places' photos are deleted locally.
//   BM_RebuildPhotoIndex   one rebuild: every row into its record and the
//                          maps swapped in. Wall time in milliseconds.
//   BM_SortPlacePhotos     the 200 photos of that place, without those
//                          deleted locally, in their order: own newest first,
//                          then the others with top photos first. Wall time
//                          in microseconds.
// photos is the number of records the index holds, placePhotos the number
// of photos the place lists. TMPDIR chooses the scratch directory.
#include <cstdint>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVImageSingleton.h"
#include "places/ORVPublicMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/Status.h"
#include "support/HubScratchStore.h"

namespace {

constexpr int kPhotos = 10000;
constexpr int kPlaces = 500;
constexpr int kPlacePhotos = 200;
constexpr int kOthers = 10;
// The place with 200 photos.
constexpr std::int64_t kBusyPlace = 1;

// The self user (local id 1) and ten others; the places; the photos: the
// first 200 of the busy place, the rest spread over the others.
void fillStore(base::Database& db) {
  db.beginTransaction();
  db.update(
      "insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
      "lastUpdated) values (1, 100, 'Me', 1, 0, 0, 0)");
  for (int u = 0; u < kOthers; ++u) {
    db.update(
        "insert into User (user_id, user_hub_id, u_name, self, temporary, persistState, "
        "lastUpdated) values (?, ?, ?, 0, 0, 0, 0)",
        {2 + u, 200 + u, "User " + std::to_string(u)});
  }
  for (int p = 0; p < kPlaces; ++p) {
    db.update(
        "insert into MapObject (Local_MapObj_ID, Orvane_ID, uniqueID, Hub_MapObj_ID, "
        "MapOBJ_TYPE, OBJECT_NAME, persistState, lastUpdated) values (?, ?, ?, ?, 1, ?, 0, 0)",
        {p + 1, 900100000 + p, 9001000000LL + p, 1000000 + p, "Place " + std::to_string(p)});
  }
  for (int i = 0; i < kPhotos; ++i) {
    const int place = i < kPlacePhotos ? 0 : 1 + i % (kPlaces - 1);
    const bool own = i % 4 == 0;
    // Some photos of other places are deleted here, waiting for the sync.
    const bool deleted = i >= kPlacePhotos && i % 50 == 7;
    const std::string name = "photo-" + std::to_string(i) + ".jpg";
    db.update(
        "insert into poi_image (poiimageorvaneid, poiimageuniqueid, poifilename, "
        "poilocalmapobjid, poi_image_persistState, poiimagehubid, poicreationdate, "
        "poinumberofLikes, poilikedbymyself, poiUserId, poihubcreatedOn, poiPreviewURL, "
        "poiLargeURL, isTopImage) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {900100000 + place, 9001000000LL + place, name, place + 1, deleted ? 2 : 0, 5000000 + i,
         1700000000 + (i * 7919) % 100000, i % 13, i % 3 == 0 ? 1 : 0, own ? 1 : 2 + i % kOthers,
         1700000000 + i, "https://img.example/p/" + name, "https://img.example/l/" + name,
         !own && i % 5 == 1 ? 1 : 0});
  }
  db.commit();
}

bool prepare(std::string& error) {
  static const base::Status started = [] {
    base::Status status = hubscratch::start(fillStore);
    if (status) ORVHubObjectController::sharedInstance()->activeUser();
    return status;
  }();
  error = started.ok() ? std::string() : started.error();
  return started.ok();
}

void BM_RebuildPhotoIndex(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  const auto index = std::make_shared<ORVImageSingleton>();
  for (auto _ : state) index->reLoadImages();
  std::size_t photos = 0;
  for (int i = 0; i < kPhotos; ++i) {
    if (index->imageWithFilename("photo-" + std::to_string(i) + ".jpg")) ++photos;
  }
  state.counters["photos"] = static_cast<double>(photos);
}
BENCHMARK(BM_RebuildPhotoIndex)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SortPlacePhotos(benchmark::State& state) {
  std::string error;
  if (!prepare(error)) {
    state.SkipWithError(("the shell does not start: " + error).c_str());
    return;
  }
  const auto index = std::make_shared<ORVImageSingleton>();
  index->reLoadImages();
  ORVPublicMapObject place;
  place.setLocalMapObjectId(kBusyPlace);
  std::size_t listed = 0;
  for (auto _ : state) {
    const auto photos = index->imagesForMapObject(place);
    listed = photos.size();
    benchmark::DoNotOptimize(photos.data());
  }
  state.counters["placePhotos"] = static_cast<double>(listed);
}
BENCHMARK(BM_SortPlacePhotos)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
