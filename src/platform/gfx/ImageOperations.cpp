/*
 * Makes changed copies of images by drawing them into a fresh bitmap context and returning its
 * makeImage(). Orientation is handled in three ways: merging, uprighting and plain scaling go
 * through drawImageApplyingOrientation(), the quality resize builds its own transform in a space
 * with y up, and normalize() and the round-corner function draw the stored bitmap as it lies. The
 * functions keep no state between calls. Where a context cannot be created, the result is a null
 * image.
 */
#include "platform/gfx/ImageOperations.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "platform/gfx/BitmapContext.h"

namespace gfx {

namespace {

// A transparent bitmap of `size` points at `scale`, its user space in points.
std::unique_ptr<BitmapContext> pointContext(Size size, double scale) {
  // Part pixels are rounded up so that the bitmap covers the whole size: 10.2 points at scale 2
  // are 20.4 pixels and take 21.
  auto context = BitmapContext::create(static_cast<int>(std::ceil(size.width * scale)),
                                       static_cast<int>(std::ceil(size.height * scale)),
                                       BitmapFormat::PremultipliedRGBA);
  if (context) context->scaleCTM(scale, scale);
  return context;
}

}  // namespace

// Works in two steps: the stored bitmap is laid out from the origin, then a matrix turns or
// mirrors it inside a w × h box that is moved to `rect`. The caller's graphics state is saved and
// restored around this.
void drawImageApplyingOrientation(GraphicsContext& context, const Image& image, const Rect& rect) {
  if (!image) return;
  const double w = rect.width, h = rect.height;
  // Maps the stored bitmap, drawn into (0, 0, w', h') with y down, onto the
  // rectangle as it is shown; w' × h' is w × h, exchanged when the image
  // lies on its side.
  AffineTransform m;
  switch (image.orientation()) {
    case ImageOrientation::Up:
      break;
    case ImageOrientation::Down:
      m = {-1, 0, 0, -1, w, h};
      break;
    case ImageOrientation::UpMirrored:
      m = {-1, 0, 0, 1, w, 0};
      break;
    case ImageOrientation::DownMirrored:
      m = {1, 0, 0, -1, 0, h};
      break;
    // The fields give x' = y and y' = h - x, so the stored top left corner (0, 0) lands at (0, h),
    // the bottom left of the shown picture. Right is the opposite turn and sends that corner to
    // (w, 0).
    case ImageOrientation::Left:
      m = {0, -1, 1, 0, 0, h};
      break;
    case ImageOrientation::Right:
      m = {0, 1, -1, 0, w, 0};
      break;
    case ImageOrientation::LeftMirrored:
      m = {0, 1, 1, 0, 0, 0};
      break;
    case ImageOrientation::RightMirrored:
      m = {0, -1, -1, 0, w, h};
      break;
  }
  // A picture on its side shown at 30 × 40 is drawn 40 × 30 here, and the matrix swaps the sides
  // back.
  const Rect stored = isTransposed(image.orientation()) ? Rect(0, 0, h, w) : Rect(0, 0, w, h);
  context.saveGState();
  // The move comes before the matrix because `m` is written for a box whose corner is at (0, 0).
  context.translateCTM(rect.x, rect.y);
  context.concatCTM(m);
  context.drawImage(image, stored);
  context.restoreGState();
}

Image crop(const Image& image, const Rect& pixelRect) {
  return image.cropped(pixelRect);
}

Image resizedImageWithContentModeBoundsInterpolationQuality(const Image& image, long contentMode,
                                                            Size bounds,
                                                            InterpolationQuality quality) {
  // The mode is checked before the image, so an unsupported mode throws even for a null image.
  if (contentMode != kImageContentModeAspectFit && contentMode != kImageContentModeAspectFill) {
    throw std::invalid_argument("Unsupported content mode: " + std::to_string(contentMode));
  }
  const Size size = image.size();
  if (!image || size.width <= 0 || size.height <= 0) return {};
  const double horizontal = bounds.width / size.width;
  const double vertical = bounds.height / size.height;
  // The smaller ratio keeps both sides within the bounds, the larger covers them. For 400 × 200 in
  // 100 × 100 the ratios are 0.25 and 0.5: fit gives 100 × 50, fill gives 200 × 100, and nothing
  // is cropped.
  const double ratio = contentMode == kImageContentModeAspectFit ? std::min(horizontal, vertical)
                                                                 : std::max(horizontal, vertical);
  return resizedImageInterpolationQuality(image, {size.width * ratio, size.height * ratio},
                                          quality);
}

Image resizedImageInterpolationQuality(const Image& image, Size newSize,
                                       InterpolationQuality quality) {
  if (!image) return {};
  const ImageOrientation o = image.orientation();
  // Only the bitmap takes the whole-number size; the picture is drawn at the exact `newSize`. A
  // width of 100.4 gives a bitmap 101 pixels wide.
  const Rect newRect = Rect(0, 0, newSize.width, newSize.height).integral();
  const double w = newSize.width, h = newSize.height;
  // Drawn with y up, as the stored bitmap's rows are turned by the
  // orientation's rotation and mirror.
  AffineTransform transform;
  // Each rotation about the origin swings the picture out of the positive quadrant, and the
  // translation brings it back. For Down, (x, y) becomes (w - x, h - y).
  switch (o) {
    case ImageOrientation::Down:
    case ImageOrientation::DownMirrored:
      transform = transform.translated(w, h).rotated(std::numbers::pi);
      break;
    case ImageOrientation::Left:
    case ImageOrientation::LeftMirrored:
      transform = transform.translated(w, 0).rotated(std::numbers::pi / 2);
      break;
    case ImageOrientation::Right:
    case ImageOrientation::RightMirrored:
      transform = transform.translated(0, h).rotated(-std::numbers::pi / 2);
      break;
    default:
      break;
  }
  // The mirror is added after the rotation but acts on the stored bitmap's coordinates first. That
  // is why the sideways cases shift by h: the stored bitmap is h wide before it is turned.
  switch (o) {
    case ImageOrientation::UpMirrored:
    case ImageOrientation::DownMirrored:
      transform = transform.translated(w, 0).scaled(-1, 1);
      break;
    case ImageOrientation::LeftMirrored:
    case ImageOrientation::RightMirrored:
      transform = transform.translated(h, 0).scaled(-1, 1);
      break;
    default:
      break;
  }
  auto context = BitmapContext::create(
      static_cast<int>(newRect.width), static_cast<int>(newRect.height),
      image.hasAlpha() ? BitmapFormat::PremultipliedRGBA : BitmapFormat::RGBX, Origin::BottomLeft);
  if (!context) return {};
  context->concatCTM(transform);
  context->setInterpolationQuality(quality);
  context->drawImage(image, isTransposed(o) ? Rect(0, 0, h, w) : Rect(0, 0, w, h));
  return context->makeImage(1);
}

Image normalize(const Image& image) {
  if (!image) return {};
  const Size size = image.size();
  // Unlike the pointContext() users this rounds to the nearest pixel, so 2.4 gives 2 and 2.5 gives
  // 3.
  const double w = std::round(size.width), h = std::round(size.height);
  auto context = BitmapContext::create(static_cast<int>(w), static_cast<int>(h),
                                       BitmapFormat::PremultipliedRGBA);
  if (!context) return {};
  context->setInterpolationQuality(InterpolationQuality::None);
  context->drawImage(image, {0, 0, w, h});
  return context->makeImage(1);
}

Image mergeImageWithOverlayImageMergedSizeOffsetSelfOffsetOverlayImg(
    const Image& image, const Image& overlay, Size mergedSize, Point offsetSelf,
    Point offsetOverlay, double screenScale) {
  // A zero or negative screen scale counts as 1.
  const double scale = screenScale > 0 ? screenScale : 1;
  auto context = pointContext(mergedSize, scale);
  if (!context) return {};
  drawImageApplyingOrientation(*context, image, {offsetSelf, image.size()});
  if (overlay) {
    // Only the overlay has its scale replaced; the base image keeps its own. At scale 3 an upright
    // overlay 60 pixels wide covers 20 points, whatever scale it came with.
    const Image atScreenScale = overlay.withScaleAndOrientation(scale, overlay.orientation());
    drawImageApplyingOrientation(*context, atScreenScale, {offsetOverlay, atScreenScale.size()});
  }
  return context->makeImage(scale);
}

Image normalizedImage(const Image& image) {
  // Returning early avoids a redraw for images that are already upright; a null image comes back
  // as it is.
  if (!image || image.orientation() == ImageOrientation::Up) return image;
  const Size size = image.size();
  auto context = pointContext(size, image.scale());
  if (!context) return {};
  drawImageApplyingOrientation(*context, image, {0, 0, size.width, size.height});
  return context->makeImage(image.scale());
}

Image imageWithImageScaledToSize(const Image& image, Size size) {
  if (!image) return {};
  // At scale 1 points and pixels are the same, and a fractional size gets a bitmap rounded up to
  // whole pixels.
  auto context = pointContext(size, 1);
  if (!context) return {};
  drawImageApplyingOrientation(*context, image, {0, 0, size.width, size.height});
  return context->makeImage(1);
}

Image imageWithRoundCornerAndCornerSize(const Image& image, Size cornerSize) {
  if (!image) return {};
  const Size size = image.size();
  const double w = std::trunc(size.width), h = std::trunc(size.height);
  auto context = BitmapContext::create(static_cast<int>(w), static_cast<int>(h),
                                       BitmapFormat::PremultipliedRGBA);
  if (!context) return {};
  const double cw = cornerSize.width, ch = cornerSize.height;
  // A zero radius would be a divisor below, so this case takes the plain rectangle.
  if (cw == 0 || ch == 0) {
    context->addRect({0, 0, w, h});
  } else {
    // Arcs of radius 1 in a space scaled by the corner radii make the
    // corners elliptical.
    context->saveGState();
    context->scaleCTM(cw, ch);
    // The image's sides measured in corner radii: 100 × 80 with corners of 20 × 10 gives 5 × 8.
    // The outline starts in the middle of the right side, and each arc call also draws the
    // straight edge leading to its corner.
    const double fw = w / cw, fh = h / ch;
    context->moveTo(fw, fh / 2);
    context->addArcToPoint(fw, fh, fw / 2, fh, 1);
    context->addArcToPoint(0, fh, 0, fh / 2, 1);
    context->addArcToPoint(0, 0, fw / 2, 0, 1);
    context->addArcToPoint(fw, 0, fw, fh / 2, 1);
    context->closePath();
    context->restoreGState();
  }
  // The clip is set after the state is restored, since restoring would otherwise undo it, and
  // before the drawing it has to limit.
  context->clip();
  context->drawImage(image, {0, 0, w, h});
  return context->makeImage(1);
}

}  // namespace gfx
