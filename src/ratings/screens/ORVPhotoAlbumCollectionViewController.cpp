#include "ratings/screens/ORVPhotoAlbumCollectionViewController.h"

// Placeholder: the grid lands with the album screens.

std::shared_ptr<ORVPhotoAlbumCollectionViewController>
ORVPhotoAlbumCollectionViewController::fromNib() {
  return std::make_shared<ORVPhotoAlbumCollectionViewController>();
}

ORVPhotoAlbumCollectionViewController::ORVPhotoAlbumCollectionViewController(std::string nibName)
    : ui::CollectionViewController(nullptr, std::move(nibName)) {}
ORVPhotoAlbumCollectionViewController::~ORVPhotoAlbumCollectionViewController() = default;
