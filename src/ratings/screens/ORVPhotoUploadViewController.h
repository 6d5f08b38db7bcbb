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

class ORVAnalytics;
class ORVGenericMapObject;
class ORVMapViewPresentationDelegate;
class ORVPhotoUploadViewControllerDelegate;
namespace ui {
class BarButtonItem;
class ImageView;
class NavigationController;
}  // namespace ui

// "Photo uploader screen": the user chooses one photo of a place from the
// photo library's albums (opening on the album used last) or, where the
// device has one, from the camera, looks at it in a zoomable preview above
// the grid and hands it with its metadata to the screen that opened it with
// "Use". The opener sets the place, the albums and the delegate before the
// view loads. Main thread.
class ORVPhotoUploadViewController : public ORVUIViewController,
                                     public ORVPhotoCollectionViewControllerDelegate,
                                     public ORVImageImportControllerDelegate,
                                     public ui::ScrollViewDelegate {
 public:
  static constexpr const char* kScreenName = "Photo uploader screen";

  explicit ORVPhotoUploadViewController(std::string nibName = {});
  ~ORVPhotoUploadViewController() override;

  void setMapObject(std::shared_ptr<ORVGenericMapObject> place) { mapObject_ = std::move(place); }
  const std::shared_ptr<ORVGenericMapObject>& mapObject() const { return mapObject_; }
  void setAlbumArray(std::vector<std::shared_ptr<ORVPhotoAlbum>> albums) {
    albumArray_ = std::move(albums);
  }
  const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albumArray() const { return albumArray_; }
  void setMapViewControllerDelegate(std::weak_ptr<ORVMapViewPresentationDelegate> delegate) {
    mapViewControllerDelegate_ = std::move(delegate);
  }
  void setPhotoUploadDelegate(std::weak_ptr<ORVPhotoUploadViewControllerDelegate> delegate) {
    photoUploadDelegate_ = std::move(delegate);
  }
  // The analytics facade the events go to (default: the shared one).
  void setAnalytics(std::shared_ptr<ORVAnalytics> analytics) { analytics_ = std::move(analytics); }

  // The preview's height on this device and orientation: 240 on a phone; on
  // a tablet 576 with the status bar upright, else 450.
  double previewHeight() const;
  // The zoom at which the whole photo fits the preview.
  double calcMinZoom(const ui::Size& photoSize) const;

  void cancelButtonPressed();
  void cameraButtonPressed(ui::Object* sender);
  void usePhoto();

  // The embedded album navigation, the preview (null before the first
  // choice), its image view, and the photo chosen last with its metadata.
  const std::shared_ptr<ui::NavigationController>& photoAlbumNavigationController() const {
    return photoAlbumNavigationController_;
  }
  const std::shared_ptr<ui::ScrollView>& photoScrollView() const { return photoScrollView_; }
  const std::shared_ptr<ui::ImageView>& selectedPhotoImageView() const {
    return selectedPhotoImageView_;
  }
  const ui::Image& selectedPhoto() const { return selectedPhoto_; }
  const nlohmann::json& metaDataDictionaryOfSelectedPhoto() const {
    return metaDataDictionaryOfSelectedPhoto_;
  }
  const std::shared_ptr<ORVImageImportController>& imageImportController() const {
    return imageImportController_;
  }

  void viewDidLoad() override;
  // On the tablet the screen's bar is light: the status bar's text is dark
  // while it is shown, and light again when it goes.
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  std::optional<std::string> orv_nameForScreenTracking() const override;

  // ORVPhotoCollectionViewControllerDelegate
  void collectionViewPhotoSelectedWithMetaData(const ui::Image& image,
                                               const nlohmann::json& metadata) override;
  void collectionViewPhotoDeselected() override;
  // ORVImageImportControllerDelegate: a camera photo ends the screen; the
  // other answers leave it as it is.
  bool imageImportControllerFinishedWithImageWithMetaDataDictionary(
      const ui::Image& image, const std::optional<nlohmann::json>& metadata) override;
  bool imageImportControllerFinishedWithScaledImage(const ui::Image&) override { return true; }
  bool imageImportControllerDidCancel() override;
  // ui::ScrollViewDelegate
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
  void scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView& scrollView, ui::View* view,
                                              double scale) override;

 private:
  std::shared_ptr<ORVAnalytics> analytics() const;
  void trackEvent(const std::string& name, std::optional<std::string> useScreen);
  void showCameraButton();
  void showUsePhotoButton();
  void dismissPhotoUploadController();
  void initUIComponents();
  void showSelectedPhotoImageView(const ui::Image& image);
  void removeSelectedPhotoImageView();
  void updateScrollViewContentInset(ui::ScrollView& scrollView, const ui::Size& photoSize,
                                    double zoom);
  // The screen on top of the album navigation (the photo grid once an
  // album is open), taking touches or not.
  void setGridTakesTouches(bool on);
  // Lets the finished import go once its answer has returned (it holds this
  // screen while it runs).
  void releaseImageImportController();

  std::shared_ptr<ORVGenericMapObject> mapObject_;
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albumArray_;
  std::weak_ptr<ORVMapViewPresentationDelegate> mapViewControllerDelegate_;
  std::weak_ptr<ORVPhotoUploadViewControllerDelegate> photoUploadDelegate_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::shared_ptr<ui::NavigationController> photoAlbumNavigationController_;
  std::shared_ptr<ORVImageImportController> imageImportController_;
  std::shared_ptr<ui::ScrollView> photoScrollView_;
  std::shared_ptr<ui::ImageView> selectedPhotoImageView_;
  std::shared_ptr<ui::BarButtonItem> rightButtonBeforeSelection_;
  ui::Image selectedPhoto_;
  nlohmann::json metaDataDictionaryOfSelectedPhoto_;
};
