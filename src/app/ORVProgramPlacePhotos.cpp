#include "app/ORVProgramPlacePhotos.h"

#include <atomic>
#include <map>
#include <utility>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVImageSingleton.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/gfx/ImageIO.h"
#include "userdata/ui/ORVHubGuideUser.h"

namespace {

constexpr const char* kPhotosLog = "photos";

// A Hub user as the author of a photo.
class HubPhotoAuthor final : public ORVPlacePhotoAuthor {
 public:
  explicit HubPhotoAuthor(std::shared_ptr<ORVHubUser> user) : user_(std::move(user)) {}

  // A picture of their own on the Hub that is not stored, or changed since.
  bool needUserImageDownload() const override {
    if (!user_->hasCustomPicture()) return false;
    const auto bytes = user_->picture();
    return !bytes || bytes->empty() || user_->changedUserPicture();
  }
  // The stored custom picture, else the default avatar.
  ui::Image userImage() const override { return ORVHubGuideUser(user_).userImage(); }
  bool mainUser() const override { return user_->mainUser(); }
  std::optional<std::string> name() const override { return user_->name(); }

 private:
  const std::shared_ptr<ORVHubUser> user_;
};

// A Hub photo record as the gallery shows it.
class HubPhoto final : public ORVPlacePhoto {
 public:
  HubPhoto(std::shared_ptr<ORVHubPOIImage> record, std::shared_ptr<ORVPlacePhotoAuthor> author)
      : record_(std::move(record)), author_(std::move(author)) {}

  // The stored preview. A missing one is not fetched from the Hub here: the
  // gallery keeps its placeholder for it.
  ui::Image getPreviewImage() override {
    const auto path = record_->getImageFileName(ORVHubPOIImage::kPreview);
    const auto bytes = path ? base::files::readFile(*path) : std::nullopt;
    if (!bytes) {
      if (!reported_.exchange(true)) {
        base::logInfo(kPhotosLog) << "no stored preview of photo "
                                  << record_->fileName().value_or("without file name")
                                  << "; the placeholder stays";
      }
      return {};
    }
    ui::Image preview = gfx::decodeImageWithinPixelLimit(*bytes, kMaxPreviewPixels);
    if (preview.isNull() && !reported_.exchange(true)) {
      base::logWarning(kPhotosLog)
          << "the preview " << *path << " is damaged; the placeholder stays";
    }
    return preview;
  }
  std::shared_ptr<ORVPlacePhotoAuthor> user() const override { return author_; }
  bool likedByMyself() const override { return record_->values().likedByMyself.value_or(false); }

  const std::shared_ptr<ORVHubPOIImage>& record() const { return record_; }

 private:
  // A preview is 640 x 480; anything far larger is not one.
  static constexpr std::int64_t kMaxPreviewPixels = 4000LL * 3000;

  const std::shared_ptr<ORVHubPOIImage> record_;
  const std::shared_ptr<ORVPlacePhotoAuthor> author_;
  std::atomic<bool> reported_{false};
};

// The records as gallery photos, each with its author: the active user for
// the own photos, else the stored user of that local id; none without one.
std::optional<ORVPlacePhotoList> galleryPhotos(const ORVHubPOIImageList& records) {
  if (records.empty()) return std::nullopt;
  const auto self = ORVHubObjectController::sharedInstance()->activeUser();
  std::map<std::int64_t, std::shared_ptr<ORVPlacePhotoAuthor>> authors;
  ORVPlacePhotoList photos;
  for (const auto& record : records) {
    if (!record) continue;
    std::shared_ptr<ORVPlacePhotoAuthor> author;
    if (const auto userId = record->values().poiUserId) {
      auto& known = authors[*userId];
      if (!known) {
        auto user = self && self->id() == userId ? self : ORVHubUser::initWithLocalID(*userId);
        if (user) known = std::make_shared<HubPhotoAuthor>(std::move(user));
      }
      author = known;
    }
    photos.push_back(std::make_shared<HubPhoto>(record, std::move(author)));
  }
  return photos;
}

}  // namespace

std::optional<ORVPlacePhotoList> ORVProgramPlacePhotos::getAllPOIImages(
    const ORVGenericMapObject& place) {
  // The Hub's fetch needs the place beyond this call; a place nobody holds
  // gets the index's photos only.
  auto held = std::const_pointer_cast<ORVGenericMapObject>(place.weak_from_this().lock());
  if (!held) return imagesForMapObject(place);
  const auto records = ORVHubObjectController::getAllPOIImages(held);
  return records ? galleryPhotos(*records) : std::nullopt;
}

std::optional<ORVPlacePhotoList> ORVProgramPlacePhotos::imagesForMapObject(
    const ORVGenericMapObject& place) {
  return galleryPhotos(ORVImageSingleton::sharedInstance()->imagesForMapObject(place));
}

void ORVProgramPlacePhotos::likePOIImage(const std::shared_ptr<ORVPlacePhoto>& photo) {
  if (const auto hubPhoto = std::dynamic_pointer_cast<HubPhoto>(photo)) {
    ORVHubObjectController::likePOIImage(hubPhoto->record());
  }
}

void ORVProgramPlacePhotos::storePOIImage(const std::shared_ptr<ORVMapObject>& place,
                                          const ui::Image& image, const nlohmann::json& metadata) {
  const std::optional<nlohmann::json> properties = metadata.is_object() && !metadata.empty()
                                                       ? std::optional<nlohmann::json>(metadata)
                                                       : std::nullopt;
  if (!ORVHubObjectController::storePOIImage(place, image, properties)) {
    base::logWarning(kPhotosLog) << "the photo was not stored";
  }
}

void ORVProgramPlacePhotos::requestPhotosForHotel(std::int64_t, const std::shared_ptr<ORVMap>&,
                                                  std::weak_ptr<ORVHotelBookingManagerDelegate>) {
  missing_.note("the hotel photos");
}

void ORVProgramPlacePhotos::clearHotelBookingDelegate() {}

void ORVProgramPlacePhotos::importAlbums(std::weak_ptr<ORVALAssetsControllerDelegate>) {
  missing_.note("the album import");
}

std::shared_ptr<ui::ViewController> ORVProgramPlacePhotos::hotelPhotoScreen(const ui::Image&) {
  missing_.note("the full-screen hotel photo");
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVProgramPlacePhotos::userPhotoScreen(
    const std::string&, const std::shared_ptr<ORVPlacePhoto>&,
    std::weak_ptr<ORVPhotoScrollViewControllerDelegate>) {
  missing_.note("the full-screen photo viewer");
  return nullptr;
}

std::shared_ptr<ui::ViewController> ORVProgramPlacePhotos::photoUploadScreen(
    const std::shared_ptr<ORVGenericMapObject>&, const std::vector<std::shared_ptr<ORVPhotoAlbum>>&,
    std::weak_ptr<ORVMapViewPresentationDelegate>,
    std::weak_ptr<ORVPhotoUploadViewControllerDelegate>) {
  missing_.note("the photo uploader");
  return nullptr;
}
