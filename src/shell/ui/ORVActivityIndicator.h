#pragma once

#include "platform/ui/ImageView.h"

// A loading indicator that turns an image: "loading_indicator_white" for
// kind 1, "loading_indicator" for every other kind. Main thread only.
class ORVActivityIndicator : public ui::ImageView {
 public:
  static constexpr const char* kRotationAnimationKey = "rotationAnimation";
  // The kind a layout file gives.
  static constexpr int kLayoutKind = 2;

  explicit ORVActivityIndicator(const ui::Rect& frame = {}, int indicatorColor = kLayoutKind);
  ~ORVActivityIndicator() override;

  // Adds the endless turn under "rotationAnimation": "transform.rotation.z"
  // from the present angle to 2 pi in 1 s, cumulative, repeated for ever.
  void startActivityAnimation();
};
