#pragma once

#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "platform/device/Location.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/Types.h"

namespace device {
class PhotoLibrary;
}
namespace ui {
class ViewController;
}

// Hears the camera's photo, on the main thread.
class ORVCameraControllerDelegate {
 public:
  virtual ~ORVCameraControllerDelegate() = default;
  virtual void cameraControllerFinishedWithImageWithMetaDataDictionary(
      const ui::Image& image, const nlohmann::json& metadata) = 0;
  virtual void cameraControllerDidCancel() = 0;
};

// Shows the camera, stamps the photo's metadata with the device's current
// position, heading and the fix's time (a "{GPS}" block), saves the photo
// with that metadata into the photo library's camera roll and hands photo
// and metadata to its delegate. A photo is delivered even when saving or
// finding it again fails (the failure is logged). The position goes into the
// metadata only. Main thread.
class ORVCameraController : public ui::ImagePickerControllerDelegate,
                            public std::enable_shared_from_this<ORVCameraController> {
 public:
  ORVCameraController();
  ~ORVCameraController() override;

  void setCurrentViewController(std::shared_ptr<ui::ViewController> controller) {
    currentViewController_ = std::move(controller);
  }
  void setDelegate(std::weak_ptr<ORVCameraControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void setUseFrontCamera(bool on) { useFrontCamera_ = on; }
  bool useFrontCamera() const { return useFrontCamera_; }
  // The library the photos are saved to (default: the installed one).
  void setPhotoLibrary(std::shared_ptr<device::PhotoLibrary> library) {
    photoLibrary_ = std::move(library);
  }

  // Presents the camera from the current screen.
  void showCamera();
  // The camera picker on screen, or null.
  const std::shared_ptr<ui::ImagePickerController>& picker() const { return picker_; }

  // Adds the GPS block of the location service's current fix and heading to
  // `metadata` in place and returns it; unchanged without a fix.
  nlohmann::json& addLocationToExifDataDictionaryAndOrientation(nlohmann::json& metadata,
                                                                gfx::ImageOrientation orientation);
  // The same for a given fix and heading.
  static nlohmann::json& addLocationToExifDataDictionary(
      nlohmann::json& metadata, const std::optional<device::Location>& location,
      const std::optional<device::Heading>& heading);

  // ui::ImagePickerControllerDelegate
  void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController& picker,
                                                          const ui::Image& image,
                                                          const nlohmann::json& metadata) override;
  void imagePickerControllerDidCancel(ui::ImagePickerController& picker) override;

 private:
  // Writes the photo into the camera roll and finds it again; a failure is
  // logged (without the photo's position) and does not stop the delivery.
  void saveToCameraRoll(const ui::Image& image, const nlohmann::json& metadata);

  std::shared_ptr<ui::ImagePickerController> picker_;
  std::shared_ptr<ui::ViewController> currentViewController_;
  std::weak_ptr<ORVCameraControllerDelegate> delegate_;
  bool useFrontCamera_ = false;
  std::shared_ptr<device::PhotoLibrary> photoLibrary_;
};
