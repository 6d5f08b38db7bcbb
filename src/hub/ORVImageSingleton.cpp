/*
 * Indexes photo records by file name and by place id, so that photos can be found in memory. The
 * first use makes the index and fills it from the table; later changes come record by record
 * through addImage and removeImage, or wholesale through reLoadImages. The maps share the same
 * record objects, and the mutex covers just the maps, so a place look-up copies its list under the
 * lock, then filters and sorts the copy after letting go.
 */
#include "hub/ORVImageSingleton.h"

#include <algorithm>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/Database.h"
#include "platform/base/InstalledService.h"

namespace {

base::InstalledService<ORVImageSingleton>& sharedImageIndex() {
  static base::InstalledService<ORVImageSingleton> shared;
  return shared;
}

// Compares pointers, so another record with equal values stays. An emptied list keeps its key,
// which look-ups treat like a missing one: both give no photos.
void removeFrom(std::map<std::int64_t, ORVHubPOIImageList>& lists, std::optional<std::int64_t> key,
                const std::shared_ptr<ORVHubPOIImage>& image) {
  if (!key) return;
  const auto found = lists.find(*key);
  if (found == lists.end()) return;
  auto& list = found->second;
  list.erase(std::remove(list.begin(), list.end(), image), list.end());
}

class SharedIndexReload : public ORVHubPhotoIndex {
 public:
  void reLoadImages() override { ORVImageSingleton::sharedInstance()->reLoadImages(); }
};

}  // namespace

std::shared_ptr<ORVHubPhotoIndex> ORVImageSingleton::sharedIndexReload() {
  return std::make_shared<SharedIndexReload>();
}

std::shared_ptr<ORVImageSingleton> ORVImageSingleton::sharedInstance() {
  // Turns true just when this call's factory ran, so callers that find an index already installed
  // do not read the table again.
  bool made = false;
  auto index = sharedImageIndex().getOrInstall([&made] {
    made = true;
    return std::make_shared<ORVImageSingleton>();
  });
  // Filled outside the lock: the read enters the Hub queue.
  if (made) index->reLoadImages();
  return index;
}

void ORVImageSingleton::resetSharedInstanceForTesting() {
  sharedImageIndex().reset();
}

// The caller holds the lock or owns the maps alone, and the image is not null. A file name leads
// to one record, so the last one added wins, while a place's list takes several. A record with
// local id 5 and unique id 70 goes into both of those lists.
void ORVImageSingleton::add(Maps& maps, const std::shared_ptr<ORVHubPOIImage>& image) {
  const auto values = image->values();
  if (values.fileName) maps.images[*values.fileName] = image;
  for (auto [lists, key] :
       {std::pair{&maps.localMapObjID, values.localMapObjectID},
        std::pair{&maps.uniqueID, values.uniqueID}, std::pair{&maps.orvaneID, values.orvaneID}}) {
    if (!key) continue;
    auto& list = (*lists)[*key];
    if (std::find(list.begin(), list.end(), image) == list.end()) list.push_back(image);
  }
}

// Reads into maps of its own and takes the lock just for the swap, so readers see the old index or
// the new one, not a half-filled one, and do not wait for the database read.
void ORVImageSingleton::reLoadImages() {
  Maps loaded;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query("select * from poi_image ");
    while (rows.next()) add(loaded, ORVHubPOIImage::initWithResultSet(rows));
  });
  base::LockGuard lock(mapsMutex_);
  maps_ = std::move(loaded);
}

void ORVImageSingleton::addImage(const std::shared_ptr<ORVHubPOIImage>& image) {
  if (!image) return;
  base::LockGuard lock(mapsMutex_);
  add(maps_, image);
}

void ORVImageSingleton::removeImage(const std::shared_ptr<ORVHubPOIImage>& image) {
  if (!image) return;
  const auto values = image->values();
  base::LockGuard lock(mapsMutex_);
  if (values.fileName) maps_.images.erase(*values.fileName);
  removeFrom(maps_.localMapObjID, values.localMapObjectID, image);
  removeFrom(maps_.uniqueID, values.uniqueID, image);
  removeFrom(maps_.orvaneID, values.orvaneID, image);
}

bool ORVImageSingleton::existImage(const std::string& fileName) const {
  const auto image = imageWithFilename(fileName);
  return image && image->currentState() != ORVHubRecord::kStateDeleted;
}

std::shared_ptr<ORVHubPOIImage> ORVImageSingleton::imageWithFilename(
    const std::string& fileName) const {
  if (fileName.empty()) return nullptr;
  base::LockGuard lock(mapsMutex_);
  const auto found = maps_.images.find(fileName);
  return found == maps_.images.end() ? nullptr : found->second;
}

ORVHubPOIImageList ORVImageSingleton::imagesForMapObject(const ORVGenericMapObject& place) const {
  ORVHubPOIImageList photos;
  {
    base::LockGuard lock(mapsMutex_);
    const std::map<std::int64_t, ORVHubPOIImageList>* lists = nullptr;
    std::optional<std::int64_t> key;
    // The first id that is set decides, even when it has no list: a place with local id 5 and no
    // photos under it gives none, although its unique id 70 may have some.
    if ((key = place.localMapObjectId())) {
      lists = &maps_.localMapObjID;
    } else if ((key = place.uniqueId())) {
      lists = &maps_.uniqueID;
    } else if ((key = place.orvaneId())) {
      lists = &maps_.orvaneID;
    }
    if (!lists) return photos;
    const auto found = lists->find(*key);
    if (found != lists->end()) photos = found->second;
  }
  std::erase_if(photos, [](const std::shared_ptr<ORVHubPOIImage>& image) {
    return image->currentState() == ORVHubRecord::kStateDeleted;
  });
  std::optional<std::int64_t> self;
  if (const auto user = ORVHubObjectController::sharedInstance()->activeUser()) self = user->id();
  // A total order, so that the sort is well defined: own photos first, dated
  // ones newest first, then undated; then top photos of the others.
  struct Key {
    bool own;
    std::optional<double> date;
    bool top;
  };
  // Each record's values are read once, before the sort, so the order stays consistent even if a
  // record changes meanwhile.
  std::vector<std::pair<Key, std::shared_ptr<ORVHubPOIImage>>> keyed;
  for (auto& image : photos) {
    const auto v = image->values();
    // Testing self first matters: without an active user, a photo whose poiUserId is unset would
    // compare equal and count as own.
    const bool own = self && v.poiUserId == self;
    keyed.push_back({{own, own ? v.creationDate : std::nullopt, v.isTopImage}, image});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    if (a.first.own != b.first.own) return a.first.own;
    if (a.first.own) {
      if (a.first.date.has_value() != b.first.date.has_value()) return a.first.date.has_value();
      // Both dates are set or both unset here, so the zeros only meet each other and undated
      // photos tie.
      return a.first.date.value_or(0) > b.first.date.value_or(0);
    }
    return a.first.top && !b.first.top;
  });
  photos.clear();
  for (auto& [key, image] : keyed) photos.push_back(std::move(image));
  return photos;
}

ORVHubPOIImageList ORVImageSingleton::imagesOfCurrentUserForMapObject(
    const ORVGenericMapObject& place) const {
  auto photos = imagesForMapObject(place);
  std::erase_if(photos, [](const std::shared_ptr<ORVHubPOIImage>& image) {
    return !image->values().likedByMyself.value_or(false);
  });
  return photos;
}
