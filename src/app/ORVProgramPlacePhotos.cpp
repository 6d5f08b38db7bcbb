/*
 * Adapts Hub photo records, the hotel booking manager and the photo screens to what the place
 * screen expects. Records become HubPhoto objects through galleryPhotos, with their users wrapped
 * as HubPhotoAuthor; recordOf and makeAuthorPictureDownload later cast back to those private types
 * to reach the Hub object inside. Hotel answers come back through a small relay that this object
 * owns, since the manager does not keep it alive. Screens are built here and returned to the
 * caller.
 */
#include "app/ORVProgramPlacePhotos.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "accounts/ORVHubUserImagedownload.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVImageSingleton.h"
#include "placedetail/ORVPhotoFolderViewController.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "platform/base/Log.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PhotoLibrary.h"
#include "ratings/ORVALAssetsController.h"
#include "ratings/screens/ORVPhotoAlbumScreenLayouts.h"
#include "ratings/screens/ORVPhotoScreenLayouts.h"
#include "ratings/screens/ORVPhotoScrollViewController.h"
#include "ratings/screens/ORVPhotoUploadViewController.h"

namespace {

constexpr const char* kPhotosLog = "photos";

// A Hub user as the author of a photo.
class HubPhotoAuthor final : public ORVPlacePhotoAuthor {
 public:
  explicit HubPhotoAuthor(std::shared_ptr<ORVHubUser> user) : user_(std::move(user)) {}

  bool needUserImageDownload() const override { return user_->needUserImageDownload(); }
  ui::Image userImage() const override { return user_->userImage(); }
  bool mainUser() const override { return user_->mainUser(); }
  std::optional<std::string> name() const override { return user_->name(); }

  // The way back from the gallery's author to the Hub user, which the Hub's picture download needs
  // in AuthorPictureDownload::start.
  const std::shared_ptr<ORVHubUser>& hubUser() const { return user_; }

 private:
  const std::shared_ptr<ORVHubUser> user_;
};

// The download of an author's picture: the Hub user's own picture download,
// whose answers name the author the gallery knows.
class AuthorPictureDownload final : public ORVLazyImageDownload,
                                    public ORVLazyImageDownloadDelegate,
                                    public std::enable_shared_from_this<AuthorPictureDownload> {
 public:
  // Only stores its arguments. The inner download cannot be made here, because weak_from_this
  // yields an empty pointer until a shared_ptr owns the object.
  AuthorPictureDownload(std::shared_ptr<HubPhotoAuthor> author, ui::IndexPath indexPath,
                        std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize)
      : author_(std::move(author)),
        indexPath_(indexPath),
        delegate_(std::move(delegate)),
        pictureSize_(pictureSize) {}

  ui::IndexPath indexPathInTableView() const override { return indexPath_; }
  // The first start creates the inner download with this object as its delegate, and later starts
  // reuse it. The object must therefore be owned by a shared_ptr, as makeAuthorPictureDownload
  // arranges.
  void start() override {
    if (!download_) {
      download_ = ORVHubUserImagedownload::makeUserImageDownload(author_->hubUser(), indexPath_,
                                                                 weak_from_this(), pictureSize_);
    }
    if (download_) download_->start();
  }
  // Before the first start there is nothing to cancel. The inner download is kept afterwards, so
  // another start goes to the same one.
  void cancelDownload() override {
    if (download_) download_->cancelDownload();
  }

  void userImageDidLoad(const ui::IndexPath& indexPath) override {
    if (const auto delegate = delegate_.lock()) delegate->userImageDidLoad(indexPath);
  }
  // The Hub user reported by the inner download is ignored and author_ is passed instead, because
  // the gallery holds the wrapper and would not find its row by the bare Hub user.
  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>&) override {
    if (const auto delegate = delegate_.lock()) delegate->userImageLoaded(author_);
  }

 private:
  const std::shared_ptr<HubPhotoAuthor> author_;
  const ui::IndexPath indexPath_;
  const std::weak_ptr<ORVLazyImageDownloadDelegate> delegate_;
  const int pictureSize_;
  std::shared_ptr<ORVLazyImageDownload> download_;
};

// A Hub photo record as the gallery shows it.
class HubPhoto final : public ORVPlacePhoto {
 public:
  HubPhoto(std::shared_ptr<ORVHubPOIImage> record, std::shared_ptr<ORVPlacePhotoAuthor> author)
      : record_(std::move(record)), author_(std::move(author)) {}

  // The stored preview, else the one downloaded from the Hub and kept. The
  // gallery keeps its placeholder when neither gives a picture.
  ui::Image getPreviewImage() override {
    ui::Image preview = record_->getPreviewImage();
    // The exchange is reached only for a null preview and lets the first caller through, so each
    // photo logs once even when several threads ask. The preview itself is requested again on
    // every call, so a picture that arrives later is still returned.
    if (preview.isNull() && !reported_.exchange(true)) {
      base::logInfo(kPhotosLog) << "no preview of photo "
                                << record_->fileName().value_or("without file name")
                                << "; the placeholder stays";
    }
    return preview;
  }
  std::shared_ptr<ORVPlacePhotoAuthor> user() const override { return author_; }
  // A record that carries no like information counts as not liked.
  bool likedByMyself() const override { return record_->values().likedByMyself.value_or(false); }

  const std::shared_ptr<ORVHubPOIImage>& record() const { return record_; }

 private:
  const std::shared_ptr<ORVHubPOIImage> record_;
  const std::shared_ptr<ORVPlacePhotoAuthor> author_;
  std::atomic<bool> reported_{false};
};

// The records as gallery photos, each with its author (the record's user);
// none without one. Photos of one author share one author object.
std::optional<ORVPlacePhotoList> galleryPhotos(const ORVHubPOIImageList& records) {
  // No records gives nullopt rather than an empty list. A list of nothing but null records passes
  // this test and gives an empty list.
  if (records.empty()) return std::nullopt;
  // Keyed by the user object's address, so sharing depends on records pointing at the same
  // ORVHubUser. Three records with users A, A and B give three photos and two authors. The
  // wrappers in the map hold their users, so an address cannot be reused while the loop runs.
  std::map<ORVHubUser*, std::shared_ptr<ORVPlacePhotoAuthor>> authors;
  ORVPlacePhotoList photos;
  for (const auto& record : records) {
    if (!record) continue;
    std::shared_ptr<ORVPlacePhotoAuthor> author;
    if (auto user = record->user()) {
      // The lookup inserts a null entry for a user not met before, and the reference lets the next
      // line fill it in place. The key is read before user is moved from.
      auto& known = authors[user.get()];
      if (!known) known = std::make_shared<HubPhotoAuthor>(std::move(user));
      author = known;
    }
    // A record without a user still becomes a photo; its user() then returns null, which readers
    // have to expect.
    photos.push_back(std::make_shared<HubPhoto>(record, std::move(author)));
  }
  return photos;
}

}  // namespace

// The hotel booking manager's photo answers, handed to the place screen that
// asked. The screen does not look at the hotel, so none is named.
class ORVProgramPlacePhotos::HotelPhotoAnswers final : public ORVHotelBookingSearchManagerDelegate {
 public:
  explicit HotelPhotoAnswers(std::weak_ptr<ORVHotelBookingManagerDelegate> screen)
      : screen_(std::move(screen)) {}

  void hotelBookingManagerDidFinishLoadingImageURLsForHotel(ORVHotelBookingSearchManager&,
                                                            const std::vector<std::string>& urls,
                                                            std::int64_t) override {
    // The screen is held weakly, so an answer that arrives after it has closed is dropped.
    if (const auto screen = screen_.lock()) {
      screen->hotelBookingManagerDidFinishLoadingImageURLsForHotel(urls, nullptr);
    }
  }
  void hotelBookingManagerDidFailLoadingImageURLsForHotel(ORVHotelBookingSearchManager&,
                                                          std::int64_t) override {
    if (const auto screen = screen_.lock()) {
      screen->hotelBookingManagerDidFailLoadingImageURLsForHotel(nullptr);
    }
  }

 private:
  const std::weak_ptr<ORVHotelBookingManagerDelegate> screen_;
};

ORVProgramPlacePhotos::ORVProgramPlacePhotos() {
  // The full-screen viewer and the uploader's album screens open blank
  // without their layouts.
  ORVPhotoScreenLayouts::registerLayouts();
  ORVPhotoAlbumScreenLayouts::registerLayouts();
}

void ORVProgramPlacePhotos::installPhotoLibrary(const std::optional<std::string>& folder) {
  // --photos, else the folder the user chose in "Add Photo", else the
  // pictures folder.
  const auto chosen =
      base::UserDefaults::standard().stringForKey(ORVPhotoFolderViewController::kFolderKey);
  // A folder passed in wins outright, even over a stored choice. With no folder and a stored
  // choice of "/pictures/trip", that path is used; a stored but empty choice falls through to the
  // default.
  const std::string where = folder                       ? *folder
                            : chosen && !chosen->empty() ? *chosen
                                                         : device::PhotoLibrary::defaultFolder();
  base::logInfo(kPhotosLog) << "photo library: " << where;
  device::PhotoLibrary::install(std::make_shared<device::PhotoLibrary>(where));
}

std::shared_ptr<ORVLazyImageDownload> ORVProgramPlacePhotos::makeAuthorPictureDownload(
    const std::shared_ptr<ORVLazyLoadUser>& user, const ui::IndexPath& indexPath,
    std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize) {
  // The cast fails for null and for users that did not come from galleryPhotos.
  // ORVProgramPictureDownloads relies on the null result to fall back to the ordinary user
  // download.
  auto author = std::dynamic_pointer_cast<HubPhotoAuthor>(user);
  if (!author) return nullptr;
  return std::make_shared<AuthorPictureDownload>(std::move(author), indexPath, std::move(delegate),
                                                 pictureSize);
}

std::shared_ptr<ORVHubPOIImage> ORVProgramPlacePhotos::recordOf(
    const std::shared_ptr<ORVPlacePhoto>& photo) {
  // Photos of another implementation, and null, give null here, which likePOIImage and
  // userPhotoScreen both treat as nothing to do.
  const auto hubPhoto = std::dynamic_pointer_cast<HubPhoto>(photo);
  return hubPhoto ? hubPhoto->record() : nullptr;
}

std::optional<ORVPlacePhotoList> ORVProgramPlacePhotos::getAllPOIImages(
    const ORVGenericMapObject& place) {
  // The Hub's fetch needs the place beyond this call; a place nobody holds
  // gets the index's photos only.
  auto held = std::const_pointer_cast<ORVGenericMapObject>(place.weak_from_this().lock());
  if (!held) return imagesForMapObject(place);
  const auto records = ORVHubObjectController::getAllPOIImages(held);
  // Both a missing result and an empty one end as nullopt, the latter inside galleryPhotos, so the
  // caller has one case for no photos.
  return records ? galleryPhotos(*records) : std::nullopt;
}

std::optional<ORVPlacePhotoList> ORVProgramPlacePhotos::imagesForMapObject(
    const ORVGenericMapObject& place) {
  // Each call wraps the records afresh. Photo and author objects from two calls differ even for
  // the same record, so compare photos through recordOf and not by pointer.
  return galleryPhotos(ORVImageSingleton::sharedInstance()->imagesForMapObject(place));
}

void ORVProgramPlacePhotos::likePOIImage(const std::shared_ptr<ORVPlacePhoto>& photo) {
  if (const auto record = recordOf(photo)) ORVHubObjectController::likePOIImage(record);
}

void ORVProgramPlacePhotos::storePOIImage(const std::shared_ptr<ORVMapObject>& place,
                                          const ui::Image& image, const nlohmann::json& metadata) {
  // Only a JSON object with at least one entry is passed on. Null, an array or {} all become
  // nullopt, so the store sees one form of no metadata.
  const std::optional<nlohmann::json> properties = metadata.is_object() && !metadata.empty()
                                                       ? std::optional<nlohmann::json>(metadata)
                                                       : std::nullopt;
  // The method returns nothing, so a failure shows up in the log alone and the caller is not told.
  if (!ORVHubObjectController::storePOIImage(place, image, properties)) {
    base::logWarning(kPhotosLog) << "the photo was not stored";
  }
}

void ORVProgramPlacePhotos::requestPhotosForHotel(
    std::int64_t hotelId, const std::shared_ptr<ORVMap>& map,
    std::weak_ptr<ORVHotelBookingManagerDelegate> delegate) {
  const auto manager = ORVHotelBookingSearchManager::sharedInstance();
  // Kept in the member because the manager's hold is weak; a local relay would vanish before the
  // answer came. A new request replaces the relay of the previous one, whose screen then no longer
  // hears answers through it.
  hotelPhotoAnswers_ = std::make_shared<HotelPhotoAnswers>(std::move(delegate));
  manager->setMap(map);
  // Map and delegate are both set before the request goes out, so that even an immediate answer
  // has a receiver.
  manager->setDelegate(hotelPhotoAnswers_);
  manager->requestPhotosForHotel(hotelId);
}

void ORVProgramPlacePhotos::clearHotelBookingDelegate() {
  // Only the place screen's own answers: a hotel search screen that took the
  // manager since keeps it.
  if (!hotelPhotoAnswers_) return;
  const auto manager = ORVHotelBookingSearchManager::sharedInstance();
  if (manager->delegate() == hotelPhotoAnswers_) manager->setDelegate({});
  // The relay is dropped even when the manager already serves another delegate, and a second call
  // then returns at the first test.
  hotelPhotoAnswers_.reset();
}

void ORVProgramPlacePhotos::importAlbums(std::weak_ptr<ORVALAssetsControllerDelegate> delegate) {
  const auto reader = ORVALAssetsController::sharedInstance();
  // Set before the import starts, so that its results have somewhere to go. The reader is a shared
  // instance, so this replaces the delegate set by an earlier import.
  reader->setAssetsDelegate(std::move(delegate));
  reader->importAlbums();
}

std::shared_ptr<ui::ViewController> ORVProgramPlacePhotos::hotelPhotoScreen(
    const ui::Image& image) {
  return ORVPhotoScrollViewController::hotelPhotoScreen(image);
}

std::shared_ptr<ui::ViewController> ORVProgramPlacePhotos::userPhotoScreen(
    const std::string& layout, const std::shared_ptr<ORVPlacePhoto>& photo,
    std::weak_ptr<ORVPhotoScrollViewControllerDelegate> delegate) {
  const auto record = recordOf(photo);
  // Without a Hub record there is nothing for the viewer to show, so the caller gets null and must
  // check before presenting.
  if (!record) return nullptr;
  return ORVPhotoScrollViewController::userPhotoScreen(layout, record, std::move(delegate));
}

std::shared_ptr<ui::ViewController> ORVProgramPlacePhotos::photoUploadScreen(
    const std::shared_ptr<ORVGenericMapObject>& place,
    const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albums,
    std::weak_ptr<ORVMapViewPresentationDelegate> mapScreen,
    std::weak_ptr<ORVPhotoUploadViewControllerDelegate> delegate) {
  // The uploader is fully configured before it is returned, and presenting it is left to the
  // caller. Map screen and delegate are passed as weak pointers, so their owners have to keep them
  // alive while the uploader is open.
  auto uploader = std::make_shared<ORVPhotoUploadViewController>();
  uploader->setMapObject(place);
  uploader->setAlbumArray(albums);
  uploader->setMapViewControllerDelegate(std::move(mapScreen));
  uploader->setPhotoUploadDelegate(std::move(delegate));
  return uploader;
}
