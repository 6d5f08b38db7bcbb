#pragma once

#include "platform/gfx/GraphicsContext.h"
#include "platform/gfx/Image.h"

// Operations on images that screens share: cropping, scaling to fit or to
// fill a box with the orientation applied, redrawing into a plain bitmap,
// laying an overlay over an image, rounding the corners, turning an image
// upright. Each draws into a context of its own: any thread. A null image
// gives a null image.
namespace gfx {

// The content modes the resizing below understands, numbered as the view
// kit's content modes.
inline constexpr long kImageContentModeAspectFit = 1;
inline constexpr long kImageContentModeAspectFill = 2;

// Draws the image into `rect` (user space) as it is shown: its orientation
// applied, so that an image taken sideways stands upright.
void drawImageApplyingOrientation(GraphicsContext& context, const Image& image, const Rect& rect);

// The part of the stored bitmap inside `pixelRect` (clipped to the bitmap),
// with scale 1 and orientation up; null when nothing of the image is inside.
Image crop(const Image& image, const Rect& pixelRect);

// Scales the image (its size in points) to fit (kImageContentModeAspectFit)
// or to fill (kImageContentModeAspectFill) `bounds`, keeping its
// proportions, through resizedImageInterpolationQuality(). Any other mode
// throws std::invalid_argument("Unsupported content mode: <mode>").
Image resizedImageWithContentModeBoundsInterpolationQuality(const Image& image, long contentMode,
                                                            Size bounds,
                                                            InterpolationQuality quality);
// The image redrawn upright at `newSize` (pixels of the result, rounded
// outwards), scale 1, orientation up.
Image resizedImageInterpolationQuality(const Image& image, Size newSize,
                                       InterpolationQuality quality);
// The stored bitmap redrawn, without interpolation and without applying the
// orientation, into an RGBA bitmap of the image's size in points (rounded,
// halves away from zero); scale 1, orientation up.
Image normalize(const Image& image);
// The image at `offsetSelf` and the overlay at `offsetOverlay` drawn into a
// transparent context of `mergedSize` points at `screenScale`; the overlay is
// taken as an image of that scale, so that its pixels map one to one onto
// the screen's. The result has that scale.
Image mergeImageWithOverlayImageMergedSizeOffsetSelfOffsetOverlayImg(
    const Image& image, const Image& overlay, Size mergedSize, Point offsetSelf,
    Point offsetOverlay, double screenScale);
// The image itself (sharing its pixels) when its orientation is up;
// otherwise an upright copy of the same size in points and the same scale,
// with alpha.
Image normalizedImage(const Image& image);
// The image drawn (upright) into a new bitmap of `size` at scale 1,
// stretched.
Image imageWithImageScaledToSize(const Image& image, Size size);
// The stored bitmap drawn into an RGBA bitmap of the image's size in points
// (truncated) clipped to a rectangle with elliptical corners of radii
// `cornerSize` (the whole rectangle when a side of it is 0); scale 1.
Image imageWithRoundCornerAndCornerSize(const Image& image, Size cornerSize);

}  // namespace gfx
