/*
 * Shows one photo full screen in one of two modes: a user's photo with author and place bars, or a
 * hotel's photo alone. The factories set the mode before the view loads, since viewDidLoad
 * branches on it. A hotel image is laid out at once; a user photo is fetched on a global queue
 * after the screen has appeared, then handed back to the main run loop. Both end in
 * setUpScrollViewWithImage, which sets the zoom range or falls back to a placeholder. Zooming
 * recentres the photo and, after a pause, moves the bars; button taps go to
 * ORVHubObjectController, analytics and the weakly held delegate.
 */
#include "ratings/screens/ORVPhotoScrollViewController.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubUser.h"
#include "menu/analytics/ORVAnalytics.h"
#include "places/ORVGenericMapObject.h"
#include "places/ORVMapObject.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "ratings/screens/ORVPhotoScreenDelegates.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVActivityIndicator.h"
#include "shell/ui/ORVUserInterfaceUtil.h"

namespace {

constexpr const char* kLog = "photos";
constexpr double kIndicatorSize = 30;

bool isTablet() {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

std::string text(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// The date in the user's locale, medium style, without time.
std::string mediumDate(double secondsSince1970) {
  std::unique_ptr<icu::DateFormat> format(
      icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, icu::Locale::getDefault()));
  // ICU gives no format when it cannot create one; the date text is then empty.
  if (!format) return {};
  icu::UnicodeString formatted;
  // ICU counts time in milliseconds since 1970, hence the factor of 1000: 86400 seconds become
  // 86400000, one day after the epoch.
  format->format(secondsSince1970 * 1000.0, formatted);
  std::string out;
  formatted.toUTF8String(out);
  return out;
}

}  // namespace

std::string ORVPhotoScrollViewController::layoutForCurrentIdiom() {
  return isTablet() ? "ORVPhotoScrollViewController_iPad" : "ORVPhotoScrollViewController";
}

// The caller picks the layout here, while hotelPhotoScreen takes the one for the device. The
// delegate is held weakly, so the caller must keep it alive to hear of likes and deletions.
std::shared_ptr<ORVPhotoScrollViewController> ORVPhotoScrollViewController::userPhotoScreen(
    const std::string& layout, const std::shared_ptr<ORVHubPOIImage>& photo,
    std::weak_ptr<ORVPhotoScrollViewControllerDelegate> delegate) {
  auto screen = std::make_shared<ORVPhotoScrollViewController>(layout);
  screen->setPoiImage(photo);
  screen->setPhotoDelegate(std::move(delegate));
  screen->setIsUserPhoto(true);
  screen->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  return screen;
}

// Takes an image that is already in memory, so this mode needs no loading, indicator or delegate.
std::shared_ptr<ORVPhotoScrollViewController> ORVPhotoScrollViewController::hotelPhotoScreen(
    const ui::Image& image) {
  auto screen = std::make_shared<ORVPhotoScrollViewController>(layoutForCurrentIdiom());
  screen->setBookingImage(image);
  screen->setIsBookingHotelImage(true);
  screen->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  return screen;
}

ORVPhotoScrollViewController::ORVPhotoScrollViewController(std::string nibName)
    : ORVUIViewController(std::move(nibName)) {}

// Drops a bar update still waiting under this viewer's key. The key is made from the address,
// which a later viewer could be given again.
ORVPhotoScrollViewController::~ORVPhotoScrollViewController() {
  base::RunLoop::main().cancelPerforms(barUpdateKey());
}

std::optional<std::string> ORVPhotoScrollViewController::orv_nameForScreenTracking() const {
  return std::string("Photo fullscreen");
}

// The object's address makes the key differ between viewers alive at the same time, so one never
// cancels another's waiting bar update.
std::string ORVPhotoScrollViewController::barUpdateKey() const {
  char key[64];
  std::snprintf(key, sizeof key, "photoViewerBars.%p", static_cast<const void*>(this));
  return key;
}

// A set analytics_ takes precedence; otherwise the shared instance is used.
std::shared_ptr<ORVAnalytics> ORVPhotoScrollViewController::analytics() const {
  return analytics_ ? analytics_ : ORVAnalytics::sharedInstance();
}

std::shared_ptr<ORVHubUser> ORVPhotoScrollViewController::author() const {
  return poiImage_ ? poiImage_->user() : nullptr;
}

std::shared_ptr<ORVGenericMapObject> ORVPhotoScrollViewController::place() const {
  if (!poiImage_) return nullptr;
  return poiImage_->mapObject();
}

// --- Loading ------------------------------------------------------------------------------

void ORVPhotoScrollViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  // The same title in both modes.
  setTitle(text("Hotel Photo"));
  // Outlets may be null when a layout does not connect them, so each is checked before use, here
  // and in the methods below.
  const auto identify = [](const std::shared_ptr<ui::View>& v, const char* id) {
    if (v) v->setAccessibilityIdentifier(id);
  };
  identify(photoScrollView_, "photo.view");
  identify(topContainerView_, "photo.topBar");
  identify(bottomContainerView_, "photo.bottomBar");
  identify(userNameLabel_, "photo.author");
  identify(likePhotoButton_, "photo.like");
  identify(deletePhotoButton_, "photo.delete");
  identify(reportPhotoButton_, "photo.report");
  if (photoScrollView_) {
    photoScrollView_->setBackgroundColor(ui::Color::black());
    photoScrollView_->setUserInteractionEnabled(true);
    // The scroll view belongs to this screen and holds the recognizer, so a strong pointer in the
    // tap's closure would form a cycle and keep the screen alive.
    std::weak_ptr<ORVPhotoScrollViewController> weak = self<ORVPhotoScrollViewController>();
    auto tap = std::make_shared<ui::TapGestureRecognizer>(
        ui::makeAction("closePhotoDetailScrollViewController", [weak](ui::Object*) {
          if (auto screen = weak.lock()) screen->closePhotoDetailScrollViewController();
        }));
    photoScrollView_->addGestureRecognizer(tap);
  }
  // The hotel mode is tested first and wins if both flags are set. With neither flag set, no photo
  // is set up and no indicator is added.
  if (isBookingHotelImage_) {
    if (topContainerView_) topContainerView_->setHidden(true);
    if (bottomContainerView_) bottomContainerView_->setHidden(true);
    setUpScrollViewWithImage(bookingImage_);
    photoLoaded_ = true;
  } else if (isUserPhoto_) {
    // The bars need only the photo's record, so they are filled before the large image is there.
    fillBars();
    const auto bounds = view()->bounds();
    // Centred by its top left corner: in a view 320 points wide, x is (320 - 30) / 2 = 145.
    activityIndicator_ = std::make_shared<ORVActivityIndicator>(
        ui::Rect((bounds.width - kIndicatorSize) / 2, (bounds.height - kIndicatorSize) / 2,
                 kIndicatorSize, kIndicatorSize),
        1);
    activityIndicator_->setAccessibilityIdentifier("photo.loading");
    view()->addSubview(activityIndicator_);
  }
  // Hidden for as long as the viewer is open; closePhotoDetailScrollViewController brings the bar
  // back.
  ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(true, false);
}

void ORVPhotoScrollViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  // The view may have been given its final size since viewDidLoad, so the photo is centred again
  // against the current bounds.
  centerImageView();
  if (activityIndicator_) activityIndicator_->startActivityAnimation();
}

// Loading waits until the screen has appeared. This can run more than once for one viewer;
// startLoadingLargeImage ignores the later calls.
void ORVPhotoScrollViewController::viewDidAppear(bool animated) {
  ORVUIViewController::viewDidAppear(animated);
  if (isUserPhoto_ && !isBookingHotelImage_) startLoadingLargeImage();
}

// Once the screen starts to go away the delegate hears nothing more, so whatever it must be told
// has to be sent before this point.
void ORVPhotoScrollViewController::viewWillDisappear(bool animated) {
  ORVUIViewController::viewWillDisappear(animated);
  photoDelegate_.reset();
}

// Starts the load at most once per viewer: loadStarted_ is not reset afterwards, so a failed load
// leaves the placeholder and is not tried again.
void ORVPhotoScrollViewController::startLoadingLargeImage() {
  if (loadStarted_) return;
  loadStarted_ = true;
  std::weak_ptr<ORVPhotoScrollViewController> weak = self<ORVPhotoScrollViewController>();
  // A copy of the pointer keeps the photo alive on the other queue, even if the screen is released
  // meanwhile; the screen itself is held only weakly.
  const auto photo = poiImage_;
  base::dispatchGlobal(base::QueuePriority::Default, [weak, photo] {
    // Reads the large copy, or downloads it; nothing when neither works.
    const ui::Image image = photo ? photo->getLargeImage() : ui::Image();
    // Views may be touched only on the main thread, so the result goes back there, and is dropped
    // if the screen is gone by then.
    base::RunLoop::main().post([weak, image] {
      if (auto screen = weak.lock()) screen->largeImageLoaded(image);
    });
  });
}

// Also runs with an empty image after a failed load: setUpScrollViewWithImage then shows the
// placeholder, the indicator goes away and photoLoaded_ becomes true all the same.
void ORVPhotoScrollViewController::largeImageLoaded(const ui::Image& image) {
  setUpScrollViewWithImage(image);
  if (activityIndicator_) {
    activityIndicator_->removeFromSuperview();
    activityIndicator_.reset();
  }
  photoLoaded_ = true;
}

// --- Bars -----------------------------------------------------------------------------------

void ORVPhotoScrollViewController::fillBars() {
  if (topContainerBackgroundImageView_) {
    topContainerBackgroundImageView_->setImage(ui::imageNamed("photo_detail_background_top"));
  }
  if (bottomContainerBackgroundImageView_) {
    bottomContainerBackgroundImageView_->setImage(ui::imageNamed("photo_detail_background_bottom"));
  }
  if (reportPhotoButton_) {
    reportPhotoButton_->setImageForState(ui::imageNamed("report_photo_icon"),
                                         ui::kControlStateNormal);
  }
  if (deletePhotoButton_) {
    deletePhotoButton_->setImageForState(ui::imageNamed("delete_photo_icon"),
                                         ui::kControlStateNormal);
  }
  if (pinIconImageView_) pinIconImageView_->setImage(ui::imageNamed("photo_pin_icon"));
  // Without a photo the values are default ones, so the code below needs no further null checks on
  // them.
  const auto values = poiImage_ ? poiImage_->values() : ORVHubPOIImageValues();
  if (likePhotoButton_) {
    // An unset like state counts as not liked and gives the empty icon.
    likePhotoButton_->setImageForState(
        ui::imageNamed(values.likedByMyself.value_or(false) ? "like_photo_icon_filled"
                                                            : "like_photo_icon_empty"),
        ui::kControlStateNormal);
  }
  const auto where = place();
  if (poiNameLabel_) poiNameLabel_->setText(where ? where->nameLocalized().value_or("") : "");
  if (photoDateLabel_) {
    // createdOn is in seconds since 1970, as mediumDate expects. Without it the label is hidden,
    // so no empty or false date shows.
    if (values.createdOn) {
      photoDateLabel_->setText(mediumDate(*values.createdOn));
    } else {
      photoDateLabel_->setHidden(true);
    }
  }
  // Like, delete and report lie on the same spot in the layout. Report is always hidden here, and
  // the user's own photo shows delete while another's shows like, so exactly one button remains.
  if (reportPhotoButton_) reportPhotoButton_->setHidden(true);
  const auto user = author();
  // A photo without an author is not the user's own: it gets the like button and the anonymous
  // name.
  const bool own = user && user->mainUser();
  if (likePhotoButton_) likePhotoButton_->setHidden(own);
  if (deletePhotoButton_) deletePhotoButton_->setHidden(!own);
  if (userPhotoImageView_) userPhotoImageView_->setImage(user ? user->userImage() : ui::Image());
  if (userNameLabel_) {
    if (own) {
      userNameLabel_->setText(text("Me"));
    } else if (user && user->name() && !user->name()->empty()) {
      userNameLabel_->setText(*user->name());
    } else {
      userNameLabel_->setText(text("Anonymous user"));
    }
  }
}

// Slides the bars out while the photo is zoomed and back in at the fitting scale. It reads the
// scale when it runs, not when it was scheduled, so only the scale at the end of the pause counts.
void ORVPhotoScrollViewController::updateBars() {
  if (!isViewLoaded() || !photoScrollView_ || !topContainerView_ || !bottomContainerView_) return;
  const double height = view()->bounds().height;
  // The tablet's top bar stays where it is.
  const bool moveTop = !isTablet();
  auto top = topContainerView_;
  auto bottom = bottomContainerView_;
  const auto moveY = [](ui::View& v, double y) {
    auto frame = v.frame();
    frame.y = y;
    v.setFrame(frame);
  };
  if (photoScrollView_->zoomScale() != minZoomScale_) {
    std::weak_ptr<ORVPhotoScrollViewController> weak = self<ORVPhotoScrollViewController>();
    ui::View::animateWithDurationAnimationsCompletion(
        kBarAnimationSeconds,
        [=] {
          // A y equal to the view's height puts the bar just below the edge. In a view 667 high
          // with a bar of 54, it moves from 613 to 667; the top bar moves to minus its own height.
          moveY(*bottom, height);
          if (moveTop) moveY(*top, -top->frame().height);
        },
        [weak, top, bottom, moveTop](bool) {
          // The user may have zoomed back out during the animation. Without this second look at
          // the scale, the late completion would hide bars that have just been brought back.
          auto screen = weak.lock();
          if (!screen || !screen->photoScrollView_ ||
              screen->photoScrollView_->zoomScale() == screen->minZoomScale_) {
            return;
          }
          bottom->setHidden(true);
          if (moveTop) top->setHidden(true);
        });
  } else {
    // The bars are made visible before the animation, otherwise they would slide in unseen.
    bottom->setHidden(false);
    if (moveTop) top->setHidden(false);
    ui::View::animateWithDurationAnimationsCompletion(
        kBarAnimationSeconds,
        [=] {
          moveY(*bottom, height - bottom->frame().height);
          if (moveTop) moveY(*top, 0);
        },
        nullptr);
  }
}

// --- Zooming ------------------------------------------------------------------------------

void ORVPhotoScrollViewController::setUpScrollViewWithImage(const ui::Image& image) {
  // Both outlets are needed here, and showPlaceholder relies on this check, as it uses them
  // without testing.
  if (!photoScrollView_ || !photoImageView_) return;
  const ui::Size size = image ? image.size() : ui::Size();
  // Written as "not greater than zero" so that a NaN is refused along with zero and negative
  // sizes. The scale below divides by these values.
  if (!(size.width > 0) || !(size.height > 0)) {
    showPlaceholder();
    return;
  }
  showsPlaceholder_ = false;
  shownImage_ = image;
  photoImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  photoImageView_->setImage(image);
  // The frame is set in unscaled points, so a transform left from earlier zooming must go first; a
  // frame is not meaningful under another transform.
  photoImageView_->setTransform(ui::AffineTransform::identity());
  photoImageView_->setFrame({0, 0, size.width, size.height});
  photoScrollView_->setContentSize(size);
  photoScrollView_->setBackgroundColor(ui::Color::black());
  const ui::Rect frame = photoScrollView_->frame();
  // The scale at which the whole photo fits, in single precision.
  minZoomScale_ = std::min(static_cast<float>(frame.width) / static_cast<float>(size.width),
                           static_cast<float>(frame.height) / static_cast<float>(size.height));
  // For a frame of 375 by 667 and a photo of 1500 by 1000, the ratios are 0.25 and 0.667. The
  // smaller one is the minimum, and the whole photo shows as 375 by 250.
  photoScrollView_->setMinimumZoomScale(minZoomScale_);
  // A hotel photo gets equal minimum and maximum scales, which leaves no room to zoom.
  photoScrollView_->setMaximumZoomScale(isBookingHotelImage_ ? minZoomScale_
                                                             : kUserPhotoMaximumZoomScale);
  photoScrollView_->setDelegate(self<ui::ScrollViewDelegate>());
  // Set after both limits, so that the scale asked for already lies within the allowed range. The
  // photo opens fully visible.
  photoScrollView_->setZoomScale(minZoomScale_);
  centerImageView();
}

// A photo that could not be read or downloaded: the placeholder, centred,
// without zoom (its size would give no zoom range).
void ORVPhotoScrollViewController::showPlaceholder() {
  base::logInfo(kLog) << "the photo cannot be shown; showing the placeholder";
  showsPlaceholder_ = true;
  // An empty shownImage_ makes didRotateFromInterfaceOrientation leave the placeholder alone.
  shownImage_ = {};
  minZoomScale_ = 1;
  // The delegate is taken off before the scale changes, so that resetting it to 1 does not come
  // back through scrollViewDidZoom.
  photoScrollView_->setDelegate({});
  photoScrollView_->setMinimumZoomScale(1);
  photoScrollView_->setMaximumZoomScale(1);
  photoScrollView_->setZoomScale(1);
  const ui::Rect bounds = photoScrollView_->bounds();
  photoScrollView_->setContentSize({bounds.width, bounds.height});
  const ui::Image placeholder = ui::imageNamed("photo_placeholder");
  // When the placeholder image is missing too, a size of 320 by 240 stands in, so the frame
  // computed below remains valid.
  ui::Size size = placeholder ? placeholder.size() : ui::Size{320, 240};
  // Only a too wide placeholder is shrunk, with its shape kept: 320 by 240 in a width of 300
  // becomes 300 by 225.
  if (size.width > bounds.width && size.width > 0) {
    size = {bounds.width, size.height * bounds.width / size.width};
  }
  photoImageView_->setTransform(ui::AffineTransform::identity());
  photoImageView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  photoImageView_->setImage(placeholder);
  photoImageView_->setFrame({(bounds.width - size.width) / 2, (bounds.height - size.height) / 2,
                             size.width, size.height});
}

// Centres the photo on each axis where it is smaller than the scroll view and puts it at 0 where
// it is not. A photo of 375 by 250 in bounds of 375 by 667 gets y 208.5. A negative origin would
// put part of a zoomed photo where scrolling cannot reach. The placeholder keeps the place
// showPlaceholder gave it.
void ORVPhotoScrollViewController::centerImageView() {
  if (!photoScrollView_ || !photoImageView_ || showsPlaceholder_) return;
  const ui::Rect bounds = photoScrollView_->bounds();
  ui::Rect frame = photoImageView_->frame();
  frame.x = frame.width < bounds.width ? (bounds.width - frame.width) / 2 : 0;
  frame.y = frame.height < bounds.height ? (bounds.height - frame.height) / 2 : 0;
  photoImageView_->setFrame(frame);
}

// A null view tells the scroll view that there is nothing to zoom, which is the case for the
// placeholder.
std::shared_ptr<ui::View> ORVPhotoScrollViewController::viewForZoomingInScrollView(
    ui::ScrollView&) {
  return showsPlaceholder_ ? nullptr : photoImageView_;
}

void ORVPhotoScrollViewController::scrollViewDidZoom(ui::ScrollView&) {
  centerImageView();
  // A hotel photo has its bars hidden for good, so it needs centring only.
  if (!isUserPhoto_ || isBookingHotelImage_) return;
  // The bars move once the zooming has paused.
  auto& loop = base::RunLoop::main();
  const std::string key = barUpdateKey();
  // Each zoom step cancels the waiting update and starts the delay anew, so a pinch with many
  // steps moves the bars once, after the last of them.
  loop.cancelPerforms(key);
  std::weak_ptr<ORVPhotoScrollViewController> weak = self<ORVPhotoScrollViewController>();
  loop.performAfter(key, kBarUpdateDelaySeconds, [weak] {
    if (auto screen = weak.lock()) screen->updateBars();
  });
}

void ORVPhotoScrollViewController::scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView&,
                                                                          ui::View* view,
                                                                          double scale) {
  // Replaces the view's transform with a plain scaling by the final scale, without any translation
  // or rotation.
  if (view) view->setTransform(ui::AffineTransform::scaling(scale, scale));
}

// --- Rotation -----------------------------------------------------------------------------

unsigned ORVPhotoScrollViewController::supportedInterfaceOrientations() const {
  return ui::kInterfaceOrientationMaskAll;
}

bool ORVPhotoScrollViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const {
  return orientation == ui::InterfaceOrientation::Portrait;
}

void ORVPhotoScrollViewController::didRotateFromInterfaceOrientation(
    ui::InterfaceOrientation from) {
  ORVUIViewController::didRotateFromInterfaceOrientation(from);
  // Nothing to lay out before an image has arrived or while the placeholder shows, as shownImage_
  // is empty in both cases.
  if (!shownImage_ || !photoScrollView_ || !photoImageView_) return;
  // Content and photo are set to the image's own size, as in setUpScrollViewWithImage.
  const ui::Size size = shownImage_.size();
  photoScrollView_->setContentSize(size);
  photoImageView_->setFrame({0, 0, size.width, size.height});
}

// --- Actions ------------------------------------------------------------------------------

void ORVPhotoScrollViewController::likePhotoButtonTapped(ui::Object*) {
  // A photo already liked sends neither a second like nor a second event; an unset state counts as
  // not liked.
  if (poiImage_ && !poiImage_->values().likedByMyself.value_or(false)) {
    const auto where = place();
    nlohmann::json properties = {{"Like user photo screen", "Photo fullscreen"}};
    // The place's identifier is preferred and the photo record's own is the fallback. With
    // neither, the property is left out.
    const auto uniqueId =
        where && where->uniqueId() ? where->uniqueId() : poiImage_->values().uniqueID;
    if (uniqueId) properties["Orvane uniqueID"] = *uniqueId;
    analytics()->trackEventAtLocationProperties(
        "tap: like photo button", where ? where->location() : std::nullopt, &properties);
    ORVHubObjectController::likePOIImage(poiImage_);
    if (likePhotoButton_) {
      // fillBars chose the icon when the view loaded, so the filled one has to be set here for the
      // like to show.
      likePhotoButton_->setImageForState(ui::imageNamed("like_photo_icon_filled"),
                                         ui::kControlStateNormal);
    }
  }
  // The viewer offers no unlike; the delegate hears of every tap.
  if (auto delegate = photoDelegate_.lock()) delegate->updatePhotoLikeStatus();
}

// Only asks for confirmation. The deletion happens in alertViewClickedButtonAtIndex, which tells
// this alert from the report one by its tag.
void ORVPhotoScrollViewController::deletePhotoButtonTapped(ui::Object*) {
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      text("delete_photo_text"), "", self<ui::AlertViewDelegate>(), kDeleteAlertTag, text("Cancel"),
      {text("Delete")});
}

void ORVPhotoScrollViewController::reportPhotoButtonTapped(ui::Object*) {
  ORVUserInterfaceUtil::showAlertViewWithTitleMessageDelegateTagCancelButtonTitleOtherButtonTitles(
      text("Report Photo?"), "", self<ui::AlertViewDelegate>(), kReportAlertTag, text("Cancel"),
      {text("Report")});
}

void ORVPhotoScrollViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                 int buttonIndex) {
  // Index 0 is Cancel and 1 the single other button, so only a confirmed question goes on. The
  // check for a photo also covers the dereference in the report branch.
  if (buttonIndex != 1 || !poiImage_) return;
  if (alert.tag() == kDeleteAlertTag) {
    const auto where = place();
    nlohmann::json properties = nlohmann::json::object();
    const auto uniqueId =
        where && where->uniqueId() ? where->uniqueId() : poiImage_->values().uniqueID;
    if (uniqueId) properties["Orvane uniqueID"] = *uniqueId;
    analytics()->trackEventAtLocationProperties(
        "tap: delete photo", where ? where->location() : std::nullopt, &properties);
    ORVHubObjectController::deleteImage(poiImage_);
    // The delegate is told before closing, because viewWillDisappear lets go of it. Reporting, in
    // contrast, leaves the viewer open and tells the delegate nothing.
    if (auto delegate = photoDelegate_.lock()) delegate->refreshPhotoSlideShow();
    closePhotoDetailScrollViewController();
  } else if (alert.tag() == kReportAlertTag) {
    ORVHubObjectController::reportAbuseImage(*poiImage_);
  }
}

// Returning false when the screen was not presented leaves the gesture to others, since there is
// nothing to dismiss.
bool ORVPhotoScrollViewController::accessibilityPerformEscape() {
  if (!presentingViewController()) return false;
  closePhotoDetailScrollViewController();
  return true;
}

void ORVPhotoScrollViewController::closePhotoDetailScrollViewController() {
  std::weak_ptr<ORVPhotoScrollViewController> weak = self<ORVPhotoScrollViewController>();
  // Closing waits for a later turn of the main run loop, so the tap or alert callback that asked
  // for it can finish first. If the screen is gone by then, nothing happens.
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    ui::Application::sharedApplication().setStatusBarHiddenWithAnimation(false, false);
    screen->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    // The cross-dissolve needs animations, which are switched for all views at once, so they are
    // turned on again if something had turned them off.
    if (!ui::View::areAnimationsEnabled()) ui::View::setAnimationsEnabled(true);
    screen->dismissViewControllerAnimatedCompletion(true);
  });
}
