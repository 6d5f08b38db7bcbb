#include "ratings/screens/ORVCameraController.h"

#include "platform/device/PhotoLibrary.h"
#include "platform/ui/ViewController.h"

// Placeholder: the camera road lands with the image import.

ORVCameraController::ORVCameraController() = default;
ORVCameraController::~ORVCameraController() = default;

void ORVCameraController::showCamera() {}

nlohmann::json& ORVCameraController::addLocationToExifDataDictionaryAndOrientation(
    nlohmann::json& metadata, gfx::ImageOrientation) {
  return metadata;
}

nlohmann::json& ORVCameraController::addLocationToExifDataDictionary(
    nlohmann::json& metadata, const std::optional<device::Location>&,
    const std::optional<device::Heading>&) {
  return metadata;
}

void ORVCameraController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ui::ImagePickerController&, const ui::Image&, const nlohmann::json&) {}
void ORVCameraController::imagePickerControllerDidCancel(ui::ImagePickerController&) {}
