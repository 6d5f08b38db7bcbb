#include "accounts/screens/ORVScaleAvatarViewController.h"

#include <algorithm>

// Placeholder: the screen lands with the image import.

ORVScaleAvatarViewController::ORVScaleAvatarViewController(std::string nibName)
    : ORVUIViewController(std::move(nibName)) {}
ORVScaleAvatarViewController::~ORVScaleAvatarViewController() = default;

double ORVScaleAvatarViewController::calcMinZoom(const ui::Size& photoSize) {
  if (photoSize.width <= 0 || photoSize.height <= 0) return 1;
  return std::max(static_cast<float>(kWindowSide / photoSize.width),
                  static_cast<float>(kWindowSide / photoSize.height));
}

ui::Rect ORVScaleAvatarViewController::calcRectForImageCrop() const {
  return {};
}

void ORVScaleAvatarViewController::cancelButtonPressedAction() {}
void ORVScaleAvatarViewController::chooseButtonPressedAction() {}
