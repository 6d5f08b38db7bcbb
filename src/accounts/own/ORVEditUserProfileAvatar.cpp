// The profile editor's avatar: the choice sheet, the predefined avatars, a
// camera or library photo cut square by the scaling screen, the Facebook
// photo, and the custom picture's sizes.
#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "accounts/ORVFacebookManager.h"
#include "accounts/own/ORVEditUserProfileTableViewController.h"
#include "accounts/screens/ORVAccountScreenSupport.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/ImageIO.h"
#include "platform/gfx/ImageOperations.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"

namespace {

using accountscreens::tr;

constexpr const char* kAvatarLog = "accounts";
// The square cut from a Facebook photo, in points.
constexpr float kAvatarFacebookSquare = 160;
// Asks for the logged-in user's own row, from which the reply handler reads pic_big.
constexpr const char* kAvatarFacebookQuery = "SELECT uid, name, pic_big FROM user WHERE uid = me()";

}  // namespace

void ORVEditUserProfileTableViewController::ClickEventOnImage(ui::Object* recognizer) {
  auto* gesture = dynamic_cast<ui::GestureRecognizer*>(recognizer);
  // A tap counts just when it comes from a gesture recognizer attached to the avatar view itself.
  if (!gesture || !outlets_.userAvatarImageView ||
      gesture->view() != outlets_.userAvatarImageView.get()) {
    return;
  }
  showAvatarChoice();
}

// Builds the sheet's buttons from what is possible at the moment, so a button's position is not
// fixed: without a camera "Choose Photo" is the second button, with one it is the third.
void ORVEditUserProfileTableViewController::showAvatarChoice() {
  std::vector<std::string> buttons{tr("Choose Avatar")};
  if (ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera)) {
    buttons.push_back(tr("Take Photo"));
  }
  buttons.push_back(tr("Choose Photo"));
  const auto user = activeUser();
  // The Facebook entry needs an active user with both values set as tested here; an absent
  // authenticated value counts as 0 and leaves the entry out.
  if (user && user->lastLogin() == 1 && user->authenticated().value_or(0) != 0) {
    buttons.push_back(tr("Use Facebook Photo"));
  }
  auto sheet = std::make_shared<ui::ActionSheet>(tr("Choose Orvane avatar or custom photo."),
                                                 weakSelf<ui::ActionSheetDelegate>(), tr("Cancel"),
                                                 std::nullopt, buttons);
  // The tag lets the sheet's delegate tell this sheet from others.
  sheet->setTag(kAvatarSheetTag);
  sheet->setActionSheetStyle(ui::ActionSheetStyle::BlackOpaque);
  // A tablet's sheet points at the avatar it changes.
  const auto& avatar = outlets_.userAvatarImageView;
  // The frame is expressed in the superview's coordinates, so the sheet is shown in the superview.
  // Without one, or on a phone, it comes up over the whole view.
  if (ui::isPad() && avatar && avatar->superview()) {
    sheet->showFromRectInViewAnimated(avatar->frame(), *avatar->superview(), true);
  } else {
    sheet->showInView(*view());
  }
}

// Takes a predefined avatar: number 3 shows the image "avatar_3_large". The number and the custom
// pictures exclude each other, so choosing one here empties the two sized pictures and hides the
// custom frame, the reverse of what setSelectedImages does.
void ORVEditUserProfileTableViewController::avatarSelectedWithIndex(std::int32_t avatarNumber) {
  if (outlets_.userAvatarImageView) {
    outlets_.userAvatarImageView->setImage(
        ui::imageNamed("avatar_" + std::to_string(avatarNumber) + "_large"));
  }
  selectedAvatarIdx_ = avatarNumber;
  selectedCustomImage_ = {};
  selectedCustomImageLarge_ = {};
  if (outlets_.customAvatarFrameImageView) outlets_.customAvatarFrameImageView->setHidden(true);
}

// --- Camera and library --------------------------------------------------------------------

void ORVEditUserProfileTableViewController::importImageAsAvatar() {
  std::shared_ptr<ORVMapViewPresentationDelegate> map = mapViewPresentationDelegate_.lock();
  // Only the map screen keeps its popover open for the import.
  if (!dynamic_cast<ORVMapScreen*>(map.get())) map = nullptr;
  // The avatar's frame tells the import where to start from; without the view an empty rectangle
  // is passed.
  const ui::Rect origin =
      outlets_.userAvatarImageView ? outlets_.userAvatarImageView->frame() : ui::Rect{};
  // Kept in a member so that the controller outlives this call while the user is choosing; a new
  // import replaces the former controller.
  imageImportController_ =
      std::make_shared<ORVImageImportController>(self<ui::ViewController>(), map, origin);
  // Set before the library opens, so that the import delivers its picture scaled for an avatar.
  imageImportController_->setScaleImageForUserAvatar(true);
  imageImportController_->openPhotoLibraryToSelectImage();
}

void ORVEditUserProfileTableViewController::shootCameraPhotoAsAvatar() {
  std::shared_ptr<ORVMapViewPresentationDelegate> map = mapViewPresentationDelegate_.lock();
  // As for the library, a presenter other than the map screen is not passed on.
  if (!dynamic_cast<ORVMapScreen*>(map.get())) map = nullptr;
  const ui::Rect origin =
      outlets_.userAvatarImageView ? outlets_.userAvatarImageView->frame() : ui::Rect{};
  imageImportController_ =
      std::make_shared<ORVImageImportController>(self<ui::ViewController>(), map, origin);
  imageImportController_->setScaleImageForUserAvatar(true);
  imageImportController_->openCameraToShootPhotoUseFrontCamera(true);
}

bool ORVEditUserProfileTableViewController::imageImportControllerFinishedWithScaledImage(
    const ui::Image& image) {
  // The picture is kept as delivered beside the smaller sizes made from it. Clearing the avatar
  // number marks the choice as a custom one.
  selectedCustomImageOriginal_ = image;
  selectedAvatarIdx_.reset();
  setSelectedImages(image);
  return true;
}

// The avatar stays as it was.
bool ORVEditUserProfileTableViewController::imageImportControllerDidCancel() {
  return true;
}

// --- The Facebook photo --------------------------------------------------------------------

// The reply's photo is fetched on the thread that delivers the reply; its
// bytes go to the main run loop.
void ORVEditUserProfileTableViewController::useFacebookPhotoAsAvatar() {
  const auto manager = ORVFacebookManager::sharedInstance();
  // Without a valid session nothing is requested and the avatar stays as it is.
  if (!manager || !manager->isSessionValid()) return;
  // The reply may arrive after the editor is closed, so the request does not keep the screen
  // alive.
  std::weak_ptr<ORVEditUserProfileTableViewController> weak =
      weakSelf<ORVEditUserProfileTableViewController>();
  manager->requestWithGraphPath(
      "/fql", {{"q", kAvatarFacebookQuery}}, [weak](const nlohmann::json& reply, bool failed) {
        if (failed) return;
        // The checks run from the outside in: front() needs a non-empty array, and
        // get<std::string>() throws on a value that is not a string. A reply of another shape ends
        // here without changing the avatar.
        const auto data = reply.is_object() ? reply.find("data") : reply.end();
        if (data == reply.end() || !data->is_array() || data->empty()) {
          base::logInfo(kAvatarLog) << "No users found";
          return;
        }
        const auto& first = data->front();
        const auto pic = first.is_object() ? first.find("pic_big") : first.end();
        if (pic == first.end() || !pic->is_string()) return;
        const auto client = ORVHubObjectController::httpClient();
        if (!client) return;
        net::HttpRequest request;
        request.url = pic->get<std::string>();
        const net::HttpResponse response = client->send(request);
        // An error page is no photo.
        if (!response.ok()) {
          base::logInfo(kAvatarLog)
              << "the Facebook photo could not be loaded (status " << response.status << ")";
          return;
        }
        // The bytes are copied into the posted function, as the response is gone by the time it
        // runs. The weak pointer is locked there, on the main thread, where the views may be
        // touched.
        base::RunLoop::main().post([weak, bytes = response.body] {
          if (auto screen = weak.lock()) screen->facebookImageRetrieved(bytes);
        });
      });
}

void ORVEditUserProfileTableViewController::facebookImageRetrieved(const std::string& bytes) {
  // The decoder is given a pixel limit because the picture comes from the network; if it returns
  // no image, the current avatar is kept.
  const ui::Image image = gfx::decodeImageWithinPixelLimit(bytes, ORVHubUser::kMaxPicturePixels);
  if (!image) return;
  selectedCustomImageOriginal_ = image;
  selectedAvatarIdx_.reset();
  // The full photo stays in selectedCustomImageOriginal_, while the sizes for display are made
  // from its square cut.
  setSelectedImages(squareLargeFacebookProfilePhoto(image, ui::Screen::mainScreen().scale()));
}

// Works out the scaling that brings the shorter side to 160 points and the corner at which the
// square is cut. Both sides must be above 0, since the shorter one is a divisor;
// squareLargeFacebookProfilePhoto checks that before calling.
ORVEditUserProfileTableViewController::FacebookSquare
ORVEditUserProfileTableViewController::facebookSquareFor(const ui::Size& size) {
  const auto w = static_cast<float>(size.width);
  const auto h = static_cast<float>(size.height);
  FacebookSquare square;
  if (h >= w) {
    // Equals 160 * h / w. A photo of 200 by 300 gives 300 + (160 - 200) / 200 * 300 = 240, so it
    // is scaled to 160 by 240.
    const float height = h + (kAvatarFacebookSquare - w) / w * h;
    square.scaledSize = {kAvatarFacebookSquare, height};
    // An upright photo loses an eighth of the excess at the top and the rest at the bottom, which
    // keeps the upper part, where a face usually is. With a height of 240 the excess is 80 and the
    // cut starts at y 10.
    square.cutOrigin = {
        0, height > kAvatarFacebookSquare ? (height - kAvatarFacebookSquare) * 0.125f : 0.0f};
  } else {
    const float width = w + (kAvatarFacebookSquare - h) / h * w;
    square.scaledSize = {width, kAvatarFacebookSquare};
    // A wide photo is cut in the middle: 300 by 200 becomes 240 by 160, and the cut starts at x
    // 40.
    square.cutOrigin = {
        width > kAvatarFacebookSquare ? (width - kAvatarFacebookSquare) * 0.5f : 0.0f, 0};
  }
  return square;
}

ui::Image ORVEditUserProfileTableViewController::squareLargeFacebookProfilePhoto(
    const ui::Image& image, double scale) {
  if (!image || image.size().width <= 0 || image.size().height <= 0) return {};
  const FacebookSquare square = facebookSquareFor(image.size());
  // The square is computed in points and the scale is applied in both helpers, so scaling and
  // cutting must get the same value. At scale 2 a size of 160 by 240 becomes 320 by 480 pixels,
  // and the cut at y 10 becomes a 320-pixel square at y 20.
  const ui::Image scaled = imageWithImageScaledToSize(image, square.scaledSize, scale);
  return cropAndIm(
      scaled,
      {square.cutOrigin.x, square.cutOrigin.y, kAvatarFacebookSquare, kAvatarFacebookSquare},
      scale);
}

ui::Image ORVEditUserProfileTableViewController::imageWithImageScaledToSize(const ui::Image& image,
                                                                            const ui::Size& size,
                                                                            double scale) {
  // The gfx function of the same name is given pixels, hence the multiplication. The scale is then
  // put on the result so that its size reads in points again; an empty result is passed on as it
  // is.
  const ui::Image drawn =
      gfx::imageWithImageScaledToSize(image, {size.width * scale, size.height * scale});
  return drawn ? drawn.withScaleAndOrientation(scale, drawn.orientation()) : drawn;
}

ui::Image ORVEditUserProfileTableViewController::cropAndIm(const ui::Image& image,
                                                           const ui::Rect& rect, double scale) {
  ui::Rect pixels = rect;
  // At scale 1 points and pixels coincide, so the rectangle is used unchanged.
  if (scale > 1) {
    pixels = {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
  }
  return gfx::crop(image, pixels);
}

// --- The custom sizes ----------------------------------------------------------------------

void ORVEditUserProfileTableViewController::setSelectedImages(const ui::Image& square) {
  // Makes the small and the large custom picture from the square and shows the large one in its
  // frame. The stored pictures measure 38 and 67 points in either branch.
  const double scale = ui::Screen::mainScreen().scale();
  // The side is in pixels, so the branches below pass sizes that already include the scale.
  const auto fit = [&square](double side) {
    return gfx::resizedImageWithContentModeBoundsInterpolationQuality(
        square, gfx::kImageContentModeAspectFit, {side, side}, gfx::InterpolationQuality::High);
  };
  ui::Image shown;
  if (scale == 1) {
    selectedCustomImage_ = fit(38);
    selectedCustomImageLarge_ = fit(67);
    const ui::Image rounded =
        gfx::imageWithRoundCornerAndCornerSize(selectedCustomImageLarge_, {15, 15});
    // The merged picture is 69 points wide: the 67-point photo set in by 1 leaves a 1-point edge
    // on both sides for the frame drawn over it.
    shown = gfx::mergeImageWithOverlayImageMergedSizeOffsetSelfOffsetOverlayImg(
        rounded, ui::imageNamed("empty_userframe-large"), {69, 69}, {1, 1}, {0, 0}, scale);
  } else if (scale >= 2) {
    // 76 and 134 pixels marked with scale 2 again read as 38 and 67 points. Screens above scale 2
    // store these same sizes.
    selectedCustomImage_ = fit(76).withScaleAndOrientation(2, square.orientation());
    selectedCustomImageLarge_ = fit(134).withScaleAndOrientation(2, square.orientation());
    // The corner of 30 pixels at scale 2 matches the 15 used at scale 1.
    const ui::Image rounded = gfx::imageWithRoundCornerAndCornerSize(fit(134), {30, 30})
                                  .withScaleAndOrientation(2, gfx::ImageOrientation::Up);
    // The frame's pixels map one to one onto the screen's: at scale 3 the
    // plain name finds the frame drawn for 3.
    const char* frame = scale == 2 ? "empty_userframe-large@2x" : "empty_userframe-large";
    shown = gfx::mergeImageWithOverlayImageMergedSizeOffsetSelfOffsetOverlayImg(
        rounded, ui::imageNamed(frame), {69, 69}, {1, 1}, {0, 0}, scale);
  }
  // The image view is an outlet and may be missing; the chosen pictures are stored all the same.
  if (shown && outlets_.userAvatarImageView) outlets_.userAvatarImageView->setImage(shown);
  if (outlets_.customAvatarFrameImageView) outlets_.customAvatarFrameImageView->setHidden(false);
}
