#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ratings/ORVALAssetsController.h"
#include "ratings/ORVPhotoAlbum.h"
#include "ratings/screens/ORVPhotoScreenDelegates.h"
#include "shell/ui/ORVAsyncImageView.h"
#include "shell/ui/ORVTableLazyLoadService.h"

class ORVGenericMapObject;
class ORVMap;
class ORVMapObject;
class ORVMapViewPresentationDelegate;
namespace ui {
class ViewController;
}

// The author of a place photo as the gallery shows it: the Hub's user record
// provides it (its picture, and whether it is the signed-in user).
class ORVPlacePhotoAuthor : public ORVLazyLoadUser {
 public:
  virtual bool mainUser() const = 0;
  virtual std::optional<std::string> name() const = 0;
};

// A user photo of a place: the Hub's photo record. Its preview is what the
// gallery pages show.
class ORVPlacePhoto : public ORVPOIImagePreview {
 public:
  virtual std::shared_ptr<ORVPlacePhotoAuthor> user() const = 0;
  virtual bool likedByMyself() const = 0;
};

using ORVPlacePhotoList = std::vector<std::shared_ptr<ORVPlacePhoto>>;

// The hotel booking manager's answer to a hotel's photo request, on the main
// thread.
class ORVHotelBookingManagerDelegate {
 public:
  virtual ~ORVHotelBookingManagerDelegate() = default;
  // At least one address.
  virtual void hotelBookingManagerDidFinishLoadingImageURLsForHotel(
      const std::vector<std::string>& urls, const std::shared_ptr<ORVGenericMapObject>& hotel) = 0;
  virtual void hotelBookingManagerDidFailLoadingImageURLsForHotel(
      const std::shared_ptr<ORVGenericMapObject>& hotel) = 0;
};

// What the place screen's photo galleries use of the modules that keep and
// show place photos: the Hub's photo operations and photo index, the hotel
// booking manager's photo request, the device's album importer and the
// full-screen photo and uploader screens. The program installs what exists;
// without them a place shows no photos and no hotel gallery, and the photo
// button only logs a line. Main thread, but the photo lists, which are read
// on a background thread.
class ORVPlacePhotoServices {
 public:
  virtual ~ORVPlacePhotoServices() = default;

  // The photos of the place known on the device (nothing when none) and,
  // in the background, a fetch of the whole list from the Hub, which ends in
  // "mapObjectImagesLoadingFinished" or "mapObjectNoImagesAvailable".
  virtual std::optional<ORVPlacePhotoList> getAllPOIImages(const ORVGenericMapObject& place) = 0;
  // The place's photos in the photo index: the main user's first, newest
  // first, deleted ones left out (nothing when the index has none).
  virtual std::optional<ORVPlacePhotoList> imagesForMapObject(const ORVGenericMapObject& place) = 0;
  // The photo becomes liked by the user (its count grows), is stored as
  // changed and a push to the Hub is requested.
  virtual void likePOIImage(const std::shared_ptr<ORVPlacePhoto>& photo) = 0;
  // Keeps the photo of the place with its metadata, records it, uploads it in
  // the background and posts "mapObjectImageSaveFinished".
  virtual void storePOIImage(const std::shared_ptr<ORVMapObject>& place, const ui::Image& image,
                             const nlohmann::json& metadata) = 0;

  // Asks the hotel partner, for `map`, for the photo addresses of the hotel
  // with this id; the answer goes to the delegate.
  virtual void requestPhotosForHotel(std::int64_t hotelId, const std::shared_ptr<ORVMap>& map,
                                     std::weak_ptr<ORVHotelBookingManagerDelegate> delegate) = 0;
  // The hotel manager forgets the delegate (the screen goes).
  virtual void clearHotelBookingDelegate() = 0;

  // Reads the device's photo albums; the answer goes to the delegate.
  virtual void importAlbums(std::weak_ptr<ORVALAssetsControllerDelegate> delegate) = 0;

  // The full-screen view of a downloaded hotel photo.
  virtual std::shared_ptr<ui::ViewController> hotelPhotoScreen(const ui::Image& image) = 0;
  // The full-screen view of a user photo, from the layout named.
  virtual std::shared_ptr<ui::ViewController> userPhotoScreen(
      const std::string& layout, const std::shared_ptr<ORVPlacePhoto>& photo,
      std::weak_ptr<ORVPhotoScrollViewControllerDelegate> delegate) = 0;
  // The photo uploader of the place over the albums; `mapScreen` is the map
  // screen when the place screen was opened from it.
  virtual std::shared_ptr<ui::ViewController> photoUploadScreen(
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albums,
      std::weak_ptr<ORVMapViewPresentationDelegate> mapScreen,
      std::weak_ptr<ORVPhotoUploadViewControllerDelegate> delegate) = 0;

  // The services in force (null: none installed).
  static std::shared_ptr<ORVPlacePhotoServices> current();
  static void install(std::shared_ptr<ORVPlacePhotoServices> services);
};
