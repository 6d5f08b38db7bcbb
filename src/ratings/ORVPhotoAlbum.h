#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Image.h"

namespace device {
class PhotoAlbumGroup;
}

// One album of the device's photo library as the album lists show it: the
// album, its name, the number of its photos when the model was made (large
// enough to be offered or not) and the picture the album reader chose for it.
class ORVPhotoAlbum {
 public:
  explicit ORVPhotoAlbum(std::shared_ptr<device::PhotoAlbumGroup> assetsGroup);
  virtual ~ORVPhotoAlbum() = default;

  const std::shared_ptr<device::PhotoAlbumGroup>& assetsGroup() const { return assetsGroup_; }
  const gfx::Image& thumbnailImage() const { return thumbnailImage_; }
  void setThumbnailImage(gfx::Image image) { thumbnailImage_ = std::move(image); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  std::int64_t numberOfPhotos() const { return numberOfPhotos_; }
  void setNumberOfPhotos(std::int64_t count) { numberOfPhotos_ = count; }

 private:
  std::shared_ptr<device::PhotoAlbumGroup> assetsGroup_;
  gfx::Image thumbnailImage_;
  std::string name_;
  std::int64_t numberOfPhotos_ = 0;
};
