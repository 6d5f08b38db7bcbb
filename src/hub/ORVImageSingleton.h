#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hub/ORVHubPhotoIndex.h"
#include "platform/base/Mutex.h"

class ORVGenericMapObject;
class ORVHubPOIImage;

using ORVHubPOIImageList = std::vector<std::shared_ptr<ORVHubPOIImage>>;

// Every row of "poi_image" in memory as photo records: by file name and by
// each of the place ids (local, unique, catalogue). A place's list keeps the
// order records were added, each record once. Photos deleted locally (state
// 2) stay until they are deleted for good; the place look-ups and
// existImage leave them out, imageWithFilename does not.
//
// Threads: any thread; the maps are read and changed under one lock, and
// readers get copies of the lists. reLoadImages enters the Hub database
// queue.
class ORVImageSingleton : public ORVHubPhotoIndex {
 public:
  // The one index, filled from the Hub database on first use.
  static std::shared_ptr<ORVImageSingleton> sharedInstance();
  static void resetSharedInstanceForTesting();
  // What the Hub store reloads after a log-out: the shared index, made
  // (and so filled) only when first used.
  static std::shared_ptr<ORVHubPhotoIndex> sharedIndexReload();

  void reLoadImages() override;
  void addImage(const std::shared_ptr<ORVHubPOIImage>& image);
  void removeImage(const std::shared_ptr<ORVHubPOIImage>& image);
  bool existImage(const std::string& fileName) const;
  std::shared_ptr<ORVHubPOIImage> imageWithFilename(const std::string& fileName) const;
  // The place's photos not deleted locally, from the list of its first id
  // (local, else unique, else catalogue): the active user's own photos
  // first, newest first (undated after dated), then the others, top photos
  // first; ties keep the order of adding.
  ORVHubPOIImageList imagesForMapObject(const ORVGenericMapObject& place) const;
  // Those of imagesForMapObject that the active user likes, in the same order.
  ORVHubPOIImageList imagesOfCurrentUserForMapObject(const ORVGenericMapObject& place) const;

 private:
  struct Maps {
    std::map<std::string, std::shared_ptr<ORVHubPOIImage>> images;
    std::map<std::int64_t, ORVHubPOIImageList> localMapObjID;
    std::map<std::int64_t, ORVHubPOIImageList> uniqueID;
    std::map<std::int64_t, ORVHubPOIImageList> orvaneID;
  };
  static void add(Maps& maps, const std::shared_ptr<ORVHubPOIImage>& image);

  mutable base::Mutex mapsMutex_;
  Maps maps_ ORV_GUARDED_BY(mapsMutex_);
};
