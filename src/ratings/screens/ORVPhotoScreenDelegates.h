#pragma once

#include <nlohmann/json.hpp>

#include "platform/ui/Types.h"

// The photo uploader screen's answer: the photo chosen, with its metadata.
class ORVPhotoUploadViewControllerDelegate {
 public:
  virtual ~ORVPhotoUploadViewControllerDelegate() = default;
  virtual void photoForUploadSelectedWithExifDictionary(const ui::Image& image,
                                                        const nlohmann::json& metadata) = 0;
};

// The full-screen photo screen's answers about a user photo.
class ORVPhotoScrollViewControllerDelegate {
 public:
  virtual ~ORVPhotoScrollViewControllerDelegate() = default;
  // The user liked the photo shown.
  virtual void updatePhotoLikeStatus() = 0;
  // The user deleted the photo shown.
  virtual void refreshPhotoSlideShow() = 0;
};
