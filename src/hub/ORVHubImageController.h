#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "hub/ORVHubPoiImageCount.h"
#include "hub/ORVHubResponse.h"
#include "hub/ORVImageSingleton.h"

class ORVGenericMapObject;
class ORVHubUser;

// The Hub requests about place photos. Each runs synchronously on the
// calling thread (never the main thread, never the Hub database queue) and
// answers an ORVHubResponse. A failed request leaves the photo rows as they
// were, so that the next sync sends them again.
class ORVHubImageController {
 public:
  // The upload's time-out, seconds.
  static constexpr double kUploadTimeout = 60.0;

  // Uploads the large copy of an own photo ("user/upload/poiImage", the
  // JPEG bytes as the body, the place's Hub id and the file name in the
  // query). On success the indexed record of that file name gets its Hub id,
  // URLs and creation time and, unless deleted locally, state 0.
  static ORVHubResponse uploadImage(const ORVHubPOIImage& image);
  // Each in turn, marking each uploaded row in sync; stops at the first
  // failure and answers it.
  static ORVHubResponse uploadImages(const ORVHubPOIImageList& images);
  // Sends whether the user likes the photo ("poiImage/<id>/like"); on
  // success the record takes the Hub's like count.
  static ORVHubResponse likeUnlikePhoto(ORVHubPOIImage& image);
  // Each in turn, marking each sent row in sync; stops at the first failure.
  static ORVHubResponse likesForPhotos(const ORVHubPOIImageList& images);
  // Deletes the photo on the Hub ("/user/delete/poiImage/<id>").
  static ORVHubResponse deleteImage(const ORVHubPOIImage& image);
  // Deletes a photo the Hub never acknowledged, named by its file name (the
  // "f" it was uploaded with): "/user/delete/poiImage/0?f=<file name>". The
  // Hub may hold it although the upload's answer was lost.
  static ORVHubResponse deleteUnacknowledgedImage(const ORVHubPOIImage& image);
  // Each in turn is deleted on the Hub first, by its Hub id or, without one,
  // by its file name (the first failure stops the list and is answered);
  // then it is deleted here for good.
  static ORVHubResponse deleteImages(const ORVHubPOIImageList& images);
  // Reports the photo of that Hub id ("user/reportAbuse/poiImage/<id>").
  static ORVHubResponse reportAbusePhoto(std::int64_t imageHubId);
  // The Hub's photos of the place ("mapobj/<unique id>/images"): its users
  // are stored, its photos stored and indexed; the payload is the list of
  // records.
  static ORVHubResponse allImagesForMapObject(const std::shared_ptr<ORVGenericMapObject>& place);
  // The Hub's photos of the user ("user/<Hub id>/poiImages"): the places of
  // the reply are stored, its photos stored and indexed; the payload is the
  // list of the photos' file names, as `records` receives the records. A
  // user without Hub id fails unsent.
  static ORVHubResponse allImagesByUser(const ORVHubUser& user,
                                        ORVHubPOIImageList* records = nullptr);
  // How many photos the Hub has of the place and the preview of one
  // ("mapobj/<unique id>/imagesCount"); the payload is {"imageCount",
  // "previewURL"}, as `count` receives it. A place without unique id fails
  // unsent.
  static ORVHubResponse checkIfImageForMapObjectExist(const ORVGenericMapObject& place,
                                                      ORVHubPoiImageCount* count = nullptr);
  // The photo's like count on the Hub (GET "poiImage/<id>/likeCount"); the
  // payload is the count, null when the Hub gives none. Changes no row; a
  // photo without Hub id fails unsent.
  static ORVHubResponse likesForPhoto(const ORVHubPOIImage& image);
  // Sends a POST without body to the complete URL and reads the reply.
  static ORVHubResponse postRequest(const std::string& url);
  // Records of the photo objects of a Hub reply: new ones are stored and
  // indexed, known ones take the larger like counts; a photo deleted
  // locally, and one whose file name is not safe, are left out.
  static ORVHubPOIImageList createPOIImageFromResult(
      const nlohmann::json& photos, const std::shared_ptr<ORVGenericMapObject>& place);
};
