#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/ui/NavigationController.h"
#include "platform/ui/Types.h"

// The system's image picker: a navigation screen that lets the user pick one
// photo from the device's photo library (its albums, then an album's grid)
// or take one with the camera, and hands it to its delegate. The library is
// the installed device::PhotoLibrary; the camera the installed
// device::Camera (none on Linux: the camera source is then not available).
// Main thread.
namespace ui {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class ImagePickerCameraDevice { Rear = 0, Front = 1 };

class ImagePickerControllerDelegate {
 public:
  virtual ~ImagePickerControllerDelegate() = default;
  // A photo was taken or picked: the image as delivered (with its
  // orientation) and, from the camera, its metadata (an empty object from
  // the library).
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController& picker,
                                                                  const Image& image,
                                                                  const nlohmann::json& metadata) {
    (void)picker, (void)image, (void)metadata;
  }
  virtual void imagePickerControllerDidCancel(ImagePickerController& picker) { (void)picker; }
};

class ImagePickerController : public NavigationController {
 public:
  ImagePickerController();
  ~ImagePickerController() override;

  // Whether the device offers the source (the camera only when one is
  // installed and available; the library always).
  static bool isSourceTypeAvailable(ImagePickerSourceType source);

  ImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(ImagePickerSourceType source) { sourceType_ = source; }
  ImagePickerCameraDevice cameraDevice() const { return cameraDevice_; }
  void setCameraDevice(ImagePickerCameraDevice device) { cameraDevice_ = device; }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool on) { allowsEditing_ = on; }
  bool showsCameraControls() const { return showsCameraControls_; }
  void setShowsCameraControls(bool on) { showsCameraControls_ = on; }

  std::weak_ptr<ImagePickerControllerDelegate> pickerDelegate() const { return pickerDelegate_; }
  void setPickerDelegate(std::weak_ptr<ImagePickerControllerDelegate> delegate) {
    pickerDelegate_ = std::move(delegate);
  }

  // The library source shows the albums, then an album's grid; the camera
  // source asks the camera for a photo once the picker has appeared.
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;

 private:
  // Tells the picker's delegate (the picker stays alive while it is told).
  void reportPicked(const Image& image, const nlohmann::json& metadata);
  void reportCancel();

  bool cameraAsked_ = false;
  ImagePickerSourceType sourceType_ = ImagePickerSourceType::PhotoLibrary;
  ImagePickerCameraDevice cameraDevice_ = ImagePickerCameraDevice::Rear;
  bool allowsEditing_ = false;
  bool showsCameraControls_ = true;
  std::weak_ptr<ImagePickerControllerDelegate> pickerDelegate_;
};

}  // namespace ui
