#include "ratings/screens/ORVPhotoUploadViewController.h"

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"

// Placeholder: the uploader lands with the photo import.

ORVPhotoUploadViewController::ORVPhotoUploadViewController(std::string nibName)
    : ORVUIViewController(std::move(nibName)) {}
ORVPhotoUploadViewController::~ORVPhotoUploadViewController() = default;

double ORVPhotoUploadViewController::previewHeight() const {
  return 240;
}

double ORVPhotoUploadViewController::calcMinZoom(const ui::Size&) const {
  return 1;
}

void ORVPhotoUploadViewController::cancelButtonPressed() {}
void ORVPhotoUploadViewController::cameraButtonPressed(ui::Object*) {}
void ORVPhotoUploadViewController::usePhoto() {}

void ORVPhotoUploadViewController::collectionViewPhotoSelectedWithMetaData(const ui::Image&,
                                                                           const nlohmann::json&) {}
void ORVPhotoUploadViewController::collectionViewPhotoDeselected() {}

bool ORVPhotoUploadViewController::imageImportControllerFinishedWithImageWithMetaDataDictionary(
    const ui::Image&, const std::optional<nlohmann::json>&) {
  return false;
}
