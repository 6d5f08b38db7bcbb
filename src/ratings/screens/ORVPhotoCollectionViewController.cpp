#include "ratings/screens/ORVPhotoCollectionViewController.h"

#include "platform/device/PhotoLibrary.h"

// Placeholder: the grid lands with the album screens.

std::shared_ptr<ORVPhotoCollectionViewController> ORVPhotoCollectionViewController::fromNib() {
  return std::make_shared<ORVPhotoCollectionViewController>();
}

ORVPhotoCollectionViewController::ORVPhotoCollectionViewController(std::string nibName)
    : ui::CollectionViewController(nullptr, std::move(nibName)) {}
ORVPhotoCollectionViewController::~ORVPhotoCollectionViewController() = default;

void ORVPhotoCollectionViewController::viewDidLoad() {
  ui::CollectionViewController::viewDidLoad();
}

void ORVPhotoCollectionViewController::albumPhotoImportFinishedWithPhotos(
    const std::vector<std::shared_ptr<device::PhotoAsset>>& photos) {
  photos_ = photos;
}
