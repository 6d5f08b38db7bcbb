#include "ratings/screens/ORVImageImportController.h"

#include "platform/ui/PopoverController.h"
#include "platform/ui/ViewController.h"

// Placeholder: the importer lands with the image import.

ORVImageImportController::ORVImageImportController(
    std::shared_ptr<ui::ViewController> currentViewController,
    std::shared_ptr<ORVMapViewPresentationDelegate> mapViewControllerDelegate,
    const ui::Rect& popoverOriginRect)
    : currentViewController_(std::move(currentViewController)),
      mapViewControllerDelegate_(std::move(mapViewControllerDelegate)),
      popoverOriginRect_(popoverOriginRect) {}

ORVImageImportController::~ORVImageImportController() = default;

void ORVImageImportController::openCameraToShootPhotoUseFrontCamera(bool) {}
void ORVImageImportController::openPhotoLibraryToSelectImage() {}
void ORVImageImportController::cameraControllerFinishedWithImageWithMetaDataDictionary(
    const ui::Image&, const nlohmann::json&) {}
void ORVImageImportController::cameraControllerDidCancel() {}
void ORVImageImportController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ui::ImagePickerController&, const ui::Image&, const nlohmann::json&) {}
void ORVImageImportController::imagePickerControllerDidCancel(ui::ImagePickerController&) {}
