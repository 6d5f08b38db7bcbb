/*
 * Lets the user scroll and zoom a photo behind a fixed window and cuts out the square seen through
 * it. viewDidLoad makes the views without any photo geometry; buildGeometry supplies that at each
 * appearance and after a size change, from currentImage_ and the view's bounds. From then on the
 * scroll view holds the user's choice as its offset and zoom. On Save, calcRectForImageCrop turns
 * the offset into a rectangle of the zoomed photo, the photo is drawn at that zoom and cropped,
 * and the screen closes before the delegate gets the picture.
 */
#include "accounts/screens/ORVScaleAvatarViewController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gfx/ImageOperations.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"

ORVScaleAvatarViewController::ORVScaleAvatarViewController(std::string nibName)
    : ORVUIViewController(std::move(nibName)) {}
ORVScaleAvatarViewController::~ORVScaleAvatarViewController() = default;

// The larger ratio wins, so one side just fills the window and the other overhangs: 1000 × 500
// gives max(0.266, 0.532) = 0.532, shown as 532 × 266. An empty size gives 1 instead of dividing
// by zero.
double ORVScaleAvatarViewController::calcMinZoom(const ui::Size& photoSize) {
  if (photoSize.width <= 0 || photoSize.height <= 0) return 1;
  return std::max(static_cast<float>(kWindowSide / photoSize.width),
                  static_cast<float>(kWindowSide / photoSize.height));
}

ui::Rect ORVScaleAvatarViewController::windowRectInViewOfSize(const ui::Size& viewSize) {
  return {(viewSize.width - kWindowSide) / 2, (viewSize.height - kWindowSide) / 2, kWindowSide,
          kWindowSide};
}

gfx::Path ORVScaleAvatarViewController::veilMaskPath(const ui::Size& viewSize) {
  const ui::Rect window = windowRectInViewOfSize(viewSize);
  const double r = kWindowCornerRadius;
  const double left = window.x;
  const double top = window.y;
  const double right = left + kWindowSide;
  const double bottom = top + kWindowSide;
  constexpr double pi = std::numbers::pi;
  gfx::Path path;
  // Under the even-odd rule a point of the veil lies in one subpath and is filled, while a point
  // of the window lies in two and is not.
  path.addRect({0, 0, viewSize.width, viewSize.height});
  // The window, corner by corner with the angles growing (clockwise on a
  // screen whose y axis points down).
  path.moveTo({left, top + r});
  path.addArc({left + r, top + r}, r, pi, 3 * pi / 2, false);
  path.lineTo({right - r, top});
  // The end angle 0 is the same direction as 2π, so the angle still grows by a quarter turn, from
  // the top of the corner to its right side.
  path.addArc({right - r, top + r}, r, 3 * pi / 2, 0, false);
  path.lineTo({right, bottom - r});
  path.addArc({right - r, bottom - r}, r, 0, pi / 2, false);
  path.lineTo({left + r, bottom});
  path.addArc({left + r, bottom - r}, r, pi / 2, pi, false);
  path.closeSubpath();
  return path;
}

// The offset is the content point at the scroll view's top left corner; adding the window's
// distance from that corner gives the window in zoomed content. In a view 320 wide, scrolled fully
// left to -27, x is -27 + 27 = 0, the photo's left edge. Empty until the view is loaded.
ui::Rect ORVScaleAvatarViewController::calcRectForImageCrop() const {
  if (!isViewLoaded() || !scalePhotoScrollView_) return {};
  const ui::Size size = scalePhotoScrollView_->frame().size();
  const ui::Point offset = scalePhotoScrollView_->contentOffset();
  return {offset.x + (size.width / 2 - kWindowSide / 2), offset.y + (size.height - kWindowSide) / 2,
          kWindowSide, kWindowSide};
}

void ORVScaleAvatarViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  auto root = view();
  root->setBackgroundColor(ui::Color::black());
  root->setClipsToBounds(true);

  scalePhotoScrollView_ = std::make_shared<ui::ScrollView>(root->bounds());
  scalePhotoScrollView_->setShowsHorizontalScrollIndicator(false);
  scalePhotoScrollView_->setShowsVerticalScrollIndicator(false);
  root->addSubview(scalePhotoScrollView_);
  photoImageView_ = std::make_shared<ui::ImageView>();
  photoImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);

  // The veil lets touches through to the photo below it.
  avatarOverlayBoxImageView_ = std::make_shared<ui::ImageView>(root->bounds());
  avatarOverlayBoxImageView_->setUserInteractionEnabled(false);
  avatarOverlayBoxImageView_->setBackgroundColor(ui::Color::white(1, 0.8));
  root->addSubview(avatarOverlayBoxImageView_);
  root->bringSubviewToFront(avatarOverlayBoxImageView_.get());

  showBars();

  auto title = std::make_shared<ui::Label>(ui::Rect{0, 0, 150, 40});
  title->setText("Move and Scale");
  title->setNumberOfLines(2);
  title->setFont(ui::Font::boldSystem(15));
  title->setTextColor(ui::Color::black());
  title->setBackgroundColor(ui::Color::clear());
  title->setTextAlignment(ui::TextAlignment::Center);

  auto self = this->self<ORVScaleAvatarViewController>();
  auto cancel = ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Cancel,
      ui::makeAction(self, &ORVScaleAvatarViewController::cancelButtonPressedAction,
                     "cancelButtonPressedAction"));
  cancel->setAccessibilityIdentifier("scaleAvatar.cancel");
  auto choose = ui::BarButtonItem::withTitle(
      "Save", ui::BarButtonItemStyle::Bordered,
      ui::makeAction(self, &ORVScaleAvatarViewController::chooseButtonPressedAction,
                     "chooseButtonPressedAction"));
  choose->setAccessibilityIdentifier("scaleAvatar.choose");
  setToolbarItems({cancel, ui::BarButtonItem::flexibleSpace(),
                   ui::BarButtonItem::withCustomView(title), ui::BarButtonItem::flexibleSpace(),
                   choose});
}

void ORVScaleAvatarViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  // Also here: a view loaded before the screen was pushed had no navigation.
  showBars();
  buildGeometry();
}

void ORVScaleAvatarViewController::showBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true);
    nav->setToolbarHidden(false);
  }
}

// Compares sizes because a rebuild throws away the user's zoom and position; a layout pass that
// leaves the size alone must not do that.
void ORVScaleAvatarViewController::viewDidLayoutSubviews() {
  ORVUIViewController::viewDidLayoutSubviews();
  // A view resized after it appeared (the bars settled) gets the window
  // centred again.
  if (view()->bounds().size() != geometrySize_) buildGeometry();
}

void ORVScaleAvatarViewController::buildGeometry() {
  auto root = view();
  const ui::Rect bounds = root->bounds();
  geometrySize_ = bounds.size();
  const ui::Size photo = currentImage_.size();

  // The geometry is rebuilt from scratch: no zoom left from an earlier visit.
  scalePhotoScrollView_->setMinimumZoomScale(1);
  scalePhotoScrollView_->setMaximumZoomScale(1);
  scalePhotoScrollView_->setZoomScale(1);
  // scrollViewDidEndZoomingWithViewAtScale leaves a scaling on this view. It has to go before the
  // frame is set below, because a frame is measured through the transform.
  photoImageView_->setTransform(ui::AffineTransform{});
  photoImageView_->setImage(currentImage_);
  photoImageView_->setFrame({0, 0, photo.width, photo.height});

  scalePhotoScrollView_->setFrame(bounds);
  scalePhotoScrollView_->addSubview(photoImageView_);
  scalePhotoScrollView_->setContentSize(photo);
  // Every edge of the photo can be brought to the matching edge of the window.
  const double vertical = (bounds.height - kWindowSide) / 2;
  // A view of 320 × 480 gets insets of 27 at the sides and 107 at top and bottom.
  const double horizontal = (bounds.width - kWindowSide) / 2;
  scalePhotoScrollView_->setContentInset({vertical, horizontal, vertical, horizontal});

  // A photo smaller than the window cannot be zoomed out of it: the largest
  // zoom is raised to the smallest, so the photo always covers the window.
  const double minZoom = calcMinZoom(photo);
  // The limits, both 1 since the reset above, are opened before the zoom is set. A 1000 × 500
  // photo may go from 0.532 to 1; a 133 × 133 photo gets 2 for both and stays at that zoom.
  scalePhotoScrollView_->setMinimumZoomScale(minZoom);
  scalePhotoScrollView_->setMaximumZoomScale(std::max(1.0, minZoom));
  // Set before the zoom below, since the scroll view asks its delegate which view to scale.
  scalePhotoScrollView_->setDelegate(weakSelf<ORVScaleAvatarViewController>());
  scalePhotoScrollView_->setZoomScale(minZoom);

  avatarOverlayBoxImageView_->setFrame(bounds);
  root->bringSubviewToFront(avatarOverlayBoxImageView_.get());
  avatarOverlayBoxImageView_->layer().setMask(
      ui::ShapeMask{veilMaskPath(bounds.size()), gfx::FillRule::EvenOdd});
}

bool ORVScaleAvatarViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

std::shared_ptr<ui::View> ORVScaleAvatarViewController::viewForZoomingInScrollView(
    ui::ScrollView&) {
  return photoImageView_;
}

// Leaves the photo view with a plain scaling, so its frame measures the photo's size times the
// zoom; chooseButtonPressedAction reads the drawing size from that frame.
void ORVScaleAvatarViewController::scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView&,
                                                                          ui::View* view,
                                                                          double scale) {
  if (view) view->setTransform(ui::AffineTransform::scaling(scale, scale));
}

void ORVScaleAvatarViewController::chooseButtonPressedAction() {
  auto keep = self<ORVScaleAvatarViewController>();
  // Read before closeView, while the scroll view still stands as the user left it. A 1000 × 500
  // photo at zoom 0.532, centred in a view 320 wide, has the offset 106, so the cut starts at x =
  // 106 + 27 = 133 of the 532 pixel drawing.
  const ui::Rect cut = calcRectForImageCrop();
  // The photo drawn at its size on screen: one pixel of the drawing is one
  // point of the window.
  // (Rounded: the zoom is single precision, and 266.0000026 must not become
  // a rendering of 267 pixels.)
  const ui::Size frame = photoImageView_->frame().size();
  const ui::Size shown{std::round(frame.width), std::round(frame.height)};
  ui::Image square;
  if (!currentImage_.isNull() && shown.width >= 1 && shown.height >= 1) {
    const ui::Image rendering = gfx::resizedImageInterpolationQuality(
        currentImage_, shown, gfx::InterpolationQuality::High);
    square = gfx::crop(rendering, cut);
  }
  closeView();
  // Called even when there was no photo to draw; the delegate then gets the default-constructed
  // image.
  if (auto d = delegate_.lock()) d->avatarScaleFinishedWithImg(square);
}

void ORVScaleAvatarViewController::cancelButtonPressedAction() {
  closeView();
}

void ORVScaleAvatarViewController::closeView() {
  // Holds the screen until the end of the method, as the pop or the delegate may release its last
  // other owner.
  auto keep = self<ORVScaleAvatarViewController>();
  auto* nav = navigationController();
  if (nav) nav->setToolbarHidden(true);
  if (ui::isPad()) {
    if (auto d = delegate_.lock()) d->closeScaleAvatarPopoverView();
    return;
  }
  if (nav) {
    nav->setNavigationBarHidden(false);
    nav->popViewControllerAnimated(true);
  }
}
