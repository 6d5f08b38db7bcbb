/*
 * Lets the user pick a photo from the albums, previews it zoomable above the grid, and hands it
 * with its metadata to the upload delegate. viewDidLoad embeds an album navigation as a child
 * controller; the grid reports a choice through collectionViewPhotoSelectedWithMetaData, which
 * stores the photo, reveals the preview and puts the Use button in the bar. Deselecting undoes the
 * reveal and restores the earlier bar button. The camera is a second way in, through an import
 * controller that this screen owns while it runs. Preview and grid share the view's height, so
 * their animations are chained and touches on the grid are paused meanwhile.
 */
#include "ratings/screens/ORVPhotoUploadViewController.h"

#include <algorithm>
#include <utility>

#include "menu/analytics/ORVAnalytics.h"
#include "menu/navigation/ORVUserInterfaceStyleController.h"
#include "places/ORVGenericMapObject.h"
#include "platform/base/RunLoop.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Screen.h"
#include "ratings/screens/ORVPhotoAlbumCollectionViewController.h"
#include "ratings/screens/ORVPhotoAlbumTableViewController.h"
#include "ratings/screens/ORVPhotoScreenDelegates.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVUINavigationController.h"

namespace {

// Heights of the preview strip at the top of the view. The album grid takes what is left: in a
// view 568 high on a phone, 568 - 240 = 328.
constexpr double kPhonePreviewHeight = 240;
constexpr double kTabletPortraitPreviewHeight = 576;
constexpr double kTabletLandscapePreviewHeight = 450;
constexpr double kRevealSeconds = 0.4;
constexpr double kFadeInSeconds = 0.4;
constexpr double kFadeOutSeconds = 0.3;
constexpr double kFadeDelaySeconds = 0.1;

bool uploaderOnTablet() {
  return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
}

bool uploaderHasCamera() {
  return ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::Camera);
}

}  // namespace

ORVPhotoUploadViewController::ORVPhotoUploadViewController(std::string nibName)
    : ORVUIViewController(std::move(nibName)) {}
ORVPhotoUploadViewController::~ORVPhotoUploadViewController() = default;

std::optional<std::string> ORVPhotoUploadViewController::orv_nameForScreenTracking() const {
  return std::string(kScreenName);
}

// An injected facade wins; the shared one is looked up on each call, so setting a facade later
// still takes effect.
std::shared_ptr<ORVAnalytics> ORVPhotoUploadViewController::analytics() const {
  return analytics_ ? analytics_ : ORVAnalytics::sharedInstance();
}

// With `useScreen` the event carries a single property naming the screen the photo was taken from;
// without it the properties are null. Without a facade the event is dropped.
void ORVPhotoUploadViewController::trackEvent(const std::string& name,
                                              std::optional<std::string> useScreen) {
  const auto facade = analytics();
  if (!facade) return;
  if (useScreen) {
    nlohmann::json properties = {{"Use photo button screen", *useScreen}};
    facade->trackEventProperties(name, &properties);
  } else {
    facade->trackEventProperties(name, nullptr);
  }
}

// The tablet height follows the status bar's orientation at the moment of the call, so the result
// must not be kept across a rotation. Anything other than the two portrait orientations counts as
// landscape.
double ORVPhotoUploadViewController::previewHeight() const {
  if (!uploaderOnTablet()) return kPhonePreviewHeight;
  const auto orientation = ui::Application::sharedApplication().statusBarOrientation();
  const bool upright = orientation == ui::InterfaceOrientation::Portrait ||
                       orientation == ui::InterfaceOrientation::PortraitUpsideDown;
  return upright ? kTabletPortraitPreviewHeight : kTabletLandscapePreviewHeight;
}

// The scale at which the whole photo fits the preview: the smaller of the width and height ratios.
// In a view 320 wide on a phone, a 3000 x 4000 photo gives min(320 / 3000, 240 / 4000) = 0.06. A
// photo without a positive width and height gives 1, which also avoids dividing by zero; before
// the view is loaded the width counts as 0, and so does the result.
double ORVPhotoUploadViewController::calcMinZoom(const ui::Size& photoSize) const {
  if (!(photoSize.width > 0) || !(photoSize.height > 0)) return 1;
  // view() loads the view when needed, which a loaded one never does.
  const double width =
      isViewLoaded() ? const_cast<ORVPhotoUploadViewController*>(this)->view()->bounds().width : 0;
  return std::min(width / photoSize.width, previewHeight() / photoSize.height);
}

// --- Loading ------------------------------------------------------------------------------

void ORVPhotoUploadViewController::viewDidLoad() {
  ORVUIViewController::viewDidLoad();
  setTitle(mapObject_ ? mapObject_->nameLocalized().value_or("") : std::string());
  const auto self = this->self<ORVPhotoUploadViewController>();
  navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Cancel,
      ui::makeAction(self, &ORVPhotoUploadViewController::cancelButtonPressed,
                     "cancelButtonPressed")));
  navigationItem()->leftBarButtonItem()->setAccessibilityIdentifier("photoUpload.cancel");
  showCameraButton();
  // Must follow showCameraButton: this is the button that comes back when a photo is deselected.
  // On a device without a camera it is whatever the bar held before, possibly null.
  rightButtonBeforeSelection_ = navigationItem()->rightBarButtonItem();
  initUIComponents();
}

void ORVPhotoUploadViewController::viewWillAppear(bool animated) {
  ORVUIViewController::viewWillAppear(animated);
  // On a tablet the screen uses the default status bar style only while it is shown;
  // viewWillDisappear hands the style back to the app's style controller.
  if (ui::isPad())
    ui::Application::sharedApplication().setStatusBarStyle(ui::StatusBarStyle::Default);
}

void ORVPhotoUploadViewController::viewWillDisappear(bool animated) {
  ORVUIViewController::viewWillDisappear(animated);
  if (ui::isPad()) ORVUserInterfaceStyleController::setStatusBarStyle();
}

void ORVPhotoUploadViewController::showCameraButton() {
  // Without a camera the right side of the bar is left untouched.
  if (!uploaderHasCamera()) return;
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withSystemItem(
      ui::BarButtonSystemItem::Camera,
      ui::makeAction(self<ORVPhotoUploadViewController>(),
                     &ORVPhotoUploadViewController::cameraButtonPressed, "cameraButtonPressed:")));
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("photoUpload.camera");
}

void ORVPhotoUploadViewController::showUsePhotoButton() {
  navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withTitle(
      ORVLocalization::localizedString("Use"), ui::BarButtonItemStyle::Done,
      ui::makeAction(self<ORVPhotoUploadViewController>(), &ORVPhotoUploadViewController::usePhoto,
                     "usePhoto")));
  navigationItem()->rightBarButtonItem()->setAccessibilityIdentifier("photoUpload.use");
}

// Builds the album navigation: a grid on a tablet, a table on a phone, both reporting to this
// screen. The later selection code uses photoAlbumNavigationController_ without a check, so this
// has to run before a photo can be chosen.
void ORVPhotoUploadViewController::initUIComponents() {
  // The album opened last, else the first; none without albums.
  std::shared_ptr<ORVPhotoAlbum> album;
  const auto lastName = base::UserDefaults::standard().stringForKey(
      ORVPhotoCollectionViewController::kLastPhotoAlbumOpenedKey);
  if (lastName) {
    // The album is remembered by name, so one that was renamed or removed is not found and the
    // first album is used instead. Null entries are skipped.
    const auto found = std::find_if(albumArray_.begin(), albumArray_.end(),
                                    [&](const auto& a) { return a && a->name() == *lastName; });
    if (found != albumArray_.end()) album = *found;
  }
  if (!album && !albumArray_.empty()) album = albumArray_.front();

  const auto self = this->self<ORVPhotoCollectionViewControllerDelegate>();
  std::shared_ptr<ui::ViewController> root;
  if (uploaderOnTablet()) {
    auto albums = ORVPhotoAlbumCollectionViewController::fromNib();
    albums->setAlbumArray(albumArray_);
    albums->setPhotoCollectionViewDelegate(self);
    root = albums;
  } else {
    auto albums = ORVPhotoAlbumTableViewController::fromNib();
    albums->setAlbumArray(albumArray_);
    albums->setPhotoCollectionViewDelegate(self);
    root = albums;
  }
  auto navigation = std::make_shared<ORVUINavigationController>(root);
  // The list names itself when it loads; the grid's Back button shows that name.
  root->view();
  if (album) {
    // Opens on the photos of that album; Back leads to the album list.
    auto grid = ORVPhotoCollectionViewController::fromNib();
    grid->setSelectedAlbum(album);
    grid->setPhotoCollectionViewDelegate(self);
    navigation->pushViewControllerAnimated(grid, false);
  }
  const auto bar = navigation->navigationBar();
  bar->setBarTintColor(ui::Color::white(1));
  bar->setTintColor(ui::Color::rgb255(133, 12, 20));
  ui::NavigationBar::TextAttributes title;
  title.foregroundColor = ui::Color::black();
  bar->setTitleTextAttributes(title);
  photoAlbumNavigationController_ = navigation;

  // The usual order for embedding a controller: add it as a child, add its view, then tell it that
  // the move is complete.
  addChildViewController(navigation);
  navigation->view()->setFrame(view()->bounds());
  navigation->view()->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                          ui::kAutoresizingFlexibleHeight);
  view()->addSubview(navigation->view());
  navigation->didMoveToParentViewController(this);
}

// --- Choosing a photo ---------------------------------------------------------------------

void ORVPhotoUploadViewController::setGridTakesTouches(bool on) {
  // Applies to the view of whichever controller is on top at the time of the call; the navigation
  // bar is not part of that view.
  if (!photoAlbumNavigationController_) return;
  if (const auto top = photoAlbumNavigationController_->topViewController()) {
    top->view()->setUserInteractionEnabled(on);
  }
}

// Handles both a first choice and a change of photo. Only a hidden preview is animated in; when it
// is already visible, the new photo just replaces the old one in place.
void ORVPhotoUploadViewController::collectionViewPhotoSelectedWithMetaData(
    const ui::Image& image, const nlohmann::json& metadata) {
  selectedPhoto_ = image;
  metaDataDictionaryOfSelectedPhoto_ = metadata;
  // Read before showSelectedPhotoImageView, which may create the preview. A new preview starts
  // hidden, so the first choice takes the animated path as well.
  const bool wasHidden = !photoScrollView_ || photoScrollView_->isHidden();
  showSelectedPhotoImageView(image);
  if (wasHidden) {
    const double height = previewHeight();
    const auto albums = photoAlbumNavigationController_->view();
    const auto weak = weakSelf<ORVPhotoUploadViewController>();
    setGridTakesTouches(false);
    ui::View::animateWithDurationDelayOptionsAnimationsCompletion(
        kRevealSeconds, 0, ui::kViewAnimationOptionCurveEaseOut,
        [albums, height] {
          // Only the position is animated. The album view keeps its full height and slides partly
          // out below the screen; the completion then cuts it to the space left, so that its last
          // rows can be scrolled into sight.
          auto frame = albums->frame();
          frame.y = height;
          albums->setFrame(frame);
        },
        [weak, albums, height](bool) {
          const auto screen = weak.lock();
          if (!screen) return;
          const auto bounds = screen->view()->bounds();
          albums->setFrame({0, height, bounds.width, bounds.height - height});
          // The chosen photo stays in sight above the preview's edge.
          const auto grid = std::dynamic_pointer_cast<ORVPhotoCollectionViewController>(
              screen->photoAlbumNavigationController_->topViewController());
          const auto collection = grid ? grid->collectionView() : nullptr;
          if (!collection) return;
          const auto selected = collection->indexPathsForSelectedItems();
          if (!selected.empty()) {
            collection->selectItemAtIndexPathAnimatedScrollPosition(
                selected.front(), true, ui::kCollectionViewScrollPositionBottom);
          }
        });
    // Made transparent before it is unhidden, so that the preview does not flash up before the
    // fade begins.
    photoScrollView_->setAlpha(0);
    photoScrollView_->setHidden(false);
    view()->bringSubviewToFront(photoScrollView_.get());
    const auto preview = photoScrollView_;
    ui::View::animateWithDurationDelayOptionsAnimationsCompletion(
        kFadeInSeconds, kFadeDelaySeconds, 0, [preview] { preview->setAlpha(1); },
        [weak](bool) {
          // The fade ends at 0.5 s, after the slide's 0.4 s, so touches return once the grid has
          // its final place. The weak reference lets the screen be closed during the animation.
          if (const auto screen = weak.lock()) screen->setGridTakesTouches(true);
        });
  }
  showUsePhotoButton();
}

// Creates the preview on first use, hidden, and afterwards reuses the same scroll view and image
// view. Showing it is left to the caller.
void ORVPhotoUploadViewController::showSelectedPhotoImageView(const ui::Image& image) {
  const ui::Size size = image.size();
  const double zoom = calcMinZoom(size);
  if (!photoScrollView_) {
    auto scroll =
        std::make_shared<ui::ScrollView>(ui::Rect(0, 0, view()->bounds().width, previewHeight()));
    scroll->setHidden(true);
    scroll->setShowsHorizontalScrollIndicator(false);
    scroll->setShowsVerticalScrollIndicator(false);
    scroll->setBackgroundColor(ui::Color::black());
    scroll->setDelegate(self<ui::ScrollViewDelegate>());
    scroll->setMinimumZoomScale(zoom);
    scroll->setMaximumZoomScale(1);
    scroll->setContentSize(size);
    updateScrollViewContentInset(*scroll, size, zoom);
    auto imageView = std::make_shared<ui::ImageView>(ui::Rect(0, 0, size.width, size.height));
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    imageView->setBackgroundColor(ui::Color::black());
    imageView->setImage(image);
    scroll->addSubview(imageView);
    view()->addSubview(scroll);
    photoScrollView_ = scroll;
    selectedPhotoImageView_ = imageView;
    // Zooming comes after both members are stored, because viewForZoomingInScrollView answers with
    // selectedPhotoImageView_, which is null until then.
    scroll->setZoomScale(zoom);
    return;
  }
  // The previous photo's zoom and transform are undone first: the frame set below is in unscaled
  // photo size and would be misread under a leftover scale. The new fitted zoom is applied last,
  // once limits, content size and insets match the new photo.
  photoScrollView_->setZoomScale(1);
  selectedPhotoImageView_->setTransform(ui::AffineTransform::identity());
  selectedPhotoImageView_->setFrame({0, 0, size.width, size.height});
  photoScrollView_->setMinimumZoomScale(zoom);
  photoScrollView_->setContentSize(size);
  updateScrollViewContentInset(*photoScrollView_, size, zoom);
  selectedPhotoImageView_->setImage(image);
  photoScrollView_->setZoomScale(zoom);
}

void ORVPhotoUploadViewController::updateScrollViewContentInset(ui::ScrollView& scrollView,
                                                                const ui::Size& photoSize,
                                                                double zoom) {
  // Half of the unused width goes to each side to centre the photo. At zoom 0.06 a 3000 x 4000
  // photo is 180 wide, so a view 320 wide gets 70 on each side.
  const double side = (view()->bounds().width - photoSize.width * zoom) / 2;
  // Only a landscape photo is centred vertically: 4000 x 2000 at zoom 0.08 is 160 high, which
  // leaves (240 - 160) / 2 = 40 above and below. A portrait or square photo starts at the top
  // edge.
  const double top =
      photoSize.width > photoSize.height ? (previewHeight() - photoSize.height * zoom) / 2 : 0;
  scrollView.setContentInset({top, side, top, side});
}

// Taking the Use button away is what withdraws the choice; selectedPhoto_ and its metadata keep
// their last values until another photo is chosen.
void ORVPhotoUploadViewController::collectionViewPhotoDeselected() {
  removeSelectedPhotoImageView();
  navigationItem()->setRightBarButtonItem(rightButtonBeforeSelection_);
}

// The reverse of the reveal, in two chained steps: the preview fades out, then the albums grow
// back over the whole view. Touches return only after the second step. Does nothing when no
// preview is showing.
void ORVPhotoUploadViewController::removeSelectedPhotoImageView() {
  if (!photoScrollView_ || photoScrollView_->isHidden()) return;
  setGridTakesTouches(false);
  const auto preview = photoScrollView_;
  const auto albums = photoAlbumNavigationController_->view();
  const auto weak = weakSelf<ORVPhotoUploadViewController>();
  view()->bringSubviewToFront(preview.get());
  preview->setAlpha(1);
  ui::View::animateWithDurationDelayOptionsAnimationsCompletion(
      kFadeOutSeconds, kFadeDelaySeconds, 0, [preview] { preview->setAlpha(0); },
      [weak, preview, albums](bool) {
        // Hidden, not destroyed: the next choice finds a hidden preview, reuses it and runs the
        // reveal again.
        preview->setHidden(true);
        ui::View::animateWithDurationDelayOptionsAnimationsCompletion(
            kRevealSeconds, 0, ui::kViewAnimationOptionCurveEaseOut,
            [weak, albums] {
              if (const auto screen = weak.lock()) {
                const auto bounds = screen->view()->bounds();
                albums->setFrame({0, 0, bounds.width, bounds.height});
              }
            },
            [weak](bool) {
              if (const auto screen = weak.lock()) screen->setGridTakesTouches(true);
            });
      });
}

// --- Zooming ------------------------------------------------------------------------------

std::shared_ptr<ui::View> ORVPhotoUploadViewController::viewForZoomingInScrollView(
    ui::ScrollView&) {
  return selectedPhotoImageView_;
}

void ORVPhotoUploadViewController::scrollViewDidEndZoomingWithViewAtScale(ui::ScrollView&,
                                                                          ui::View* view,
                                                                          double scale) {
  // Replaces the view's transform with a plain scaling by the final zoom.
  // showSelectedPhotoImageView resets it to identity before it sizes the view for another photo.
  if (view) view->setTransform(ui::AffineTransform::scaling(scale, scale));
}

// --- Ending -------------------------------------------------------------------------------

void ORVPhotoUploadViewController::usePhoto() {
  trackEvent("tap: use button in photo uploader", std::string(kScreenName));
  // Here the delegate gets the photo before the dismissal starts, whereas a camera photo is
  // delivered after it. A delegate that no longer exists is skipped and the screen closes all the
  // same.
  if (const auto delegate = photoUploadDelegate_.lock()) {
    delegate->photoForUploadSelectedWithExifDictionary(selectedPhoto_,
                                                       metaDataDictionaryOfSelectedPhoto_);
  }
  dismissPhotoUploadController();
}

// Closes without telling the upload delegate anything.
void ORVPhotoUploadViewController::cancelButtonPressed() {
  trackEvent("tap: cancel button in photo uploader", std::nullopt);
  dismissPhotoUploadController();
}

void ORVPhotoUploadViewController::dismissPhotoUploadController() {
  dismissViewControllerAnimatedCompletion(true);
}

void ORVPhotoUploadViewController::cameraButtonPressed(ui::Object* sender) {
  trackEvent("tap: camera button in photo uploader", std::nullopt);
  // The importer's popover points at the bar's camera button.
  ui::Rect origin;
  // The right button is still the camera one here, since Use replaces it once a photo is chosen.
  // If the item, the navigation or the button's view is missing, the rectangle stays empty.
  const auto item = navigationItem()->rightBarButtonItem();
  auto* navigation = navigationController();
  if (item && navigation) {
    if (const auto shown = navigation->navigationBar()->viewForItem(*item)) origin = shown->frame();
  }
  (void)sender;
  // Held in a member because the import goes on after this method returns;
  // releaseImageImportController lets go of it when a photo is taken or the camera is cancelled.
  imageImportController_ =
      std::make_shared<ORVImageImportController>(self<ui::ViewController>(), nullptr, origin);
  imageImportController_->openCameraToShootPhotoUseFrontCamera(false);
}

bool ORVPhotoUploadViewController::imageImportControllerFinishedWithImageWithMetaDataDictionary(
    const ui::Image& image, const std::optional<nlohmann::json>& metadata) {
  trackEvent("tap: use button in photo uploader", std::string("Camera screen"));
  // The photo is handed on once the uploader has gone.
  const auto delegate = photoUploadDelegate_;
  // The completion below captures copies of the image, the metadata and the weak delegate rather
  // than this screen, so the photo can be delivered even if the screen has been destroyed by then.
  // Missing metadata becomes an empty object.
  const nlohmann::json exif = metadata.value_or(nlohmann::json::object());
  releaseImageImportController();
  dismissViewControllerAnimatedCompletion(true, [delegate, image, exif] {
    if (const auto receiver = delegate.lock()) {
      receiver->photoForUploadSelectedWithExifDictionary(image, exif);
    }
  });
  return true;
}

bool ORVPhotoUploadViewController::imageImportControllerDidCancel() {
  // The uploader stays as it was.
  releaseImageImportController();
  return true;
}

// Called from inside the importer's own callbacks, where dropping the last reference could destroy
// it while its code is still running. Posting the reset to the main loop lets the callback return
// first; if the screen goes before that, its destructor drops the reference.
void ORVPhotoUploadViewController::releaseImageImportController() {
  const auto weak = weakSelf<ORVPhotoUploadViewController>();
  base::RunLoop::main().post([weak] {
    if (const auto screen = weak.lock()) screen->imageImportController_.reset();
  });
}
