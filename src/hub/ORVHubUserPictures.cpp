// The pictures of a Hub user: avatars, custom pictures and their sizes.
#include <cmath>
#include <string>

#include "hub/ORVHubUser.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/Screen.h"

namespace {

// How a custom picture is laid into its frame at one size.
struct FrameLayout {
  double fit;                 // the square the picture fits in, in points
  double corner;              // the corners' radius, in points
  double canvas;              // the frame's square, in points
  ui::Point offset;           // where the picture lies in the frame
  const char* frame;          // the frame's image at scale 1 (and 3)
  const char* frameAtScale2;  // the frame's image at scale 2
};

constexpr FrameLayout kSmallFrame{38, 6, 40, {1, 2}, "empty_userframe", "empty_userframe@2x"};
constexpr FrameLayout kLargeFrame{
    67, 15, 69, {1, 1}, "empty_userframe-large", "empty_userframe-large@2x"};

double mainScreenScale() {
  return ui::Screen::mainScreen().scale();
}

ui::Image decodePicture(const std::optional<std::string>& bytes) {
  if (!bytes || bytes->empty()) return {};
  return gfx::decodeImageWithinPixelLimit(*bytes, ORVHubUser::kMaxPicturePixels);
}

// The decoded picture fitted, its corners rounded and the frame laid over
// it. At scale 1 the picture is drawn at 1 pixel a point; at 2 and more at
// 2 pixels a point. The frame's pixels map one to one onto the screen's, so
// each scale takes the frame image drawn for it: "…@2x" at 2, and at 3 the
// plain name, whose lookup finds the image drawn at 3.
ui::Image framed(const ui::Image& decoded, const FrameLayout& layout, double scale) {
  const bool sharp = scale >= 2;
  if (scale != 1 && !sharp) return decoded;
  const double density = sharp ? 2 : 1;
  const ui::Image upright = gfx::normalize(decoded);
  const ui::Image fitted = gfx::resizedImageWithContentModeBoundsInterpolationQuality(
      upright, gfx::kImageContentModeAspectFit, {layout.fit * density, layout.fit * density},
      gfx::InterpolationQuality::High);
  ui::Image rounded = gfx::imageWithRoundCornerAndCornerSize(
      fitted, {std::round(layout.corner * density), std::round(layout.corner * density)});
  if (rounded.isNull()) return decoded;
  if (sharp) rounded = rounded.withScaleAndOrientation(2, rounded.orientation());
  const char* frameName = scale == 2 ? layout.frameAtScale2 : layout.frame;
  const ui::Image frame = ui::imageNamed(frameName);
  return gfx::mergeImageWithOverlayImageMergedSizeOffsetSelfOffsetOverlayImg(
      rounded, frame, {layout.canvas, layout.canvas}, layout.offset, {0, 0}, scale);
}

ui::Image avatarImage(const std::optional<std::int64_t>& number, const char* suffix) {
  if (!number) return {};
  return ui::imageNamedIfPresent("avatar_" + std::to_string(*number) + suffix + ".png");
}

}  // namespace

void ORVHubUser::setCustomPicture() {
  setStandardPicture(kCustomPicture);
}

bool ORVHubUser::needUserImageDownload() const {
  const Values v = values();
  return v.standardPicture == kCustomPicture &&
         (!v.picture || v.picture->empty() || v.changedUserPicture);
}

bool ORVHubUser::needUserLargeImageDownload() const {
  const Values v = values();
  return v.standardPicture == kCustomPicture &&
         (!v.pictureLarge || v.pictureLarge->empty() || v.changedUserLargePicture);
}

ui::Image ORVHubUser::userImage() const {
  const std::optional<std::int64_t> number = standardPicture();
  const std::optional<std::string> bytes = picture();
  if (number == kCustomPicture && bytes) {
    if (const ui::Image decoded = decodePicture(bytes)) {
      return framed(decoded, kSmallFrame, mainScreenScale());
    }
    return defaultUserImage();
  }
  if (ui::Image avatar = avatarImage(number, "")) return avatar;
  return defaultUserImage();
}

ui::Image ORVHubUser::userImageLarge() const {
  const std::optional<std::int64_t> number = standardPicture();
  const std::optional<std::string> bytes = pictureLarge();
  if (number == kCustomPicture && bytes) {
    if (const ui::Image decoded = decodePicture(bytes)) {
      return framed(decoded, kLargeFrame, mainScreenScale());
    }
    return defaultUserImageLarge();
  }
  if (ui::Image avatar = avatarImage(number, "_large")) return avatar;
  return defaultUserImageLarge();
}

ui::Image ORVHubUser::userImageOriginal() const {
  if (hasCustomPicture()) {
    if (ui::Image decoded = decodePicture(pictureOriginal())) return decoded;
  }
  return userImageLarge();
}

ui::Image ORVHubUser::defaultUserImage() {
  return ORVLazyLoadUser::defaultUserImage();
}

ui::Image ORVHubUser::defaultUserImageLarge() {
  return ui::imageNamed("avatar_255_large.png");
}

ui::Size ORVHubUser::sizeSmall() {
  return mainScreenScale() == 1 ? ui::Size{37, 37} : ui::Size{74, 74};
}

ui::Size ORVHubUser::sizeLarge() {
  return mainScreenScale() == 1 ? ui::Size{66, 66} : ui::Size{132, 132};
}
