#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ui/ScrollView.h"
#include "platform/ui/Types.h"
#include "ratings/ORVPhotoAlbum.h"
#include "ratings/screens/ORVImageImportController.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"
#include "shell/ui/ORVUIViewController.h"

class ORVGenericMapObject;
class ORVMapViewPresentationDelegate;
class ORVPhotoUploadViewControllerDelegate;
namespace ui {
class ImageView;
class NavigationController;
}  // namespace ui

// "Photo uploader screen": the user chooses one photo of a place from the
// photo library's albums (opening on the album used last) or, where the
// device has one, from the camera, looks at it in a zoomable preview above
// the grid and hands it with its metadata to the screen that opened it with
// "Use". Main thread.
class ORVPhotoUploadViewController : public ORVUIViewController,
                                     public ORVPhotoCollectionViewControllerDelegate,
                                     public ORVImageImportControllerDelegate,
                                     public ui::ScrollViewDelegate {
 public:
  explicit ORVPhotoUploadViewController(std::string nibName = {});
  ~ORVPhotoUploadViewController() override;

  void setMapObject(std::shared_ptr<ORVGenericMapObject> place) { mapObject_ = std::move(place); }
  const std::shared_ptr<ORVGenericMapObject>& mapObject() const { return mapObject_; }
  void setAlbumArray(std::vector<std::shared_ptr<ORVPhotoAlbum>> albums) {
    albumArray_ = std::move(albums);
  }
  void setMapViewControllerDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewControllerDelegate_ = std::move(delegate);
  }
  void setPhotoUploadDelegate(std::weak_ptr<ORVPhotoUploadViewControllerDelegate> delegate) {
    photoUploadDelegate_ = std::move(delegate);
  }

  // The preview's height on this device and orientation.
  double previewHeight() const;
  // The zoom at which the whole photo fits the preview.
  double calcMinZoom(const ui::Size& photoSize) const;

  void cancelButtonPressed();
  void cameraButtonPressed(ui::Object* sender);
  void usePhoto();

  // ORVPhotoCollectionViewControllerDelegate
  void collectionViewPhotoSelectedWithMetaData(const ui::Image& image,
                                               const nlohmann::json& metadata) override;
  void collectionViewPhotoDeselected() override;
  // ORVImageImportControllerDelegate
  bool imageImportControllerFinishedWithImageWithMetaDataDictionary(
      const ui::Image& image, const std::optional<nlohmann::json>& metadata) override;

 private:
  std::shared_ptr<ORVGenericMapObject> mapObject_;
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albumArray_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewControllerDelegate_;
  std::weak_ptr<ORVPhotoUploadViewControllerDelegate> photoUploadDelegate_;
  std::shared_ptr<ui::NavigationController> photoAlbumNavigationController_;
  std::shared_ptr<ORVImageImportController> imageImportController_;
  std::shared_ptr<ui::ScrollView> photoScrollView_;
  std::shared_ptr<ui::ImageView> selectedPhotoImageView_;
  ui::Image selectedPhoto_;
  nlohmann::json metaDataDictionaryOfSelectedPhoto_;
};
