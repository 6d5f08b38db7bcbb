// The data facade's place photos: storing a new own photo as its large and
// preview JPEGs, the photo lists of a place and of the sync, likes,
// deletions and abuse reports.
#include <nlohmann/json.hpp>

#include "hub/ORVHubImageController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVImageSingleton.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/Clock.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"

namespace {

// Keeps place photos as JPEG files plus database records that carry a sync state. Storing a photo
// writes its files on the caller's thread, then leaves the record, the caches and the push to a
// background queue. Likes and deletions only mark the record and ask for a push; the list queries
// pick records by that state for the sync. Abuse reports wait as rows of their own until the Hub
// accepts them.
constexpr const char* kPhotosLog = "hub.photos";
// The longest side of the large copy, the preview's size, and the quality
// of both.
constexpr double kLargeSide = 2592;
constexpr double kPreviewWidth = 640;
constexpr double kPreviewHeight = 480;
constexpr double kPhotoQuality = 0.35;

// The properties of the large JPEG: the metadata given, with the picture's
// size and orientation, and the quality. Without metadata only the quality.
nlohmann::json largePhotoProperties(const gfx::Image& image,
                                    const std::optional<nlohmann::json>& metadata) {
  nlohmann::json properties = nlohmann::json::object();
  if (metadata && metadata->is_object()) {
    properties = *metadata;
    // These values replace the ones in the metadata, because the picture may have been turned and
    // shrunk since the metadata was made.
    const double width = image.size().width;
    const double height = image.size().height;
    const int orientation = gfx::exifOrientationCode(image.orientation());
    properties["PixelWidth"] = width;
    properties["PixelHeight"] = height;
    properties["Orientation"] = orientation;
    // Other TIFF entries are kept. A "{TIFF}" value that is not an object is replaced by an empty
    // one, since writing a named key into it would throw.
    nlohmann::json tiff = properties.contains("{TIFF}") && properties["{TIFF}"].is_object()
                              ? properties["{TIFF}"]
                              : nlohmann::json::object();
    tiff["Orientation"] = orientation;
    tiff["XResolution"] = width;
    tiff["YResolution"] = height;
    properties["{TIFF}"] = tiff;
  }
  // Set last, so it also wins over a quality that came with the metadata.
  properties["LossyCompressionQuality"] = kPhotoQuality;
  return properties;
}

// The preview: the picture scaled to fill 640 x 480, its centre cut out.
gfx::Image photoPreviewOf(const gfx::Image& image) {
  // Filling takes the larger of the two scales, so one side fits and the other may stick out. A
  // 2000 x 1000 picture is scaled by 0.48 to 960 x 480, and the crop below then starts at x = 480
  // - 320 = 160, y = 0.
  gfx::Image preview = gfx::resizedImageWithContentModeBoundsInterpolationQuality(
      image, gfx::kImageContentModeAspectFill, {kPreviewWidth, kPreviewHeight},
      gfx::InterpolationQuality::High);
  const gfx::Size size = preview.size();
  if (size.width > kPreviewWidth || size.height > kPreviewHeight) {
    preview =
        gfx::crop(preview, {size.width * 0.5 - kPreviewWidth / 2,
                            size.height * 0.5 - kPreviewHeight / 2, kPreviewWidth, kPreviewHeight});
  }
  return preview;
}

// The statement must have exactly one placeholder, which takes the state. No rows give nullopt, so
// callers never receive an empty list.
std::optional<ORVHubObjectController::Photos> photoRowsOfState(const std::string& sql,
                                                               std::int32_t state) {
  ORVHubObjectController::Photos photos;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(sql, {state});
    while (rows.next()) photos.push_back(ORVHubPOIImage::initWithResultSet(rows));
  });
  if (photos.empty()) return std::nullopt;
  return photos;
}

}  // namespace

bool ORVHubObjectController::storePOIImage(const std::shared_ptr<ORVMapObject>& place,
                                           const gfx::Image& image,
                                           const std::optional<nlohmann::json>& metadata) {
  if (image.isNull() || !place) return false;
  // The large copy and the preview share this name in their two directories, so the record needs
  // to hold just one file name.
  const std::string fileName = OrvHubCommunicationModel::getUUID() + ".jpg";
  auto record = ORVHubPOIImage::initWithMapObject(*place);
  record->change([&](ORVHubPOIImageValues& values) {
    values.fileName = fileName;
    values.creationDate = base::clock().now();
  });
  // The user's own photos, with their positions: the owner's only.
  base::files::createDirectories(ORVHubPOIImage::getLargeImagePath(),
                                 base::files::kOwnerOnlyDirectoryMode);

  // Turned upright before measuring, so the size limit and the orientation written to the JPEG
  // both refer to the final picture.
  gfx::Image upright = gfx::normalizedImage(image);
  // Only shrinks: 4000 x 3000 is scaled by 0.648 to 2592 x 1944, while a picture within the limit
  // on both sides keeps its size.
  if (upright.size().width > kLargeSide || upright.size().height > kLargeSide) {
    upright = gfx::resizedImageWithContentModeBoundsInterpolationQuality(
        upright, gfx::kImageContentModeAspectFit, {kLargeSide, kLargeSide},
        gfx::InterpolationQuality::High);
  }
  const auto large = gfx::encodeJpeg(upright, largePhotoProperties(upright, metadata));
  if (!large) {
    base::logError(kPhotosLog) << "the photo could not be encoded; nothing is kept";
    return false;
  }
  const std::string largePath = base::files::join(ORVHubPOIImage::getLargeImagePath(), fileName);
  // The record is not stored yet at this point, so a failed write leaves no row that names an
  // absent file.
  if (!base::files::writeFileAtomically(largePath, *large, base::files::kOwnerOnlyFileMode)) {
    base::logError(kPhotosLog) << "the photo could not be written to " << largePath
                               << "; nothing is kept";
    return false;
  }

  // Made from the reduced picture and encoded without the metadata. A failure here is only logged:
  // the large copy exists, so the photo is still stored.
  const auto preview = gfx::encodeJpeg(photoPreviewOf(upright), kPhotoQuality);
  base::files::createDirectories(ORVHubPOIImage::getPreviewImagePath(),
                                 base::files::kOwnerOnlyDirectoryMode);
  if (!preview || !base::files::writeFileAtomically(
                      base::files::join(ORVHubPOIImage::getPreviewImagePath(), fileName), *preview,
                      base::files::kOwnerOnlyFileMode)) {
    base::logWarning(kPhotosLog) << "the preview of " << fileName << " could not be written";
  }

  // The order matters: the place must have its local id before the record copies it, and the row
  // must exist before the push, because the upload query joins photo and place on that id. The
  // captured shared pointers keep both objects alive until the work is done.
  base::dispatchGlobal(base::QueuePriority::Default, [place, record, fileName] {
    const auto hub = ORVHubPersistController::sharedInstance();
    // Gives a place that is not cached yet its local id.
    hub->persistMapObjectInCacheDeleteModelStoreInBackupDB(*place, false, false);
    record->change(
        [&](ORVHubPOIImageValues& values) { values.localMapObjectID = place->localMapObjectId(); });
    hub->persist(*record);
    ORVPlaceServices::userPlaceCaches()->handleMapObject(place);
    const auto index = ORVImageSingleton::sharedInstance();
    // The index is checked by file name, so the same photo is not entered twice.
    if (!index->existImage(fileName)) index->addImage(record);
    base::NotificationCenter::defaultCenter().post("mapObjectImageSaveFinished");
    ORVHubSyncPolicyController::forcePushToHub();
  });
  // True means that the large file is written; the row and the push may still be pending.
  // Listeners learn of the stored record through "mapObjectImageSaveFinished".
  return true;
}

// Returns at once with what the image index holds and queues a request to the Hub in any case. A
// nullopt for a valid place therefore means "none held now"; the outcome of the request follows as
// a notification.
std::optional<ORVHubObjectController::Photos> ORVHubObjectController::getAllPOIImages(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  if (!place) return std::nullopt;
  auto photos = ORVImageSingleton::sharedInstance()->imagesForMapObject(*place);
  const auto facade = sharedInstance();
  facade->worker_.async([facade, place] { facade->getAllImagesFromHub(place); });
  if (photos.empty()) return std::nullopt;
  if (!place->uniqueId()) {
    base::NotificationCenter::defaultCenter().post("mapObjectImagesLoadingFinished");
  }
  return photos;
}

// Runs on the worker queue, as the request blocks it. Only the kind of answer is judged here: a
// failed request, a payload that is not a list and an empty list all post
// "mapObjectNoImagesAvailable".
void ORVHubObjectController::getAllImagesFromHub(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  const ORVHubResponse response = ORVHubImageController::allImagesForMapObject(place);
  const auto& payload = response.hubResponseObject();
  const bool some = response.success() && payload.is_array() && !payload.empty();
  base::NotificationCenter::defaultCenter().post(some ? "mapObjectImagesLoadingFinished"
                                                      : "mapObjectNoImagesAvailable");
}

// New photos without a Hub id. The inner joins leave out a photo whose place or user is not
// stored, and the place's Hub id comes along in the same row.
std::optional<ORVHubObjectController::Photos> ORVHubObjectController::getAllPOIImagesForUpload() {
  return photoRowsOfState(
      "select p.*,m.Hub_MapObj_ID from poi_image p  INNER JOIN mapobject m ON "
      "m.Local_MapObj_ID=p.poilocalmapobjid  INNER JOIN user u ON p.poiUserid = u.user_id  where "
      "p.poi_image_persistState = ? and p.poiimagehubid is null ",
      ORVHubRecord::kStateNew);
}

// No join with the user table here, so liked photos of other users are listed too.
std::optional<ORVHubObjectController::Photos> ORVHubObjectController::getChangedImages() {
  return photoRowsOfState("select p.* from poi_image p  where p.poi_image_persistState =?  ",
                          ORVHubRecord::kStateChanged);
}

// Restricted to the user's own photos by u.self=1.
std::optional<ORVHubObjectController::Photos> ORVHubObjectController::getAllDeletedPOIImages() {
  return photoRowsOfState(
      "select p.* from poi_image p  INNER JOIN user u ON p.poiUserid = u.user_id  where "
      "p.poi_image_persistState =? and u.self=1 ",
      ORVHubRecord::kStateDeleted);
}

void ORVHubObjectController::likePOIImage(const std::shared_ptr<ORVHubPOIImage>& photo) {
  if (!photo) return;
  photo->setPersisted(true);
  photo->setLikedByMyself(true);
  // A missing count is taken as 0, so the first like gives 1, and 4 becomes 5.
  photo->setNumberOfLikes(photo->values().numberOfLikes.value_or(0) + 1);
  photo->setCurrentState(ORVHubRecord::kStateChanged);
  photo->setPersisted(false);
  ORVHubPersistController::sharedInstance()->persist(*photo);
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

// Nothing is erased here: the row stays, marked as deleted, so that getAllDeletedPOIImages can
// hand it to the sync.
void ORVHubObjectController::deleteImage(const std::shared_ptr<ORVHubPOIImage>& photo) {
  if (!photo) return;
  photo->setPersisted(true);
  photo->setCurrentState(ORVHubRecord::kStateDeleted);
  photo->setPersisted(false);
  ORVHubPersistController::sharedInstance()->persist(*photo);
  // The index may hold a different object for the same file, so that one is marked as well. It
  // needs no persist call, as the row is already written.
  if (const auto indexed =
          ORVImageSingleton::sharedInstance()->imageWithFilename(photo->fileName().value_or(""))) {
    indexed->setPersisted(true);
    indexed->setCurrentState(ORVHubRecord::kStateDeleted);
    indexed->setPersisted(false);
  }
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

// A row marked as deleted is passed over, so a deletion made while an earlier change was being
// sent is not lost.
void ORVHubObjectController::setPOIImageToUnchanged(const ORVHubPOIImage& photo) {
  ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "update poi_image set poi_image_persistState=? where poiimageid=? and "
      "poi_image_persistState !=?",
      {ORVHubRecord::kStateInSync, photo.id(), ORVHubRecord::kStateDeleted});
}

void ORVHubObjectController::reportAbuseImage(const ORVHubPOIImage& photo) {
  // The report carries nothing but the Hub id, so a photo without one has nothing to report by.
  const auto hubId = photo.hubImageID();
  if (!hubId) {
    base::logWarning(kPhotosLog) << "a photo not yet on the Hub cannot be reported";
    return;
  }
  ORVHubImageReportAbuse report;
  report.setImageHubID(hubId);
  ORVHubPersistController::sharedInstance()->persist(report);
  ORVHubSyncPolicyController::forcedAsyncPushToHub();
}

// The ids are collected first, so the database is not held during the requests. Each row is
// removed once its report is accepted, and the first refusal ends the run: with three reports and
// the second refused, the first is gone and two stay. True means that none was left to send, also
// when there were none at the start.
bool ORVHubObjectController::sendPhotoAbuseReports() {
  const auto hub = ORVHubPersistController::sharedInstance();
  std::vector<std::int64_t> reported;
  hub->inDatabase([&](base::Database& db) {
    auto rows = db.query("select poi_abuse_imagehubid from ReportAbuseImage");
    while (rows.next()) {
      if (const auto id = rows.getInt64(0)) reported.push_back(*id);
    }
  });
  for (const auto id : reported) {
    const ORVHubResponse response = ORVHubImageController::reportAbusePhoto(id);
    if (!response.success()) {
      base::logWarning(kPhotosLog) << "photo abuse report not accepted (" << response.description()
                                   << "); it stays for the next sync";
      return false;
    }
    hub->executeUpdateWithArgs("delete from ReportAbuseImage where poi_abuse_imagehubid=?", {id});
  }
  return true;
}
