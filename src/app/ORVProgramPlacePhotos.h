#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "placedetail/ORVPlacePhotoServices.h"
#include "shell/ui/ORVTableLazyLoadService.h"

class ORVHubPOIImage;

// The place screen's photo services in the program, over the Hub's place
// photos: the photo list of a place (the index's, with a fetch of the Hub's
// in the background), the photo index, likes, storing a new photo and the
// full-screen viewer of a user photo or a hotel photo, the album import of
// the installed photo library and the photo uploader. A photo's preview is
// its stored preview file, else the one downloaded from the Hub (on the
// gallery's background thread); an author's picture downloads through the
// lists' user-picture downloads. A hotel's photos are asked of the shared
// hotel booking manager, with the place screen as the one that hears the
// answer. Main thread, but the photo lists and previews, which are read on
// background threads.
class ORVProgramPlacePhotos final : public ORVPlacePhotoServices {
 public:
  // Registers the layouts of the viewer and of the album screens.
  ORVProgramPlacePhotos();

  // Installs the device's photo library on the folder, else on the user's
  // pictures folder. Main thread, at start-up.
  static void installPhotoLibrary(const std::optional<std::string>& folder);

  // The picture download of a photo author from these services (null for
  // any other user): the Hub user's download, whose answers name the author.
  static std::shared_ptr<ORVLazyImageDownload> makeAuthorPictureDownload(
      const std::shared_ptr<ORVLazyLoadUser>& user, const ui::IndexPath& indexPath,
      std::weak_ptr<ORVLazyImageDownloadDelegate> delegate, int pictureSize);
  // The Hub record behind a photo of these services (null for any other).
  static std::shared_ptr<ORVHubPOIImage> recordOf(const std::shared_ptr<ORVPlacePhoto>& photo);

  std::optional<ORVPlacePhotoList> getAllPOIImages(const ORVGenericMapObject& place) override;
  std::optional<ORVPlacePhotoList> imagesForMapObject(const ORVGenericMapObject& place) override;
  void likePOIImage(const std::shared_ptr<ORVPlacePhoto>& photo) override;
  void storePOIImage(const std::shared_ptr<ORVMapObject>& place, const ui::Image& image,
                     const nlohmann::json& metadata) override;

  void requestPhotosForHotel(std::int64_t hotelId, const std::shared_ptr<ORVMap>& map,
                             std::weak_ptr<ORVHotelBookingManagerDelegate> delegate) override;
  void clearHotelBookingDelegate() override;
  void importAlbums(std::weak_ptr<ORVALAssetsControllerDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> hotelPhotoScreen(const ui::Image& image) override;
  std::shared_ptr<ui::ViewController> userPhotoScreen(
      const std::string& layout, const std::shared_ptr<ORVPlacePhoto>& photo,
      std::weak_ptr<ORVPhotoScrollViewControllerDelegate> delegate) override;
  std::shared_ptr<ui::ViewController> photoUploadScreen(
      const std::shared_ptr<ORVGenericMapObject>& place,
      const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albums,
      std::weak_ptr<ORVMapViewPresentationDelegate> mapScreen,
      std::weak_ptr<ORVPhotoUploadViewControllerDelegate> delegate) override;

 private:
  class HotelPhotoAnswers;
  // The answers of the last hotel photo request (the manager holds them
  // weakly).
  std::shared_ptr<HotelPhotoAnswers> hotelPhotoAnswers_;
};
