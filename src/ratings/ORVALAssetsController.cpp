#include "ratings/ORVALAssetsController.h"

#include <utility>

#include "platform/device/PhotoLibrary.h"

// Placeholder: the album reading lands with the album screens.

std::shared_ptr<ORVALAssetsController> ORVALAssetsController::sharedInstance() {
  static const auto instance = std::make_shared<ORVALAssetsController>();
  return instance;
}

std::shared_ptr<device::PhotoLibrary> ORVALAssetsController::defaultAssetsLibrary() {
  return device::PhotoLibrary::installed();
}

ORVALAssetsController::ORVALAssetsController(std::shared_ptr<device::PhotoLibrary> library)
    : library_(std::move(library)) {}

void ORVALAssetsController::importAlbums() {
  photoAlbumArray_.clear();
}

void ORVALAssetsController::importPhotosForAlbum(const std::shared_ptr<device::PhotoAlbumGroup>&) {}

bool ORVALAssetsController::isPhotoLargeEnough(std::int64_t width, std::int64_t height) {
  return width >= kMinimumPhotoWidth && height >= kMinimumPhotoHeight;
}
