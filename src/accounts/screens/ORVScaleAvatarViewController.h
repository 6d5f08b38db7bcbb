#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Path.h"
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
// picture. A photo smaller than the window may not be zoomed below the
// window: its largest zoom is raised to the smallest. Main thread.
class ORVScaleAvatarViewController : public ORVUIViewController, public ui::ScrollViewDelegate {
 public:
  static constexpr double kWindowSide = 266;
  static constexpr double kWindowCornerRadius = 30;
  static constexpr const char* kScreenName = "Scale Avatar";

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
  // The window in a view of this size, and the veil's mask path: the view's
  // bounds plus the rounded window (filled even-odd, the window stays open).
  static ui::Rect windowRectInViewOfSize(const ui::Size& viewSize);
  static gfx::Path veilMaskPath(const ui::Size& viewSize);

  void cancelButtonPressedAction();
  void chooseButtonPressedAction();
  // Leaves the screen: the tablet's popover closes through the delegate; on
  // a phone the navigation bar comes back and the screen is popped.
  void closeView();

  const std::shared_ptr<ui::ScrollView>& scalePhotoScrollView() const {
    return scalePhotoScrollView_;
  }
  const std::shared_ptr<ui::ImageView>& photoImageView() const { return photoImageView_; }
  const std::shared_ptr<ui::ImageView>& avatarOverlayBoxImageView() const {
    return avatarOverlayBoxImageView_;
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
  std::optional<std::string> orv_nameForScreenTracking() const override { return kScreenName; }

  // ui::ScrollViewDelegate
  std::shared_ptr<ui::View> viewForZoomingInScrollView(ui::ScrollView& scrollView) override;
  void scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView& scrollView, ui::View* view,
                                              double scale) override;

 private:
  // The photo at its smallest zoom behind the window centred in the view.
  void buildGeometry();
  // No navigation bar; the toolbar with Cancel and Save.
  void showBars();

  ui::Image currentImage_;
  ui::Size geometrySize_;
  std::weak_ptr<ORVScaleAvatarViewControllerDelegate> delegate_;
  std::shared_ptr<ui::ScrollView> scalePhotoScrollView_;
  std::shared_ptr<ui::ImageView> photoImageView_;
  std::shared_ptr<ui::ImageView> avatarOverlayBoxImageView_;
};
