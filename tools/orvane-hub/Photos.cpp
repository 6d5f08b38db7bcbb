#include "orvane-hub/Photos.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubServices.h"
#include "orvane-hub/SavedPlaces.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/ImageIO.h"
#include "userdata/ORVUserDataServices.h"

namespace orvhubtool {
namespace {

// "large <path>: W x H, <bytes> bytes" and, for the large copy, its metadata.
void printPhotoFile(const char* kind, const std::string& path, bool withMetadata) {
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
  nlohmann::json metadata = *properties;
  metadata.erase("PixelWidth");
  metadata.erase("PixelHeight");
  std::printf("  metadata: %s\n", metadata.dump().c_str());
}

}  // namespace

bool isPhotosCommand(const std::vector<std::string>& words) {
  return !words.empty() && words[0] == "photo";
}

bool photosCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args) {
  return words.size() == 2 && args.wholeNumber("map") && args.wholeNumber("id");
}

int runPhotosCommand(const std::vector<std::string>& words, const base::CommandLine& args) {
  ORVQuarrixIndexFactory::install();
  ORVHubServices::install();
  ORVUserDataServices::install();
  const auto bytes = base::files::readFile(words[1]);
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
  if (!ORVHubObjectController::storePOIImage(place, image, metadata)) {
    std::fprintf(stderr, "orvane-hub: the photo could not be stored\n");
    return 1;
  }
  // The row, the caches and the notification follow in the background.
  base::drainGlobalQueues();

  int printed = 0;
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
  return printed == 1 ? 0 : 1;
}

}  // namespace orvhubtool
