#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ORVMissingFeatureLog.h"
#include "placedetail/ORVPlacePhotoServices.h"

// The place screen's photo services in the program, over the Hub's place
// photos: the photo list of a place (the index's, with a fetch of the Hub's
// in the background), the photo index, likes and storing a new photo. A
// photo's preview is its stored preview file; a missing or damaged one
// leaves the gallery's placeholder (logged once per photo). The hotel
// photos, the album import and the full-screen and uploader screens come
// later: until then they give nothing, logged once each. Main thread, but
// the photo lists and previews, which are read on background threads.
class ORVProgramPlacePhotos final : public ORVPlacePhotoServices {
 public:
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
  ORVMissingFeatureLog missing_{"photos"};
};
