#pragma once

#include <memory>
#include <string>

#include "platform/ui/ScrollView.h"
#include "platform/ui/Types.h"
#include "shell/ui/ORVUIViewController.h"

namespace ui {
class ImageView;
class View;
}  // namespace ui

// Hears the avatar scaling screen's result.
class ORVScaleAvatarViewControllerDelegate {
 public:
  virtual ~ORVScaleAvatarViewControllerDelegate() = default;
  // The square cut from the photo (266 × 266 pixels, clipped to the photo).
  virtual void avatarScaleFinishedWithImg(const ui::Image& image) = 0;
  // The tablet's popover must close.
  virtual void closeScaleAvatarPopoverView() = 0;
};

// "Move and Scale": the user moves and zooms a photo behind a fixed rounded
// square window of 266 points, centred in the screen under a white veil, and
// Save hands the part inside the window to the delegate as the new avatar
// picture. Main thread.
class ORVScaleAvatarViewController : public ORVUIViewController, public ui::ScrollViewDelegate {
 public:
  static constexpr double kWindowSide = 266;
  static constexpr double kWindowCornerRadius = 30;

  explicit ORVScaleAvatarViewController(std::string nibName = {});
  ~ORVScaleAvatarViewController() override;

  void setCurrentImage(ui::Image image) { currentImage_ = std::move(image); }
  const ui::Image& currentImage() const { return currentImage_; }
  void setDelegate(std::weak_ptr<ORVScaleAvatarViewControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // The smallest zoom at which the photo still covers the window.
  static double calcMinZoom(const ui::Size& photoSize);
  // The window in the coordinates of the zoomed photo.
  ui::Rect calcRectForImageCrop() const;

  void cancelButtonPressedAction();
  void chooseButtonPressedAction();

 private:
  ui::Image currentImage_;
  std::weak_ptr<ORVScaleAvatarViewControllerDelegate> delegate_;
};
