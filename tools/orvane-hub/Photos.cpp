/*
 * Adds a picture file to a place as a photo, lists a place's photos, and likes or deletes one by
 * its file name. Each command first installs the map index and the Hub store, which the later
 * calls work on. Adding goes from the file through decoding and the place lookup to storePOIImage,
 * waits for the background work, and reads the new row and its files back. Listing asks the Hub
 * first and then prints from the shared image index, while a like or delete looks the photo up in
 * that index and hands it to ORVHubObjectController.
 */
#include "orvane-hub/Photos.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ORVProgramServices.h"
#include "hub/ORVHubImageController.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVImageSingleton.h"
#include "orvane-hub/SavedPlaces.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/ImageIO.h"

namespace orvhubtool {
namespace {

// "large <path>: W x H, <bytes> bytes" and, for the large copy, its metadata.
void printPhotoFile(const char* kind, const std::string& path, bool withMetadata) {
  // A file that can't be read and one without JPEG properties end in the same message, since both
  // leave properties empty.
  const auto bytes = base::files::readFile(path);
  const auto properties = bytes ? gfx::readJpegProperties(*bytes) : std::nullopt;
  if (!properties) {
    std::printf("%s %s: missing or not a JPEG\n", kind, path.c_str());
    return;
  }
  std::printf("%s %s: %s x %s, %zu bytes\n", kind, path.c_str(),
              (*properties)["PixelWidth"].dump().c_str(),
              (*properties)["PixelHeight"].dump().c_str(), bytes->size());
  if (!withMetadata) return;
  // A copy without the two sizes, which the line above has already shown.
  nlohmann::json metadata = *properties;
  metadata.erase("PixelWidth");
  metadata.erase("PixelHeight");
  std::printf("  metadata: %s\n", metadata.dump().c_str());
}

void installServices() {
  ORVQuarrixIndexFactory::install();
  ORVProgramServices::installHubStore();
}

const char* stateName(std::int32_t state) {
  switch (state) {
    case ORVHubRecord::kStateInSync:
      return "in sync";
    case ORVHubRecord::kStateNew:
      return "new";
    case ORVHubRecord::kStateDeleted:
      return "deleted";
    case ORVHubRecord::kStateChanged:
      return "changed";
    default:
      return "unknown";
  }
}

// "photo NAME: in sync, Hub id 904, 3 likes (liked), by Eva (own), files
// preview large".
void printPhoto(const ORVHubPOIImage& photo) {
  const auto v = photo.values();
  std::string line = "photo " + v.fileName.value_or("-") + ": " + stateName(photo.currentState());
  line += ", Hub id " + (v.hubImageID ? std::to_string(*v.hubImageID) : std::string("-"));
  line += ", " + std::to_string(v.numberOfLikes.value_or(0)) + " likes";
  if (v.likedByMyself.value_or(false)) line += " (liked)";
  if (v.isTopImage) line += ", top photo";
  // Without an author the line has no "by" part at all. An author without a name appears as
  // "Anonymous user".
  if (const auto author = photo.user()) {
    line += ", by " + author->name().value_or("Anonymous user");
    if (author->mainUser()) line += " (own)";
  }
  std::string files;
  for (const auto& [kind, name] :
       {std::pair{ORVHubPOIImage::kPreview, "preview"}, std::pair{ORVHubPOIImage::kLarge, "large"},
        std::pair{ORVHubPOIImage::kOriginal, "original"}}) {
    // A file name alone isn't enough: the copy has to exist on disk to be listed. With just the
    // preview there, the line ends in "files preview"; with no copy it ends in "files none".
    const auto path = photo.getImageFileName(kind);
    if (path && base::files::exists(*path)) files += std::string(" ") + name;
  }
  line += ", files" + (files.empty() ? std::string(" none") : files);
  std::printf("%s\n", line.c_str());
}

int runPlacePhotos(const base::CommandLine& args) {
  // The word check has made sure of both numbers, so they can be dereferenced. Without the place
  // the command ends before the Hub is asked.
  const auto place = placeOfInstalledMap(*args.wholeNumber("map"), *args.wholeNumber("id"));
  if (!place) return 1;
  const auto index = ORVImageSingleton::sharedInstance();
  const ORVHubResponse hub = ORVHubImageController::allImagesForMapObject(place);
  if (hub.success()) {
    std::printf("Hub: %zu photos\n", hub.hubResponseObject().size());
  } else {
    std::printf("Hub: failed: %s\n", hub.description().c_str());
  }
  // Read after the request, so that photos the Hub has just delivered are in the list. A failed
  // request doesn't stop the listing.
  const auto photos = index->imagesForMapObject(*place);
  std::printf("%zu photos of place %lld\n", photos.size(),
              static_cast<long long>(*args.wholeNumber("id")));
  for (const auto& photo : photos) printPhoto(*photo);
  return hub.success() ? 0 : 1;
}

int runPhotoChange(const std::vector<std::string>& words) {
  const auto photo = ORVImageSingleton::sharedInstance()->imageWithFilename(words[1]);
  // A deleted photo can still be found by its name while it carries the deleted state, so it's
  // treated as missing. This also keeps a second delete from going through.
  if (!photo || photo->currentState() == ORVHubRecord::kStateDeleted) {
    std::fprintf(stderr, "orvane-hub: there is no photo %s\n", words[1].c_str());
    return 1;
  }
  if (words[0] == "photo-like") {
    // A second like would count the user twice.
    if (photo->values().likedByMyself.value_or(false)) {
      std::printf("liked already\n");
    } else {
      ORVHubObjectController::likePOIImage(photo);
    }
  } else {
    // Needs an author who is the main user; a photo with no known author can't be deleted here.
    const auto author = photo->user();
    if (!author || !author->mainUser()) {
      std::fprintf(stderr, "orvane-hub: photo %s is not the user's own\n", words[1].c_str());
      return 1;
    }
    ORVHubObjectController::deleteImage(photo);
  }
  // Prints the same object the change was made on, also when the photo was liked before and
  // nothing was done.
  printPhoto(*photo);
  return 0;
}

}  // namespace

bool isPhotosCommand(const std::vector<std::string>& words) {
  return !words.empty() && (words[0] == "photo" || words[0] == "photos" ||
                            words[0] == "photo-like" || words[0] == "photo-delete");
}

// The like and delete forms name the photo by file and need no map or place. "photos" stands
// alone, "photo" takes the file, and both need --map and --id.
bool photosCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args) {
  if (words[0] == "photo-like" || words[0] == "photo-delete") return words.size() == 2;
  const std::size_t expected = words[0] == "photos" ? 1 : 2;
  return words.size() == expected && args.wholeNumber("map") && args.wholeNumber("id");
}

int runPhotosCommand(const std::vector<std::string>& words, const base::CommandLine& args) {
  installServices();
  if (words[0] == "photos") return runPlacePhotos(args);
  if (words[0] != "photo") return runPhotoChange(words);
  const auto bytes = base::files::readFile(words[1]);
  // An unreadable file becomes a null image, so the one test below covers a missing file and a
  // picture that can't be decoded. After it, bytes is known to hold a value.
  const gfx::Image image = bytes ? gfx::decodeImage(*bytes) : gfx::Image();
  if (image.isNull()) {
    std::fprintf(stderr, "orvane-hub: %s is not a readable picture\n", words[1].c_str());
    return 1;
  }
  // A camera's JPEG brings its metadata; a PNG has none.
  const std::optional<nlohmann::json> metadata = gfx::readJpegProperties(*bytes);
  const auto place = placeOfInstalledMap(*args.wholeNumber("map"), *args.wholeNumber("id"));
  if (!place) return 1;
  std::printf("picture %s: %d x %d%s\n", words[1].c_str(), image.width(), image.height(),
              metadata ? ", with metadata" : "");
  // The metadata is passed on as an optional, empty for a picture that has none.
  if (!ORVHubObjectController::storePOIImage(place, image, metadata)) {
    std::fprintf(stderr, "orvane-hub: the photo could not be stored\n");
    return 1;
  }
  // The row, the caches and the notification follow in the background.
  base::drainGlobalQueues();

  int printed = 0;
  // The row with the highest poiimageid is taken as the photo just stored. This holds once the
  // queues above have been drained; before that, the query could return an older photo.
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    auto rows = db.query(
        "select poifilename, poi_image_persistState, poilocalmapobjid, poiimageorvaneid, "
        "poiimageuniqueid from poi_image order by poiimageid desc limit 1");
    if (!rows.next()) return;
    const std::string name = rows.textValue("poifilename");
    std::printf("photo %s of place %s (catalogue id %s, unique id %s): state %lld\n", name.c_str(),
                rows.textValue("poilocalmapobjid").c_str(),
                rows.textValue("poiimageorvaneid").c_str(),
                rows.textValue("poiimageuniqueid").c_str(),
                static_cast<long long>(rows.int64Value("poi_image_persistState")));
    printPhotoFile("large", base::files::join(ORVHubPOIImage::getLargeImagePath(), name), true);
    printPhotoFile("preview", base::files::join(ORVHubPOIImage::getPreviewImagePath(), name),
                   false);
    ++printed;
  });
  // Still 0 when the table had no row, so a photo whose row wasn't written gives exit code 1.
  // Missing files are reported in the output but don't change the code.
  return printed == 1 ? 0 : 1;
}

}  // namespace orvhubtool
