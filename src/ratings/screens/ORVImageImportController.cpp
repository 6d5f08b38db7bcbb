/*
 * Gets a photo from the camera or the library for an asking screen and gives it back to that
 * screen, for avatars by way of a scaling screen. The asking screen serves both as the place to
 * present from and, through receiver(), as the one that hears the result. Phones use modal screens
 * and the navigation stack, while tablets use popovers, so most steps branch on ui::isPad(). Entry
 * points and callbacks take shared_from_this(), so the object must be owned by a shared_ptr; the
 * local copy keeps it alive if a callback drops the last other owner.
 */
#include "ratings/screens/ORVImageImportController.h"

#include <cstdio>

#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"

namespace {

constexpr const char* kImportLog = "imageimport";

// Gives null for a missing screen or one outside a navigation stack. The result comes from
// navigationController(), which is why callers may cast it back to ui::NavigationController
// statically.
std::shared_ptr<ui::ViewController> navigationOf(const std::shared_ptr<ui::ViewController>& vc) {
  if (!vc) return nullptr;
  if (auto* nav = vc->navigationController()) return nav->self<ui::ViewController>();
  return nullptr;
}

}  // namespace

ORVImageImportController::ORVImageImportController(
    std::shared_ptr<ui::ViewController> currentViewController,
    std::shared_ptr<ORVMapViewPresentationDelegate> mapViewControllerDelegate,
    const ui::Rect& popoverOriginRect)
    : currentViewController_(std::move(currentViewController)),
      mapViewControllerDelegate_(std::move(mapViewControllerDelegate)),
      popoverOriginRect_(popoverOriginRect) {}

ORVImageImportController::~ORVImageImportController() {
  mapViewControllerDelegate_.reset();
}

// The asking screen is the receiver only if it also implements the delegate interface; otherwise
// this is null and callers report nothing.
ORVImageImportControllerDelegate* ORVImageImportController::receiver() const {
  return dynamic_cast<ORVImageImportControllerDelegate*>(current().get());
}

// --- Camera ---------------------------------------------------------------------------------

void ORVImageImportController::openCameraToShootPhotoUseFrontCamera(bool front) {
  auto keep = shared_from_this();
  if (!cameraController_) cameraController_ = std::make_shared<ORVCameraController>();
  std::shared_ptr<ui::ViewController> presenter;
  if (ui::isPad()) {
    if (mapViewControllerDelegate_) {
      // The asking screen sits in the map screen's popover: the popover goes
      // and the map screen shows the camera.
      mapViewControllerDelegate_->dismissActivePopover();
      // The delegate interface need not be a view controller, so the cast can fail; the asking
      // screen then presents the camera instead.
      presenter = std::dynamic_pointer_cast<ui::ViewController>(mapViewControllerDelegate_);
    }
    if (!presenter) presenter = current();
  } else {
    // On phones the enclosing navigation controller presents, or the asking screen itself when it
    // has none.
    presenter = navigationOf(current());
    if (!presenter) presenter = current();
  }
  cameraController_->setCurrentViewController(presenter);
  // Set again on each opening, before showCamera(), because the camera controller is kept and
  // reused and reads the presenter and camera side when it shows.
  cameraController_->setDelegate(weak_from_this());
  cameraController_->setUseFrontCamera(front);
  cameraController_->showCamera();
}

void ORVImageImportController::cameraControllerFinishedWithImageWithMetaDataDictionary(
    const ui::Image& image, const nlohmann::json& metadata) {
  auto keep = shared_from_this();
  if (scaleImageForUserAvatar_) {
    // An avatar keeps no metadata.
    showAvatarScaleViewControllerForCameraImage(image);
    return;
  }
  // The camera controller has already dismissed its own picker. What closes here, if the receiver
  // accepts the photo, is a library picker or popover still held from an earlier step.
  if (auto* r = receiver(); r && r->imageImportControllerFinishedWithImageWithMetaDataDictionary(
                                     image, std::optional<nlohmann::json>(metadata)))
    dismissImagePickerController();
}

void ORVImageImportController::cameraControllerDidCancel() {
  auto keep = shared_from_this();
  if (auto* r = receiver()) r->imageImportControllerDidCancel();
}

// --- Library --------------------------------------------------------------------------------

void ORVImageImportController::openPhotoLibraryToSelectImage() {
  auto keep = shared_from_this();
  if (!current()) {
    base::logWarning(kImportLog) << "no screen to show the photo library from";
    return;
  }
  imgPicker_ = std::make_shared<ui::ImagePickerController>();
  imgPicker_->setSourceType(ui::ImagePickerSourceType::PhotoLibrary);
  // Two roles are registered: the picker delegate hears the choice or the cancel, the navigation
  // delegate hears page changes and recolours the bar.
  imgPicker_->setPickerDelegate(weak_from_this());
  imgPicker_->setDelegate(weak_from_this());
  imgPicker_->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
  imgPicker_->navigationBar()->setTintColor(ui::Color::black());
  imgPicker_->navigationItem()->setTitleView(std::make_shared<ui::View>(ui::Rect{0, 0, 320, 100}));
  if (ui::isPad()) {
    // Kept in a member because later steps resize, refill or dismiss this same popover.
    popoverController_ = std::make_shared<ui::PopoverController>(imgPicker_);
    popoverController_->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
        popoverOriginRect_, *current()->view(), ui::kPopoverArrowDirectionUp, true);
  } else {
    current()->presentViewControllerAnimatedCompletion(imgPicker_, true, nullptr);
  }
}

void ORVImageImportController::navigationControllerWillShowViewControllerAnimated(
    ui::NavigationController& nav, ui::ViewController&, bool) {
  // Only the current library picker is styled; pages shown by another navigation controller or by
  // a camera picker are left alone.
  if (!imgPicker_ || &nav != imgPicker_.get() ||
      imgPicker_->sourceType() == ui::ImagePickerSourceType::Camera)
    return;
  auto bar = imgPicker_->navigationBar();
  if (ui::isPad()) {
    // Red buttons on the popover's light bar, dark enough to read there.
    bar->setTintColor(ORVBarColors::redInkOnLightBar());
  } else {
    bar->setTintColor(ORVBarColors::inkOnRedBar());
    bar->setTranslucent(false);
  }
}

void ORVImageImportController::navigationControllerDidShowViewControllerAnimated(
    ui::NavigationController&, ui::ViewController&, bool) {}

// The library's metadata is not passed on: the receiver gets no metadata, whereas the camera route
// supplies the stamped block.
void ORVImageImportController::imagePickerControllerDidFinishPickingMediaWithInfo(
    ui::ImagePickerController&, const ui::Image& image, const nlohmann::json&) {
  auto keep = shared_from_this();
  ORVUserInterfaceStyleController::setStatusBarStyle();
  if (scaleImageForUserAvatar_) {
    showAvatarScaleViewControllerForPhotoLibraryImage(image);
    return;
  }
  // A screen that does not take the photo leaves the picker open.
  if (auto* r = receiver();
      r && r->imageImportControllerFinishedWithImageWithMetaDataDictionary(image, std::nullopt))
    dismissImagePickerController();
}

void ORVImageImportController::imagePickerControllerDidCancel(ui::ImagePickerController&) {
  auto keep = shared_from_this();
  ORVUserInterfaceStyleController::setStatusBarStyle();
  // The picker is closed before the receiver is told, so the receiver can present something of its
  // own in the callback.
  dismissImagePickerController();
  if (auto* r = receiver()) r->imageImportControllerDidCancel();
}

// On tablets the picker lives inside the popover, so the popover is what gets dismissed. With
// nothing open this does nothing.
void ORVImageImportController::dismissImagePickerController() {
  auto keep = shared_from_this();
  if (ui::isPad()) {
    if (popoverController_) popoverController_->dismissPopoverAnimated(true);
  } else if (imgPicker_) {
    imgPicker_->dismissViewControllerAnimatedCompletion(true, nullptr);
  }
}

// --- Avatar ---------------------------------------------------------------------------------

std::shared_ptr<ORVScaleAvatarViewController> ORVImageImportController::makeScaleScreen(
    const ui::Image& image) {
  auto scale = std::make_shared<ORVScaleAvatarViewController>();
  scale->setCurrentImage(image);
  scale->setDelegate(weak_from_this());
  return scale;
}

void ORVImageImportController::showAvatarScaleViewControllerForPhotoLibraryImage(
    const ui::Image& image) {
  // The size in pixels, as the message says (upright, whatever the scale).
  const ui::Size points = image.size();
  // Points times scale gives pixels: 100 by 80 points at scale 2 is 200 by 160. Both sides must
  // reach the minimum, and a null image is turned away with the same message.
  const double width = points.width * image.scale();
  const double height = points.height * image.scale();
  if (image.isNull() || width < kMinimumAvatarSide || height < kMinimumAvatarSide) {
    char message[160];
    std::snprintf(message, sizeof message, kTooSmallMessage, kMinimumAvatarSide,
                  kMinimumAvatarSide);
    // The picker stays open for another choice.
    auto alert = std::make_shared<ui::AlertView>(
        "", message, std::weak_ptr<ui::AlertViewDelegate>{}, std::string("Ok"));
    alert->show();
    return;
  }
  // The phone's picker covers the asking screen, so it has to go before the scaling screen is
  // pushed onto that screen's stack. On tablets it stays, as the scaling screen is pushed inside
  // it.
  if (!ui::isPad() && imgPicker_)
    imgPicker_->dismissViewControllerAnimatedCompletion(true, nullptr);
  auto scale = makeScaleScreen(image);
  if (ui::isPad()) {
    const ui::Size page{kScalePageWidth, kScalePageHeight};
    // Both the page and the popover get the size, so the popover fits the scaling screen rather
    // than the picker.
    scale->setPreferredContentSize(page);
    if (popoverController_) popoverController_->setPopoverContentSize(page);
    if (imgPicker_) imgPicker_->pushViewControllerAnimated(scale, true);
    return;
  }
  if (auto nav = navigationOf(current())) {
    static_cast<ui::NavigationController&>(*nav).pushViewControllerAnimated(scale, true);
  } else {
    base::logWarning(kImportLog) << "the asking screen has no navigation: no scaling screen";
  }
}

void ORVImageImportController::showAvatarScaleViewControllerForCameraImage(const ui::Image& image) {
  auto scale = makeScaleScreen(image);
  if (ui::isPad()) {
    // No picker is there to push onto after a shot, so the scaling screen becomes the root of a
    // navigation controller of its own.
    auto wrapper = std::make_shared<ui::NavigationController>(scale);
    if (popoverController_) {
      // An existing popover is reused with new content; otherwise one is made. It is not shown
      // here but by the block posted below.
      popoverController_->setContentViewController(wrapper);
    } else {
      popoverController_ = std::make_shared<ui::PopoverController>(wrapper);
    }
    if (mapViewControllerDelegate_) mapViewControllerDelegate_->reOpenUserProfilePopover();
    // The asking screen is back on screen only after the map screen's
    // popover has opened again.
    std::weak_ptr<ORVImageImportController> weak = weak_from_this();
    // The weak capture lets the importer go away before the block runs, in which case no popover
    // appears.
    base::RunLoop::main().post([weak] {
      if (auto self = weak.lock()) self->presentPopoverFromRectInCurrentViewController();
    });
    return;
  }
  if (auto nav = navigationOf(current())) {
    static_cast<ui::NavigationController&>(*nav).pushViewControllerAnimated(scale, true);
  } else {
    base::logWarning(kImportLog) << "the asking screen has no navigation: no scaling screen";
  }
}

void ORVImageImportController::presentPopoverFromRectInCurrentViewController() {
  if (!popoverController_ || !current()) return;
  auto view = current()->view();
  // A popover needs a view that is in a window to be anchored to, so the screen is tested first
  // and its absence only logged.
  if (!view->window()) {
    base::logWarning(kImportLog) << "the asking screen is not on screen: the popover is not shown";
    return;
  }
  popoverController_->setPopoverContentSize({kScalePageWidth, kScalePageHeight});
  popoverController_->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
      popoverOriginRect_, *view, ui::kPopoverArrowDirectionUp, true);
}

void ORVImageImportController::avatarScaleFinishedWithImg(const ui::Image& image) {
  auto keep = shared_from_this();
  // Closes the tablet's popover before the receiver gets the scaled image. On phones nothing is
  // popped here.
  if (ui::isPad() && popoverController_) popoverController_->dismissPopoverAnimated(true);
  if (auto* r = receiver()) r->imageImportControllerFinishedWithScaledImage(image);
}

// Closes the popover without reporting to the receiver; on phones, where no popover is made, it
// has no effect.
void ORVImageImportController::closeScaleAvatarPopoverView() {
  if (popoverController_) popoverController_->dismissPopoverAnimated(true);
}
