/*
 * Turns each photo operation into a synchronous Hub request and folds a successful reply back into
 * the local photo records. Records are shared through ORVImageSingleton, which is searched by file
 * name: uploadImage finds the record to complete there, and createPOIImageFromResult decides there
 * whether a listed photo is new or known. Both photo listings first store what the photos refer
 * to, users or places, then hand the photo array to createPOIImageFromResult, and finally replace
 * the raw reply with a plain list of file names. The list operations work in order and stop at the
 * first failure, so photos handled before it keep their new state.
 */
#include "hub/ORVHubImageController.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "hub/ORVHubMapObjectController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubUser.h"
#include "hub/OrvHubCommunicationModel.h"
#include "places/ORVMapObject.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/base/Json.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/HttpClient.h"

namespace {

constexpr const char* kImageControllerLog = "hub.photos";

ORVHubResponse postPhotoRequest(const std::string& path) {
  return ORVHubImageController::postRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(path));
}

// Answers a request that is refused before anything is sent. Success is not set here, and an empty
// code leaves the answer without an error code.
ORVHubResponse photoFailure(std::string message, std::optional<std::int64_t> code) {
  ORVHubResponse response;
  response.setMsg(std::move(message));
  response.setErrorCode(code);
  return response;
}

// The pointer leads into `object`, so it is good only as long as that JSON value lives unchanged.
// Anything but an object has no members, which lets callers pass a reply of unexpected shape
// without checking it first.
const nlohmann::json* photoMember(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

// A missing member and one that cNumber cannot read both come out as nothing; callers cannot tell
// the two apart.
std::optional<std::int64_t> photoNumber(const nlohmann::json& object, const char* key) {
  const auto* value = photoMember(object, key);
  return value ? ORVHubObject::cNumber(*value) : std::nullopt;
}

std::optional<std::string> photoText(const nlohmann::json& object, const char* key) {
  const auto* value = photoMember(object, key);
  // Every text of a photo is an address.
  return value ? ORVHubObject::cStr(*value, ORVHubObject::kMaxURLLength) : std::nullopt;
}

// Accepts a Boolean or a number: true and 1 give true, 0 gives false. A missing member or one that
// cNumber cannot read counts as false.
bool photoFlag(const nlohmann::json& object, const char* key) {
  const auto* value = photoMember(object, key);
  if (!value) return false;
  if (value->is_boolean()) return value->get<bool>();
  return ORVHubObject::cNumber(*value).value_or(0) != 0;
}

// The last path component of a URL (without query or fragment).
std::string photoFileNameOfUrl(const std::string& url) {
  // The query is cut off before the slash is searched, because a query may hold slashes of its
  // own: "a/pic.jpg?s=x/y" gives "pic.jpg", not "y". A path that ends in a slash gives an empty
  // name.
  const std::string path = url.substr(0, url.find_first_of("?#"));
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The picture and the place's Hub id are both checked before any request is built. `values` is a
// copy taken once, so the file name sent in the query is the same one used afterwards to find the
// indexed record, even if the record changes while the request runs.
ORVHubResponse ORVHubImageController::uploadImage(const ORVHubPOIImage& image) {
  const auto bytes = image.getLargeImageRaw();
  if (!bytes) return photoFailure("No picture for poi exists", ORVHubResponse::kTransportErrorCode);
  const auto values = image.values();
  if (!values.hubMapObjectID) {
    return photoFailure("No id for map object found. Cannot upload image", std::nullopt);
  }
  // The file name goes into the query encoded, so that no character of it
  // can change the request.
  const std::string query =
      "hid=" + std::to_string(static_cast<std::uint64_t>(*values.hubMapObjectID)) +
      "&f=" + OrvHubCommunicationModel::percentEncode(values.fileName.value_or(""));
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath("user/upload/poiImage", query));
  // Rewrites the header that createPostRequest set and adds none: the upload is labelled as JPEG
  // only if a header of exactly this name is there.
  for (auto& [name, value] : request.headers) {
    if (name == "Content-Type") value = "image/jpeg";
  }
  // JPEG data is already compressed; packing it again would cost time and save next to nothing.
  request.compressBody = false;
  request.timeoutSeconds = kUploadTimeout;
  // The Hub publishes the photo: its copy carries no location (the place
  // gives the Hub its position); the user's own copy keeps it.
  request.body = gfx::jpegWithoutLocation(*bytes);
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  if (!response.success()) return response;

  // A reference into the response's payload, read again inside change() below, so the payload must
  // not be replaced before then.
  const auto& reply = response.hubResponseObject();
  auto indexed =
      ORVImageSingleton::sharedInstance()->imageWithFilename(values.fileName.value_or(""));
  // The photo is on the Hub whether or not a record is indexed here, so the successful answer is
  // returned with nothing to update.
  if (!indexed) return response;
  const bool deleted = indexed->currentState() == ORVHubRecord::kStateDeleted;
  // A deleted record that already has a Hub id holds all that deleteImages needs to name it, so it
  // is left untouched.
  if (deleted && indexed->hubImageID()) return response;
  indexed->setPersisted(true);
  // The two URLs and the Hub id take whatever the reply gives, so a key missing from it empties
  // that field. The creation time alone keeps its old value when the reply has no timestamp.
  indexed->change([&](ORVHubPOIImageValues& v) {
    v.previewURL = photoText(reply, "urlPreview");
    v.largeURL = photoText(reply, "urlLarge");
    v.hubImageID = photoNumber(reply, "imageId");
    if (const auto seconds = photoNumber(reply, "timestamp")) {
      v.createdOn = static_cast<double>(*seconds);
    }
  });
  // A photo deleted while its upload ran keeps state 2 and gains its Hub id,
  // so that the deletion step removes it from the Hub.
  if (!deleted) indexed->setCurrentState(ORVHubRecord::kStateInSync);
  // Comes after both the new values and the state, so that one write stores them together.
  ORVHubPersistController::sharedInstance()->persist(*indexed);
  indexed->setPersisted(false);
  return response;
}

ORVHubResponse ORVHubImageController::uploadImages(const ORVHubPOIImageList& images) {
  for (const auto& image : images) {
    ORVHubResponse response = uploadImage(*image);
    if (!response.success()) return response;
    ORVHubObjectController::setPOIImageToUnchanged(*image);
  }
  // An empty list also ends here and counts as success. The answer is a new one and carries no
  // payload of the single requests.
  ORVHubResponse done;
  done.setSuccess(true);
  return done;
}

// Expects a photo with a Hub id; without one the path would name photo 0, which is why
// likesForPhotos skips such photos. An unset like is sent as false. Marking the row in sync is
// left to the caller.
ORVHubResponse ORVHubImageController::likeUnlikePhoto(ORVHubPOIImage& image) {
  const auto values = image.values();
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(
          "poiImage/" + std::to_string(static_cast<std::uint64_t>(values.hubImageID.value_or(0))) +
          "/like"));
  request.body = nlohmann::json{{"like", values.likedByMyself.value_or(false)}}.dump();
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  if (response.success()) {
    // The Hub's count replaces the held one, even when it is lower. A reply without "likesCount"
    // passes on an empty count.
    image.setNumberOfLikes(photoNumber(response.hubResponseObject(), "likesCount"));
  }
  return response;
}

ORVHubResponse ORVHubImageController::likesForPhotos(const ORVHubPOIImageList& images) {
  for (const auto& image : images) {
    // A like of a photo not yet on the Hub has nothing to name; the upload
    // puts the photo in sync with its own count.
    if (!image->hubImageID()) continue;
    // Reached only with a Hub id; a skipped photo also misses the marking below, so its pending
    // state is not cleared without a request.
    ORVHubResponse response = likeUnlikePhoto(*image);
    if (!response.success()) return response;
    ORVHubObjectController::setPOIImageToUnchanged(*image);
  }
  ORVHubResponse done;
  done.setSuccess(true);
  return done;
}

// Expects a Hub id: the fallback 0 would go out without a file name to identify the photo.
// deleteImages sends photos without an id to deleteUnacknowledgedImage.
ORVHubResponse ORVHubImageController::deleteImage(const ORVHubPOIImage& image) {
  return postPhotoRequest("/user/delete/poiImage/" +
                          std::to_string(image.hubImageID().value_or(0)));
}

// The name is encoded in the same way as in uploadImage, so both requests carry an identical "f".
ORVHubResponse ORVHubImageController::deleteUnacknowledgedImage(const ORVHubPOIImage& image) {
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(
          "/user/delete/poiImage/0",
          "f=" + OrvHubCommunicationModel::percentEncode(image.fileName().value_or(""))));
  return ORVHubObjectController::sendRequest(request);
}

ORVHubResponse ORVHubImageController::deleteImages(const ORVHubPOIImageList& images) {
  for (const auto& image : images) {
    // A photo without a Hub id may be on the Hub all the same (its upload's
    // answer was lost): its deletion names it by its file name, the id it
    // was uploaded with.
    ORVHubResponse response =
        image->hubImageID() ? deleteImage(*image) : deleteUnacknowledgedImage(*image);
    // The local record holds the id or file name that a retry needs, so it goes only after the
    // Hub's success. If the second of three photos fails, the first is gone on both sides and the
    // second and third stay here for another attempt.
    if (!response.success()) return response;
    image->deleteImagePermanently();
  }
  ORVHubResponse done;
  done.setSuccess(true);
  return done;
}

ORVHubResponse ORVHubImageController::reportAbusePhoto(std::int64_t imageHubId) {
  return postPhotoRequest("user/reportAbuse/poiImage/" + std::to_string(imageHubId));
}

ORVHubResponse ORVHubImageController::allImagesForMapObject(
    const std::shared_ptr<ORVGenericMapObject>& place) {
  nlohmann::json body = nlohmann::json::object();
  // At most one id goes into the body: the orvaneId wins, the Hub id is used only without it, and
  // a place with neither sends an empty object.
  if (place->orvaneId()) {
    body["orvaneId"] = *place->orvaneId();
  } else if (const auto hubId = place->hubMapObjectId()) {
    body["hubId"] = *hubId;
  }
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(
          "mapobj/" + std::to_string(static_cast<std::uint64_t>(place->uniqueId().value_or(0))) +
          "/images"));
  request.body = body.dump();
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  if (!response.success()) return response;

  // A copy, so the pointers that photoMember returns below stay valid independently of the
  // response's own payload.
  const nlohmann::json reply = response.hubResponseObject();
  // The users and photos of the reply in one transaction.
  ORVHubPersistController::Batch batch(ORVHubPersistController::sharedInstance());
  // Users are stored before the photos because createPOIImageFromResult looks up each photo's
  // author by Hub id and can only find users that already have a local record.
  if (const auto* users = photoMember(reply, "users")) {
    std::optional<std::int64_t> ownHubId;
    if (const auto self = ORVHubObjectController::sharedInstance()->activeUser()) {
      ownHubId = self->hubID();
    }
    for (const auto& user : ORVHubRecommendationController::getUsersFromResult(*users, true)) {
      // The main user's record is passed over, so this loop does not overwrite its state or row
      // with the Hub's copy.
      if (user->mainUser()) continue;
      // Every user but the active one is marked temporary. With nobody active, ownHubId is empty
      // and any user with a Hub id is temporary.
      user->setTemporary(user->hubID() != ownHubId);
      user->changeCurrentStateToUnchanged();
      ORVHubPersistController::sharedInstance()->persist(*user);
    }
  }
  nlohmann::json names = nlohmann::json::array();
  if (const auto* photos = photoMember(reply, "images")) {
    // createPOIImageFromResult opens its own Batch on the same controller while the one above is
    // still open, so batches have to nest.
    for (const auto& image : createPOIImageFromResult(*photos, place)) {
      names.push_back(image->fileName().value_or(""));
    }
  }
  // The payload: the file names of the photos received.
  response.setHubResponseObject(std::move(names));
  return response;
}

// A photo is recognised by the file name at the end of its large URL, not by its Hub id. If no
// record has that name, or the record has no preview URL yet, a new one is built from the reply;
// otherwise the known record is merged, unless it is in the deleted state. `place` is the place
// whose photos were asked for, or null for a user's list, and decides how the local place is
// found.
ORVHubPOIImageList ORVHubImageController::createPOIImageFromResult(
    const nlohmann::json& photos, const std::shared_ptr<ORVGenericMapObject>& place) {
  ORVHubPOIImageList result;
  if (!photos.is_array()) return result;
  const auto index = ORVImageSingleton::sharedInstance();
  const auto hub = ORVHubPersistController::sharedInstance();
  // The whole list in one transaction, not one commit (and disk sync) per photo.
  ORVHubPersistController::Batch batch(hub);
  for (const auto& photo : photos) {
    if (!photo.is_object()) continue;
    const auto likes = photoNumber(photo, "likesCount");
    const bool liked = photoFlag(photo, "like");
    const auto largeURL = photoText(photo, "urlLarge");
    const std::string fileName = photoFileNameOfUrl(largeURL.value_or(""));
    // The name comes from the reply and becomes the key in the index and the stored row, so it is
    // checked before either is touched.
    if (!ORVHubPOIImage::isSafeFileName(fileName)) {
      base::logWarning(kImageControllerLog)
          << "a Hub photo with the file name \"" << fileName << "\" is left out";
      continue;
    }
    // A photo the Hub names by an id that is none cannot be liked, reported
    // or matched with its next copy: it is left out.
    const auto* idValue = photoMember(photo, "id");
    // Only an id that is present and unusable leaves the photo out; a photo with no "id" key
    // passes and is stored without a Hub id.
    if (idValue && !ORVHubObject::cHubId(*idValue)) {
      base::logWarning(kImageControllerLog)
          << "a Hub photo with the id " << ORVHubObject::refusedIdText(*idValue) << " is left out";
      continue;
    }
    const auto known = index->imageWithFilename(fileName);
    // A missing preview URL marks a record that has not yet taken the Hub's data, such as an own
    // photo whose upload was never answered.
    if (!known || !known->values().previewURL) {
      const auto hubPlaceId = photoNumber(photo, "mapobjId");
      const auto found = ORVHubObjectController::getLocalMapIdFromHubID(hubPlaceId);
      std::optional<std::int64_t> localId;
      // With a place given, the photo's "mapobjId" is tried first, and only if that finds no local
      // place is the given one stored to obtain an id. Without a place, "uniqueId" decides
      // whenever it is present, even if its lookup finds nothing; "mapobjId" serves only photos
      // that lack it.
      if (place) {
        localId = found;
        if (!localId) {
          // Only an ORVMapObject can be stored here; for any other kind of place the local id
          // stays empty and the photo is stored without one.
          if (auto mapObject = std::dynamic_pointer_cast<ORVMapObject>(place)) {
            hub->persistMapObjectInCacheDeleteModelStoreInBackupDB(*mapObject, false, false);
            ORVPlaceServices::userPlaceCaches()->handleMapObject(mapObject);
            // Read after the place was stored, since a place that was not stored before may have
            // no local id until then.
            localId = mapObject->localMapObjectId();
          }
        }
      } else if (const auto uniqueId = photoNumber(photo, "uniqueId")) {
        localId = ORVHubObjectController::getLocalMapIDFromUniqueID(uniqueId);
      } else {
        localId = found;
      }
      std::optional<std::int64_t> author;
      if (const auto userHubId = photoNumber(photo, "userId")) {
        author = ORVHubUser::localIDFromHubId(*userHubId);
      }
      auto image = std::make_shared<ORVHubPOIImage>();
      image->setPersisted(true);
      image->change([&](ORVHubPOIImageValues& v) {
        if (const auto created = photoNumber(photo, "createdOn")) {
          v.createdOn = static_cast<double>(*created);
        }
        v.hubImageID = photoNumber(photo, "id");
        v.orvaneID = photoNumber(photo, "orvaneId");
        v.uniqueID = photoNumber(photo, "uniqueId");
        v.localMapObjectID = localId;
        v.previewURL = photoText(photo, "urlPreview");
        v.largeURL = largeURL;
        v.poiUserId = author;
        v.fileName = fileName;
        v.numberOfLikes = likes;
        v.likedByMyself = liked;
        v.isTopImage = photoFlag(photo, "isTopImage");
      });
      image->setPersisted(false);
      // Stored first, then indexed, so the shared index does not hand out a record that has not
      // been passed on for storing. If the same file name comes again later in the list, it finds
      // this record and, given a preview URL, is merged into it; the result then holds the record
      // twice.
      hub->persist(*image);
      index->addImage(image);
      result.push_back(image);
    } else if (known->currentState() != ORVHubRecord::kStateDeleted) {
      const auto held = known->values();
      // Keeps the larger count, so a list fetched before a local like reached the Hub cannot lower
      // it: held 5 and Hub 4 stay 5, while held 5 and Hub 7 become 7. A count falls only by
      // another path, such as likeUnlikePhoto.
      known->setNumberOfLikes(std::max(held.numberOfLikes.value_or(0), likes.value_or(0)));
      // A like on either side is kept, so one not yet sent survives; a Hub list therefore cannot
      // take a like away.
      known->setLikedByMyself(held.likedByMyself.value_or(false) || liked);
      // Unlike the likes, this follows the Hub outright, and a missing key clears it. The known
      // record's URLs, author and place are not refreshed.
      known->change(
          [&](ORVHubPOIImageValues& v) { v.isTopImage = photoFlag(photo, "isTopImage"); });
      hub->persist(*known);
      result.push_back(known);
    }
    // A photo deleted here does not come back from a Hub list.
  }
  return result;
}

ORVHubResponse ORVHubImageController::allImagesByUser(const ORVHubUser& user,
                                                      ORVHubPOIImageList* records) {
  const auto hubId = user.hubID();
  // A user the Hub does not know has no photos there; nothing to name.
  if (!hubId) return photoFailure("The user has no Hub id", std::nullopt);
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(
          "user/" + std::to_string(static_cast<std::uint64_t>(*hubId)) + "/poiImages"));
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  if (!response.success()) return response;

  const nlohmann::json reply = response.hubResponseObject();
  // Must run before the photos are read: they are resolved without a given place, so their local
  // places can be found only once these exist.
  if (reply.is_object()) ORVHubMapObjectController::createMapObjectsFromHubResult(reply);
  nlohmann::json names = nlohmann::json::array();
  if (const auto* photos = photoMember(reply, "images")) {
    auto made = createPOIImageFromResult(*photos, nullptr);
    // The names are collected before the list is moved into `records`. A failed request or a reply
    // without "images" leaves `records` as the caller passed it.
    for (const auto& image : made) names.push_back(image->fileName().value_or(""));
    if (records) *records = std::move(made);
  }
  response.setHubResponseObject(std::move(names));
  return response;
}

ORVHubResponse ORVHubImageController::checkIfImageForMapObjectExist(
    const ORVGenericMapObject& place, ORVHubPoiImageCount* count) {
  const auto uniqueId = place.uniqueId();
  // The path names the place by its unique id; "0" would ask about no place.
  if (!uniqueId) return photoFailure("The place has no unique id", std::nullopt);
  nlohmann::json body = nlohmann::json::object();
  if (const auto orvaneId = place.orvaneId()) body["orvaneId"] = *orvaneId;
  net::HttpRequest request = ORVHubObjectController::createPostRequest(
      OrvHubCommunicationModel::sharedInstance()->urlForPath(
          "mapobj/" + std::to_string(static_cast<std::uint64_t>(*uniqueId)) + "/imagesCount"));
  request.body = body.dump();
  ORVHubResponse response = ORVHubObjectController::sendRequest(request);
  if (!response.success()) return response;

  // The Hub names the count "likesCount".
  const nlohmann::json reply = response.hubResponseObject();
  ORVHubPoiImageCount result;
  result.imageCount = photoNumber(reply, "likesCount");
  result.previewURL = photoText(reply, "urlPreview");
  nlohmann::json payload = nlohmann::json::object();
  // An unknown value is written as an explicit null, so a successful payload has both keys in
  // every case.
  payload["imageCount"] =
      result.imageCount ? nlohmann::json(*result.imageCount) : nlohmann::json(nullptr);
  payload["previewURL"] =
      result.previewURL ? nlohmann::json(*result.previewURL) : nlohmann::json(nullptr);
  response.setHubResponseObject(std::move(payload));
  // The move comes last, after the payload has taken its copies. `count` is not written when the
  // request fails.
  if (count) *count = std::move(result);
  return response;
}

// Sends through the HTTP client directly instead of sendRequest, because the count stands outside
// the payload that an ORVHubResponse keeps and the raw body is needed to reach it.
ORVHubResponse ORVHubImageController::likesForPhoto(const ORVHubPOIImage& image) {
  const auto hubId = image.hubImageID();
  // A photo not yet uploaded has no count on the Hub.
  if (!hubId) return photoFailure("The photo has no Hub id", std::nullopt);
  const std::string url = OrvHubCommunicationModel::sharedInstance()->urlForPath(
      "poiImage/" + std::to_string(static_cast<std::uint64_t>(*hubId)) + "/likeCount");
  if (url.empty()) return ORVHubResponse::transportFailure("no usable Hub address");
  const net::HttpRequest request = ORVHubObjectController::createGetRequest(url);
  const net::HttpResponse reply = ORVHubObjectController::httpClient()->send(request);
  // Passes on the query part of the address, or an empty text when there is none: "likeCount?a=1"
  // gives "a=1".
  const auto mark = url.find('?');
  ORVHubResponse response = ORVHubResponse::fromReply(
      reply, {}, mark == std::string::npos ? std::string() : url.substr(mark + 1));
  if (!response.success()) {
    // The Hub's failure gives its message only; a transport failure keeps
    // its code.
    if (response.errorCode() != ORVHubResponse::kTransportErrorCode) response.setErrorCode({});
    return response;
  }
  // The count stands beside "success", not under "return".
  nlohmann::json likes = nullptr;
  // Parses the body a second time, bounded in size and nesting depth. If that fails or the count
  // is missing, the payload stays null and the answer is still a success.
  if (const auto envelope = base::parseJson(
          reply.body, {ORVHubResponse::kMaxReplyBytes, base::kJsonMaxDepth}, "a Hub reply")) {
    if (const auto count = photoNumber(*envelope, "likesCount")) likes = *count;
  }
  response.setHubResponseObject(std::move(likes));
  return response;
}

ORVHubResponse ORVHubImageController::postRequest(const std::string& url) {
  return ORVHubObjectController::sendRequest(ORVHubObjectController::createPostRequest(url));
}
