/*
 * Presents the system camera and turns its result into one delegate call. On a shot, the metadata
 * is copied and given the GPS block, the photo is written to the album, and the delegate hears of
 * it once the picker has been dismissed. The album step reports its failures to the log and
 * returns normally, so delivery does not depend on it. The object must be owned by a shared_ptr,
 * since the picker callbacks call shared_from_this().
 */
#include "ratings/screens/ORVCameraController.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/base/Log.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/ui/ViewController.h"
#include "shell/ORVCLLocation.h"

namespace {

constexpr const char* kCameraLog = "camera";

// A time (seconds since 1970) in UTC with a strftime format.
std::string utcText(double seconds, const char* format) {
  // Rounds down so that times before 1970 fall into the right second: -0.5 becomes -1, where a
  // plain cast would give 0.
  const std::time_t t = static_cast<std::time_t>(std::floor(seconds));
  std::tm parts{};
  // A time that cannot be split into calendar fields gives an empty string. So does text too long
  // for the buffer, as strftime then returns 0; the two formats used here need 10 and 8
  // characters.
  if (!gmtime_r(&t, &parts)) return {};
  char buffer[32];
  const std::size_t n = std::strftime(buffer, sizeof buffer, format, &parts);
  return std::string(buffer, n);
}

}  // namespace

ORVCameraController::ORVCameraController() = default;
ORVCameraController::~ORVCameraController() = default;

void ORVCameraController::showCamera() {
  if (!currentViewController_) {
    base::logWarning(kCameraLog) << "no screen to present the camera from";
    return;
  }
  auto picker = std::make_shared<ui::ImagePickerController>();
  picker->setSourceType(ui::ImagePickerSourceType::Camera);
  picker->setCameraDevice(useFrontCamera_ ? ui::ImagePickerCameraDevice::Front
                                          : ui::ImagePickerCameraDevice::Rear);
  picker->setPickerDelegate(weak_from_this());
  picker->setAllowsEditing(false);
  picker->setShowsCameraControls(true);
  picker->setToolbarHidden(true);
  picker->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
  picker_ = picker;
  currentViewController_->presentViewControllerAnimatedCompletion(picker, true, nullptr);
}

nlohmann::json& ORVCameraController::addLocationToExifDataDictionaryAndOrientation(
    nlohmann::json& metadata, gfx::ImageOrientation) {
  auto location = ORVCLLocation::sharedInstance();
  return addLocationToExifDataDictionary(metadata, location->currentLocation(),
                                         location->currentHeading());
}

nlohmann::json& ORVCameraController::addLocationToExifDataDictionary(
    nlohmann::json& metadata, const std::optional<device::Location>& location,
    const std::optional<device::Heading>& heading) {
  // Without a fix the metadata is returned untouched, even when it is not an object.
  if (!location) return metadata;
  // Indexing a JSON array, string or number by key would throw, so such a value is replaced by an
  // empty object.
  if (!metadata.is_object()) metadata = nlohmann::json::object();
  nlohmann::json gps = nlohmann::json::object();
  // An altitude that is not a number leaves out both altitude fields.
  if (!std::isnan(location->altitude)) {
    // The value is stored without its sign, which goes into the reference: -12.5 becomes 12.5 with
    // "1". Latitude and longitude work the same way, so -33.5 degrees of latitude becomes 33.5
    // with "S".
    gps["Altitude"] = static_cast<float>(std::fabs(location->altitude));
    gps["AltitudeRef"] = location->altitude < 0 ? "1" : "0";
  }
  // The stamps carry the time of the fix, not of the shot, in UTC.
  gps["DateStamp"] = utcText(location->timestamp, "%Y:%m:%d");
  // A missing or negative true heading is written as 0.
  const double trueHeading = heading && heading->trueHeading >= 0 ? heading->trueHeading : 0;
  gps["ImgDirection"] = static_cast<float>(trueHeading);
  gps["ImgDirectionRef"] = "T";
  const double latitude = location->coordinate.latitude;
  const double longitude = location->coordinate.longitude;
  gps["LatitudeRef"] = latitude < 0 ? "S" : "N";
  gps["Latitude"] = static_cast<float>(std::fabs(latitude));
  gps["LongitudeRef"] = longitude < 0 ? "W" : "E";
  gps["Longitude"] = static_cast<float>(std::fabs(longitude));
  gps["TimeStamp"] = utcText(location->timestamp, "%H:%M:%S");
  // Replaces a GPS block the camera may have supplied as a whole; old and new fields are not
  // merged.
  metadata["{GPS}"] = std::move(gps);
  return metadata;
}

void ORVCameraController::saveToCameraRoll(const ui::Image& image, const nlohmann::json& metadata) {
  auto library = photoLibrary_ ? photoLibrary_ : device::PhotoLibrary::installed();
  if (!library) {
    base::logWarning(kCameraLog) << "no photo library: the photo is not saved to the camera roll";
    return;
  }
  auto written = library->writeImageToSavedPhotosAlbum(image, metadata);
  if (!written) {
    base::logWarning(kCameraLog) << "the photo could not be saved to the camera roll: "
                                 << written.error();
    return;
  }
  if (!library->assetForURL(*written))
    base::logWarning(kCameraLog) << "the photo saved to the camera roll could not be found again";
}

void ORVCameraController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ui::ImagePickerController& picker, const ui::Image& image, const nlohmann::json& metadata) {
  auto keep = shared_from_this();
  // picker_ may be the last owner of the picker, and it is reset before the dismissal below still
  // uses the reference.
  auto keepPicker = picker.self<ui::ImagePickerController>();
  nlohmann::json stamped = metadata.is_object() ? metadata : nlohmann::json::object();
  addLocationToExifDataDictionaryAndOrientation(stamped, image.orientation());
  // The photo reaches the importer whatever became of the album copy.
  saveToCameraRoll(image, stamped);
  picker_.reset();
  // The completion gets its own copies of delegate, photo and metadata and does not touch this
  // object, so it still works if the controller is gone by then.
  std::weak_ptr<ORVCameraControllerDelegate> delegate = delegate_;
  picker.dismissViewControllerAnimatedCompletion(true, [delegate, image, stamped] {
    if (auto d = delegate.lock())
      d->cameraControllerFinishedWithImageWithMetaDataDictionary(image, stamped);
  });
}

void ORVCameraController::imagePickerControllerDidCancel(ui::ImagePickerController& picker) {
  auto keep = shared_from_this();
  auto keepPicker = picker.self<ui::ImagePickerController>();
  picker_.reset();
  picker.dismissViewControllerAnimatedCompletion(true, nullptr);
  // Unlike a finished shot, a cancel is reported at once, without waiting for the dismissal to
  // complete.
  if (auto d = delegate_.lock()) d->cameraControllerDidCancel();
}
