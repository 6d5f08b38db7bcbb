/*
 * Chooses which of the view's images to show and works out the rectangle it is drawn in. Changes
 * to the image, highlight, caps or animation state made here just mark the view for redrawing; the
 * choice itself is made afresh in currentImage, which both drawing and size fitting ask. Placement
 * is a pure function of image size, bounds and content mode.
 */
#include "platform/ui/ImageView.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/ui/ResizableImage.h"

namespace ui {

ImageView::ImageView() {
  setUserInteractionEnabled(false);
}

ImageView::ImageView(const Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
}

// The base class reads the size before the body moves the image away; moving it earlier would
// leave nothing to measure.
ImageView::ImageView(Image image) : View(Rect(0, 0, image.size().width, image.size().height)) {
  setUserInteractionEnabled(false);
  image_ = std::move(image);
}

ImageView::~ImageView() = default;

void ImageView::setImage(Image image) {
  image_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlightedImage(Image image) {
  highlightedImage_ = std::move(image);
  setNeedsDisplay();
}

void ImageView::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
}

void ImageView::setImageCapInsets(const EdgeInsets& caps) {
  capInsets_ = caps;
  setNeedsDisplay();
}

void ImageView::startAnimating() {
  // Without animation images the view does not enter the animating state, so they must be set
  // before this call.
  animating_ = !animationImages_.empty();
  setNeedsDisplay();
}

void ImageView::stopAnimating() {
  animating_ = false;
  setNeedsDisplay();
}

const Image& ImageView::currentImage() const {
  // Emptiness is checked again because the animation images can be replaced by an empty list while
  // the flag is still set.
  if (animating_ && !animationImages_.empty()) return animationImages_.front();
  if (highlighted_ && !highlightedImage_.isNull()) return highlightedImage_;
  return image_;
}

Rect ImageView::placeImage(const Size& s, const Rect& b, ContentMode mode) {
  // A size without area would make the scale divisions below divide by zero.
  if (s.width <= 0 || s.height <= 0) return b;
  switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
      return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
      const double sx = b.width / s.width, sy = b.height / s.height;
      // The smaller factor fits the whole image inside, the larger one covers the bounds. A
      // 200x100 image in 100x100 has factors 0.5 and 1: fit gives 100x50 at y 25, fill gives
      // 200x100 at x -50.
      const double k = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
      const double w = s.width * k, h = s.height * k;
      return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    // From here on the image keeps its own size and is merely aligned, so one larger than the
    // bounds sticks out.
    case ContentMode::Center:
      return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::Top:
      return {b.midX() - s.width / 2, b.y, s.width, s.height};
    case ContentMode::Bottom:
      return {b.midX() - s.width / 2, b.maxY() - s.height, s.width, s.height};
    case ContentMode::Left:
      return {b.x, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::Right:
      return {b.maxX() - s.width, b.midY() - s.height / 2, s.width, s.height};
    case ContentMode::TopLeft:
      return {b.x, b.y, s.width, s.height};
    case ContentMode::TopRight:
      return {b.maxX() - s.width, b.y, s.width, s.height};
    case ContentMode::BottomLeft:
      return {b.x, b.maxY() - s.height, s.width, s.height};
    case ContentMode::BottomRight:
      return {b.maxX() - s.width, b.maxY() - s.height, s.width, s.height};
  }
  return b;
}

void ImageView::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  const Image& img = currentImage();
  if (img.isNull()) return;
  // Caps matter just for scale-to-fill; under other content modes they are ignored and the image
  // is placed as usual.
  if (capInsets_ != EdgeInsets{} && contentMode() == ContentMode::ScaleToFill) {
    drawResizableImage(ctx, img, capInsets_, bounds());
    return;
  }
  const Rect target = placeImage(img.size(), bounds(), contentMode());
  // Shown as the platform shows a picture: upright whatever its orientation.
  gfx::drawImageApplyingOrientation(ctx, img, target);
}

Size ImageView::sizeThatFits(const Size& size) const {
  (void)size;
  // The proposed size is ignored, and the answer can change with highlighting or animation, since
  // it follows the image shown now.
  const Image& img = currentImage();
  return img.isNull() ? Size{0, 0} : img.size();
}

}  // namespace ui
