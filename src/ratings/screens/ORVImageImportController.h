#pragma once

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "accounts/screens/ORVScaleAvatarViewController.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Types.h"
#include "ratings/screens/ORVCameraController.h"

class ORVMapViewPresentationDelegate;
namespace ui {
class PopoverController;
class ViewController;
}  // namespace ui

// The answers of an image import, on the main thread. A screen answers only
// those it overrides: each returns whether the screen takes the answer (the
// defaults do not, and the importer then acts as for a screen without it).
class ORVImageImportControllerDelegate {
 public:
  virtual ~ORVImageImportControllerDelegate() = default;
  // A photo that is not an avatar; the camera's metadata with the location
  // added, or nothing for a library photo.
  virtual bool imageImportControllerFinishedWithImageWithMetaDataDictionary(
      const ui::Image& image, const std::optional<nlohmann::json>& metadata) {
    (void)image, (void)metadata;
    return false;
  }
  // The square avatar cut by the scaling screen.
  virtual bool imageImportControllerFinishedWithScaledImage(const ui::Image& image) {
    (void)image;
    return false;
  }
  // The user cancelled the camera or the library picker.
  virtual bool imageImportControllerDidCancel() { return false; }
};

// Gets one photo for a screen, shot with the camera or picked from the photo
// library, and hands it back to that screen (which must implement
// ORVImageImportControllerDelegate to hear it). Phones present modal screens
// and push onto the screen's navigation; tablets use popovers pointing at
// `popoverOriginRect`. For an avatar a library photo must be at least
// 160 × 160 and every photo passes the avatar scaling screen. A screen keeps
// its importer while the import runs. Main thread.
class ORVImageImportController : public ui::ImagePickerControllerDelegate,
                                 public ui::NavigationControllerDelegate,
                                 public ORVCameraControllerDelegate,
                                 public ORVScaleAvatarViewControllerDelegate,
                                 public std::enable_shared_from_this<ORVImageImportController> {
 public:
  static constexpr int kMinimumAvatarSide = 160;
  static constexpr const char* kTooSmallMessage =
      "This photo is too small. Please select a photo of at least %ix%i pixels.";
  // The scaling screen's page in a tablet popover.
  static constexpr double kScalePageWidth = 320;
  static constexpr double kScalePageHeight = 480;

  ORVImageImportController(
      std::shared_ptr<ui::ViewController> currentViewController,
      std::shared_ptr<ORVMapViewPresentationDelegate> mapViewControllerDelegate,
      const ui::Rect& popoverOriginRect);
  ~ORVImageImportController() override;

  void setScaleImageForUserAvatar(bool on) { scaleImageForUserAvatar_ = on; }
  bool scaleImageForUserAvatar() const { return scaleImageForUserAvatar_; }

  void openCameraToShootPhotoUseFrontCamera(bool front);
  void openPhotoLibraryToSelectImage();

  // ORVCameraControllerDelegate
  void cameraControllerFinishedWithImageWithMetaDataDictionary(
      const ui::Image& image, const nlohmann::json& metadata) override;
  void cameraControllerDidCancel() override;
  // ui::ImagePickerControllerDelegate
  void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                          const ui::Image& image,
                                                          const nlohmann::json& metadata) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;
  // ui::NavigationControllerDelegate: the library picker's bar colours.
  void navigationControllerWillShowViewControllerAnimated(ui::NavigationController& nav,
                                                          ui::ViewController& vc,
                                                          bool animated) override;
  void navigationControllerDidShowViewControllerAnimated(ui::NavigationController& nav,
                                                         ui::ViewController& vc,
                                                         bool animated) override;
  // ORVScaleAvatarViewControllerDelegate
  void avatarScaleFinishedWithImg(const ui::Image& image) override;
  void closeScaleAvatarPopoverView() override;

  // Closes the library picker: the tablet's popover, or the phone's modal
  // picker.
  void dismissImagePickerController();
  // Shows the tablet's popover (320 × 480) at popoverOriginRect.
  void presentPopoverFromRectInCurrentViewController();

  const std::shared_ptr<ui::ImagePickerController>& imgPicker() const { return imgPicker_; }
  const std::shared_ptr<ORVCameraController>& cameraController() const { return cameraController_; }
  const std::shared_ptr<ui::PopoverController>& popoverController() const {
    return popoverController_;
  }
  const ui::Rect& popoverOriginRect() const { return popoverOriginRect_; }

 private:
  // The asking screen as the receiver of the answers, or null.
  ORVImageImportControllerDelegate* receiver() const;
  // The avatar paths: a library photo is checked for its size first.
  void showAvatarScaleViewControllerForPhotoLibraryImage(const ui::Image& image);
  void showAvatarScaleViewControllerForCameraImage(const ui::Image& image);
  std::shared_ptr<ORVScaleAvatarViewController> makeScaleScreen(const ui::Image& image);

  // The asking screen, which keeps this controller: held weakly, or the two
  // would keep each other once the screen is closed.
  std::shared_ptr<ui::ViewController> current() const { return currentViewController_.lock(); }

  std::weak_ptr<ui::ViewController> currentViewController_;
  std::shared_ptr<ORVMapViewPresentationDelegate> mapViewControllerDelegate_;
  ui::Rect popoverOriginRect_;
  bool scaleImageForUserAvatar_ = false;
  std::shared_ptr<ui::ImagePickerController> imgPicker_;
  std::shared_ptr<ORVCameraController> cameraController_;
  std::shared_ptr<ui::PopoverController> popoverController_;
};
