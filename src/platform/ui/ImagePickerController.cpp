#include "platform/ui/ImagePickerController.h"

// Placeholder: the library and camera screens land with the photo library.

namespace ui {

ImagePickerController::ImagePickerController() = default;
ImagePickerController::~ImagePickerController() = default;

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType source) {
  return source != ImagePickerSourceType::Camera;
}

void ImagePickerController::viewDidLoad() {
  NavigationController::viewDidLoad();
}
void ImagePickerController::viewDidAppear(bool animated) {
  NavigationController::viewDidAppear(animated);
}

}  // namespace ui
