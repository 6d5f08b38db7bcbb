/*
 * Copies the album's name and photo count once, at construction; without a group both keep their
 * defaults.
 */
#include "ratings/ORVPhotoAlbum.h"

#include <utility>

#include "platform/device/PhotoLibrary.h"

ORVPhotoAlbum::ORVPhotoAlbum(std::shared_ptr<device::PhotoAlbumGroup> assetsGroup)
    : assetsGroup_(std::move(assetsGroup)) {
  if (!assetsGroup_) return;
  name_ = assetsGroup_->name();
  numberOfPhotos_ = assetsGroup_->numberOfAssets();
}
