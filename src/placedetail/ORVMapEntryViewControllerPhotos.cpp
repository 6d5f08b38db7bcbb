// The place screen's picture area, the header of its table: the paged
// gallery of a bookable hotel's photos, or the gallery of the photos users
// took of the place with the author and like overlay, or while there are
// none the upload placeholder; and adding a photo from the albums.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "catalogue/lists/ORVMapDatabasePool.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPhotoFolderViewController.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVAddressMapObject.h"
#include "places/ORVMapObject.h"
#include "platform/base/InstalledService.h"
#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/View.h"
#include "shell/ORVLocalization.h"
#include "shell/ui/ORVMapScreen.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVUINavigationController.h"

namespace {

constexpr const char* kPhotosLog = "placedetail";
// 320 x 250 is the size heightForHotelPhotoHeaderView gives a table 320 wide (320 * 25 / 32 =
// 250); at exactly this size the pattern image is used as it is, without being redrawn.
constexpr double kPlaceholderPatternWidth = 320;
constexpr double kPlaceholderPatternHeight = 250;
constexpr double kCounterWidth = 39;
constexpr double kPlaceholderLabelWidth = 190;

// Keys of the photo notifications' user info naming the place concerned.
constexpr const char* kUniqueIdKey = "uniqueID";
constexpr const char* kLocalIdKey = "localMapObjectID";

// The holder is a function-local static, built on the first call, so installing services does not
// depend on the order in which the statics of other source files are set up.
base::InstalledService<ORVPlacePhotoServices>& installedPhotoServices() {
  static base::InstalledService<ORVPlacePhotoServices> services;
  return services;
}

std::string photoText(const std::string& key) {
  return ORVLocalization::localizedString(key);
}

// A pager whose pages not built yet show the placeholder pattern: the
// pattern is drawn in content coordinates, so it scrolls with the pages.
class PatternPager : public ui::ScrollView {
 public:
  PatternPager(const ui::Rect& frame, ui::Image pattern)
      : ui::ScrollView(frame), pattern_(std::move(pattern)) {}

  // Tiles the pattern over the rectangle being redrawn. A pattern with a zero side is refused
  // first, because the loops advance by the tile size and would never end.
  void drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) override {
    if (!pattern_) return;
    const ui::Size tile = pattern_.size();
    if (tile.width <= 0 || tile.height <= 0) return;
    // Starts at the tile edge at or left of the rectangle, so the pattern keeps its place whatever
    // part is redrawn. With tiles 320 wide and rect.x = 500 the first tile is drawn at floor(500 /
    // 320) * 320 = 320, not at 500.
    for (double x = std::floor(rect.x / tile.width) * tile.width; x < rect.x + rect.width;
         x += tile.width) {
      for (double y = std::floor(rect.y / tile.height) * tile.height; y < rect.y + rect.height;
           y += tile.height) {
        context.drawImage(pattern_, {x, y, tile.width, tile.height});
      }
    }
  }

 private:
  ui::Image pattern_;
};

// Both galleries get their pager here. The pattern is made to fit the frame, so one tile covers
// one page and every page not built yet shows the whole pattern.
std::shared_ptr<ui::ScrollView> makePager(const ui::Rect& frame) {
  auto pager = std::make_shared<PatternPager>(
      frame, ORVMapEntryViewController::patternImageForPhotoPlacheholderFittingSize(frame.size()));
  pager->setPagingEnabled(true);
  pager->setShowsHorizontalScrollIndicator(false);
  pager->setShowsVerticalScrollIndicator(false);
  pager->setScrollsToTop(false);
  return pager;
}

// The page in view of a pager: floor((x - w / 2) / w) + 1 as unsigned.
std::size_t pageInView(const ui::ScrollView& pager) {
  const double w = pager.frame().width;
  if (w <= 0) return 0;
  // Rounds the offset to the nearest page: with w = 320 an offset of 479 gives page 1, and 480
  // gives floor(320 / 320) + 1 = 2.
  const double page = std::floor((pager.contentOffset().x - w / 2) / w) + 1;
  // Dragged more than half a page before the start, the page is -1. Converting a negative double
  // to an unsigned type is undefined, so the largest size_t is returned explicitly; stored in the
  // signed currentPage_ it reads as -1 again, which the bounds checks turn away.
  return page < 0 ? static_cast<std::size_t>(-1) : static_cast<std::size_t>(page);
}

// A page view of the gallery: a view of the pager's page size that takes
// touches, a tap on it calling `action` of the screen.
std::shared_ptr<ORVAsyncImageView> makePageView(const ui::Size& size,
                                                std::weak_ptr<ORVMapEntryViewController> screen,
                                                const char* name,
                                                void (ORVMapEntryViewController::*action)()) {
  auto view = std::make_shared<ORVAsyncImageView>(ui::Rect(0, 0, size.width, size.height));
  view->setUserInteractionEnabled(true);
  // The action holds the screen weakly. The screen owns the page views through its slots, so a
  // strong pointer here would form a cycle and neither would be freed.
  view->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction(name, [screen, action](ui::Object*) {
        if (auto shown = screen.lock()) ((*shown).*action)();
      })));
  return view;
}

// Centres the page view on its page of the pager and adds it (again).
void putOnPage(ui::ScrollView& pager, ui::View& pageView, std::size_t page) {
  const ui::Rect frame = pager.frame();
  // For page 2 of a pager 320 wide the centre is at 2 * 320 + 160 = 800, the middle of the stretch
  // from 640 to 960. Both pagers are created with their origin at zero, so the vertical centre is
  // simply half the height.
  pageView.setCenter(
      {static_cast<double>(page) * frame.width + frame.width / 2, frame.y + frame.height / 2});
  pager.addSubview(pageView.self<ui::View>());
}

// One slot per page, each starting as nullopt, which means "not built" for a page view and "not
// downloaded" for an image. Assigning the result also drops whatever the previous slots held.
template <class T>
std::vector<std::optional<T>> emptySlots(std::size_t n) {
  return std::vector<std::optional<T>>(n);
}

// Turns the zero-based page into the count people read: page 0 of 7 gives "1 / 7".
std::string counterText(std::int64_t page, std::size_t count) {
  // The longest text is 20 characters for the page, 3 for the separator and 20 for the count, 43
  // in all, so 48 bytes hold it with its terminator.
  char text[48];
  std::snprintf(text, sizeof text, "%lli / %zu", static_cast<long long>(page + 1), count);
  return text;
}

}  // namespace

// --- Services ---------------------------------------------------------------------------

std::shared_ptr<ORVPlacePhotoServices> ORVPlacePhotoServices::current() {
  return installedPhotoServices().get();
}

void ORVPlacePhotoServices::install(std::shared_ptr<ORVPlacePhotoServices> services) {
  installedPhotoServices().install(std::move(services));
}

// --- Heights and pattern ----------------------------------------------------------------

double ORVMapEntryViewController::heightForHotelPhotoHeaderView() {
  // A table 320 wide gives 320 * 25 / 32 = 250. Without a table the height is 0.
  const auto table = tableView();
  return (table ? table->frame().width : 0) * 25 / 32;
}

double ORVMapEntryViewController::heightForPhotoContentsScrollView() {
  // The user gallery and the upload placeholder share this 4:3 height, so swapping one for the
  // other keeps the header's size: a table 320 wide gives 240.
  const auto table = tableView();
  return (table ? table->frame().width : 0) * 480 / 640;
}

ui::Image ORVMapEntryViewController::patternImageForPhotoPlacheholderFittingSize(
    const ui::Size& size) {
  const ui::Image image = ui::imageNamed("ThumbnailDetailScreen");
  // Only an exact match skips the redraw; any other size goes through the bitmap below.
  if (size.width == kPlaceholderPatternWidth && size.height == kPlaceholderPatternHeight) {
    return image;
  }
  // Without an image or a positive size there is nothing to scale, and the original, possibly
  // empty, image goes back to the caller. PatternPager checks for an empty one when it draws.
  if (!image || size.width <= 0 || size.height <= 0) return image;
  const double scale = ui::Application::sharedApplication().screenScale();
  // The bitmap is measured in pixels, rounded up so that a fractional size loses no edge. A header
  // of 375 x 292.97 points at scale 2 needs 750 x 586 pixels.
  auto context = gfx::BitmapContext::create(static_cast<int>(std::ceil(size.width * scale)),
                                            static_cast<int>(std::ceil(size.height * scale)),
                                            gfx::BitmapFormat::PremultipliedRGBA);
  if (!context) return image;
  // From here on the drawing is in points; the transform turns them into pixels.
  context->scaleCTM(scale, scale);
  // Scaled to fill, keeping its proportions; the overflow is cropped.
  const ui::Size own = image.size();
  // The larger ratio is the one that leaves no gap. An image of 320 x 250 drawn into 320 x 240 has
  // ratios 1 and 0.96, so it is drawn at 320 x 250 from y = (240 - 250) / 2 = -5, losing 5 points
  // at the top and 5 at the bottom.
  const double fill = std::max(size.width / own.width, size.height / own.height);
  const double w = own.width * fill;
  const double h = own.height * fill;
  context->clipToRect({0, 0, size.width, size.height});
  context->drawImage(image, {(size.width - w) / 2, (size.height - h) / 2, w, h});
  return context->makeImage(scale);
}

// --- Hotel gallery ----------------------------------------------------------------------

void ORVMapEntryViewController::createHotelPhotoView() {
  const auto table = tableView();
  if (!table) return;
  const double t = table->frame().width;
  const double h = heightForHotelPhotoHeaderView();
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, t, h));
  header->setBackgroundColor(ui::Color::white(1.0 / 3));
  hotelPhotosContentScrollView_ = makePager({0, 0, t, h});
  hotelPhotosContentScrollView_->setAccessibilityIdentifier("place.hotelGallery");
  hotelPhotosContentScrollView_->setAutoresizingMask(ui::kAutoresizingFlexibleWidth |
                                                     ui::kAutoresizingFlexibleHeight);
  // As the pager's delegate the screen hears when scrolling stops, and
  // scrollViewDidEndDecelerating then builds the neighbouring pages.
  hotelPhotosContentScrollView_->setDelegate(self<ui::ScrollViewDelegate>());
  header->addSubview(hotelPhotosContentScrollView_);
  const double v = view()->bounds().width;
  // The label is 50 wide and starts 25 left of the middle of the view, so it is centred, in the
  // lowest 20 points of the header. The flexible margins keep it there when the header is resized.
  photoIndexLabel_ = std::make_shared<ui::Label>(ui::Rect(v / 2 - 25, h - 20, 50, 20));
  photoIndexLabel_->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                                        ui::kAutoresizingFlexibleRightMargin |
                                        ui::kAutoresizingFlexibleTopMargin);
  photoIndexLabel_->setFont(ui::Font::boldSystem(12));
  photoIndexLabel_->setTextColor(ui::Color::white(1));
  photoIndexLabel_->setTextAlignment(ui::TextAlignment::Center);
  photoIndexLabel_->setBackgroundColor(ui::Color::clear());
  // There is nothing to count until the addresses are known; the callback that stores them shows
  // the label.
  photoIndexLabel_->setHidden(true);
  header->addSubview(photoIndexLabel_);
  table->setTableHeaderView(header);
}

// Asks for the addresses of a bookable hotel's photos; the answer comes to one of the two
// hotelBookingManager callbacks below. Once addresses are stored, further calls do nothing, while
// after a failure or an empty answer hotelUrls_ is still empty and a later call asks again.
void ORVMapEntryViewController::requestHotelPhotos() {
  const auto services = ORVPlacePhotoServices::current();
  const auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  if (!services || !hotel || !bookingHotel_ || !hotelUrls_.empty()) return;
  // The unique id is preferred and the other id is the fallback; with neither, no request is made.
  const auto id = hotel->uniqueId() ? hotel->uniqueId() : hotel->orvaneId();
  if (!id) return;
  services->requestPhotosForHotel(*id, ORVMapDatabasePool::sharedInstance()->activeMap(),
                                  self<ORVHotelBookingManagerDelegate>());
}

// Receives the addresses and starts the gallery. The slots are sized to the list before any page
// is loaded, since loadScrollViewWithPage checks the page against hotelUrls_ alone and then
// indexes imageViews_ with it.
void ORVMapEntryViewController::hotelBookingManagerDidFinishLoadingImageURLsForHotel(
    const std::vector<std::string>& urls, const std::shared_ptr<ORVGenericMapObject>&) {
  // An empty answer leaves the pattern in view and the counter hidden.
  if (urls.empty() || !hotelPhotosContentScrollView_) return;
  hotelUrls_ = urls;
  imageViews_ = emptySlots<std::shared_ptr<ORVAsyncImageView>>(urls.size());
  hotelImages_ = emptySlots<ui::Image>(urls.size());
  const ui::Size pager = hotelPhotosContentScrollView_->frame().size();
  // The content is one pager width per photo: 5 photos at 320 make it 1600 wide.
  hotelPhotosContentScrollView_->setContentSize(
      {static_cast<double>(urls.size()) * pager.width, pager.height});
  currentPage_ = 0;
  // The first page and its right-hand neighbour are built now and the rest as the user scrolls.
  // For a hotel with a single photo the call for page 1 is turned away by the bounds check.
  loadScrollViewWithPage(0);
  loadScrollViewWithPage(1);
  photoIndexLabel_->setHidden(false);
  updatePhotoIndexLabel();
}

// Nothing needs undoing: the pattern stays in view and, with no addresses stored,
// requestHotelPhotos may ask again.
void ORVMapEntryViewController::hotelBookingManagerDidFailLoadingImageURLsForHotel(
    const std::shared_ptr<ORVGenericMapObject>&) {}

// Builds a page on its first visit and reuses it afterwards, so its photo is requested once per
// list of addresses. Callers may pass neighbours that do not exist: page 0 minus 1 wraps round to
// the largest size_t and fails the bounds check like any page past the end.
void ORVMapEntryViewController::loadScrollViewWithPage(std::size_t page) {
  if (page >= hotelUrls_.size() || !hotelPhotosContentScrollView_) return;
  auto& slot = imageViews_[page];
  if (!slot) {
    const auto table = tableView();
    auto photo = makePageView({table ? table->frame().width : 0, heightForHotelPhotoHeaderView()},
                              self<ORVMapEntryViewController>(), "showFullSizedHotelImage",
                              &ORVMapEntryViewController::showFullSizedHotelImage);
    photo->setClipsToBounds(true);
    // The delegate is set before loading starts, so that even an image available at once is
    // reported. The page number goes along as the image index and tells
    // imageDownloadDidFinishWithImageImageIndex which slot to fill.
    photo->setAsyncImageViewDelegate(self<ORVAsyncImageViewDelegate>());
    photo->loadImageFromURLImageIndex(hotelUrls_[page], static_cast<int>(page));
    slot = photo;
  }
  // The slot is an optional holding a shared pointer, hence the two dereferences. A page that
  // already exists is placed again too, which brings it back after releasePhotoViews has taken it
  // out.
  putOnPage(*hotelPhotosContentScrollView_, **slot, page);
}

void ORVMapEntryViewController::updatePhotoIndexLabel() {
  if (photoIndexLabel_) photoIndexLabel_->setText(counterText(currentPage_, hotelUrls_.size()));
}

// Keeps the downloaded image for the full-size screen. The sign is tested before the cast, because
// a negative index would become a huge unsigned one.
void ORVMapEntryViewController::imageDownloadDidFinishWithImageImageIndex(const ui::Image& image,
                                                                          int imageIndex) {
  if (imageIndex < 0 || static_cast<std::size_t>(imageIndex) >= hotelImages_.size()) return;
  hotelImages_[static_cast<std::size_t>(imageIndex)] = image;
}

// Shows the photo of the current page from the images already downloaded. A tap on a page whose
// download has not been reported finds an empty slot and does nothing.
void ORVMapEntryViewController::showFullSizedHotelImage() {
  if (currentPage_ < 0 || static_cast<std::size_t>(currentPage_) >= hotelImages_.size()) return;
  const auto& image = hotelImages_[static_cast<std::size_t>(currentPage_)];
  const auto services = ORVPlacePhotoServices::current();
  auto* navigation = navigationController();
  if (!image || !services || !navigation) return;
  auto screen = services->hotelPhotoScreen(*image);
  if (!screen) return;
  screen->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  navigation->presentViewControllerAnimatedCompletion(screen, false);
}

// --- User gallery -----------------------------------------------------------------------

void ORVMapEntryViewController::createImageUploadHeader() {
  const auto table = tableView();
  if (!table || !mapObjectUserImages_ || mapObjectUserImages_->empty()) return;
  const double t = table->frame().width;
  const double h = heightForPhotoContentsScrollView();
  const double v = view()->bounds().width;
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, t, h));
  header->setBackgroundColor(ui::Color::white(1));
  mapObjectPhotosContentScrollView_ = makePager({0, 0, t, h});
  mapObjectPhotosContentScrollView_->setAccessibilityIdentifier("place.gallery");
  mapObjectPhotosContentScrollView_->setDelegate(self<ui::ScrollViewDelegate>());
  header->addSubview(mapObjectPhotosContentScrollView_);

  const ui::Image counter = ui::imageNamed("photo_counter_background");
  const double hc = counter ? counter.size().height : 0;
  // The counter touches the right edge: in a table 320 wide it covers 281 to 320. Its height comes
  // from the background image, and without that image it is 0.
  topRightPhotoOverlayContainer_ =
      std::make_shared<ui::View>(ui::Rect(t - kCounterWidth, 0, kCounterWidth, hc));
  topRightPhotoOverlayContainer_->setHidden(true);
  auto counterBackground = std::make_shared<ui::ImageView>(counter);
  counterBackground->setFrame({0, 0, kCounterWidth, hc});
  counterBackground->setContentMode(ui::ContentMode::ScaleToFill);
  topRightPhotoOverlayContainer_->addSubview(counterBackground);
  mapObjectPhotoIndexLabel_ = std::make_shared<ui::Label>(ui::Rect(0, 0, kCounterWidth, hc));
  mapObjectPhotoIndexLabel_->setAccessibilityIdentifier("place.gallery.counter");
  mapObjectPhotoIndexLabel_->setTextColor(ui::Color::white(1));
  mapObjectPhotoIndexLabel_->setFont(ui::Font::system(9));
  mapObjectPhotoIndexLabel_->setTextAlignment(ui::TextAlignment::Center);
  topRightPhotoOverlayContainer_->addSubview(mapObjectPhotoIndexLabel_);
  // The overlays are added after the pager, so they lie above the photos, and outside it, so they
  // stay put while the pages scroll.
  header->addSubview(topRightPhotoOverlayContainer_);

  const ui::Image bottom = ui::imageNamed("photo_detail_background_bottom");
  const double hb = bottom ? bottom.size().height : 0;
  bottomPhotoOverlayContainer_ = std::make_shared<ui::View>(ui::Rect(0, h - hb, t, hb));
  // Hidden until the author and like state of the first photo have been filled in.
  bottomPhotoOverlayContainer_->setHidden(true);
  auto bottomBackground = std::make_shared<ui::ImageView>(bottom);
  bottomBackground->setFrame({0, 0, t, hb});
  bottomBackground->setContentMode(ui::ContentMode::ScaleToFill);
  bottomPhotoOverlayContainer_->addSubview(bottomBackground);
  userAvatarImageView_ = std::make_shared<ui::ImageView>(ui::Rect(8, 8, 21, 21));
  bottomPhotoOverlayContainer_->addSubview(userAvatarImageView_);
  // The width v - 85 ends the name 2 points before the like button: in a view 320 wide the label
  // covers 37 to 272 and the button 274 to 320. Longer names shrink, down to half the font size.
  usernameLabel_ = std::make_shared<ui::Label>(ui::Rect(37, 10, v - 85, 17));
  usernameLabel_->setAccessibilityIdentifier("place.gallery.author");
  usernameLabel_->setTextColor(ui::Color::white(1));
  usernameLabel_->setFont(ui::Font(gfx::UIFont::Face::Regular, 14, "Helvetica Neue"));
  usernameLabel_->setAdjustsFontSizeToFitWidth(true);
  usernameLabel_->setMinimumScaleFactor(0.5);
  bottomPhotoOverlayContainer_->addSubview(usernameLabel_);
  likePhotoButton_ = std::make_shared<ui::Button>(ui::Rect(v - 46, 0, 46, 38));
  likePhotoButton_->setAccessibilityIdentifier("place.gallery.like");
  // Weak for the same reason as in the page views: the screen holds the button and the button
  // holds the action.
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  likePhotoButton_->addTargetActionForControlEvents(
      ui::makeAction("likePhotoButtonPressed",
                     [weak](ui::Object*) {
                       if (auto screen = weak.lock()) screen->likePhotoButtonPressed();
                     }),
      ui::kControlEventTouchUpInside);
  bottomPhotoOverlayContainer_->addSubview(likePhotoButton_);
  header->addSubview(bottomPhotoOverlayContainer_);
  table->setTableHeaderView(header);
}

// Fills the pager createImageUploadHeader has just made, starting again from the first photo. The
// old page views belonged to the previous pager and are dropped with their slots.
void ORVMapEntryViewController::initMapObjectPhotoScrollView() {
  if (!mapObjectPhotosContentScrollView_ || !mapObjectUserImages_) return;
  const std::size_t n = mapObjectUserImages_->size();
  mapObjectPhotosImageViews_ = emptySlots<std::shared_ptr<ORVAsyncImageView>>(n);
  const ui::Size pager = mapObjectPhotosContentScrollView_->frame().size();
  mapObjectPhotosContentScrollView_->setContentSize(
      {static_cast<double>(n) * pager.width, pager.height});
  currentPage_ = 0;
  // The first page and two ahead are built at once; in a shorter list the missing ones are skipped
  // by the loader's bounds check.
  for (std::size_t page : {0, 1, 2}) loadMapObjectUserImageScrollViewWithPage(page);
  mapObjectPhotoIndexLabel_->setHidden(false);
  updateMapObjectPhotoIndexLabel();
  if (n > 0) updateImageInfoUIForCurrentImage();
  // The overlays appear only now, after the counter, author and like state have been set, so no
  // blank bar is seen.
  topRightPhotoOverlayContainer_->setHidden(false);
  bottomPhotoOverlayContainer_->setHidden(false);
}

// The counterpart of loadScrollViewWithPage for user photos, reusing a page view once it is built
// and ignoring pages that do not exist.
void ORVMapEntryViewController::loadMapObjectUserImageScrollViewWithPage(std::size_t page) {
  // The page is checked against the list and against the slots, because the two can differ in
  // length: a new list is stored at once, while the slots are resized later, in a block posted to
  // the main queue. Scrolling in between must not index past the slots.
  if (!mapObjectUserImages_ || page >= mapObjectUserImages_->size() ||
      page >= mapObjectPhotosImageViews_.size() || !mapObjectPhotosContentScrollView_) {
    return;
  }
  auto& slot = mapObjectPhotosImageViews_[page];
  if (!slot) {
    const auto table = tableView();
    auto photo =
        makePageView({table ? table->frame().width : 0, heightForPhotoContentsScrollView()},
                     self<ORVMapEntryViewController>(), "showFullSizedMapObjectImage",
                     &ORVMapEntryViewController::showFullSizedMapObjectImage);
    photo->loadPOIImage((*mapObjectUserImages_)[page]);
    slot = photo;
  }
  putOnPage(*mapObjectPhotosContentScrollView_, **slot, page);
}

void ORVMapEntryViewController::updateMapObjectPhotoIndexLabel() {
  if (mapObjectPhotoIndexLabel_ && mapObjectUserImages_) {
    mapObjectPhotoIndexLabel_->setText(counterText(currentPage_, mapObjectUserImages_->size()));
  }
}

// Opens the photo in view on a later turn of the main queue. The list element is copied before
// posting, so the photo tapped is the one shown even if the user scrolls or the list is replaced
// meanwhile.
void ORVMapEntryViewController::showFullSizedMapObjectImage() {
  if (!mapObjectUserImages_ || currentPage_ < 0 ||
      static_cast<std::size_t>(currentPage_) >= mapObjectUserImages_->size()) {
    return;
  }
  const auto photo = (*mapObjectUserImages_)[static_cast<std::size_t>(currentPage_)];
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak, photo] {
    auto screen = weak.lock();
    const auto services = ORVPlacePhotoServices::current();
    if (!screen || !services) return;
    // The phone and the tablet use different layouts, chosen by name.
    const bool phone =
        ui::Application::sharedApplication().userInterfaceIdiom() != ui::UserInterfaceIdiom::Pad;
    auto shown = services->userPhotoScreen(
        phone ? "ORVPhotoScrollViewController" : "ORVPhotoScrollViewController_iPad", photo,
        screen->self<ORVPhotoScrollViewControllerDelegate>());
    if (!shown) return;
    shown->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    screen->presentViewControllerAnimatedCompletion(shown, false);
  });
}

// Runs when a gallery comes to rest: works out the page, builds it and its two neighbours, and
// updates the counter. Both galleries share currentPage_, so exactly one branch may set it. A
// bookable hotel counts as the hotel gallery only while there is a connection; otherwise the user
// photos are considered.
void ORVMapEntryViewController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  (void)scrollView;  // the place decides which gallery pages, whichever view stopped
  const auto hotel = std::dynamic_pointer_cast<ORVAddonPublicMapObject>(mapEntry());
  if (hotel && bookingHotel_ &&
      ORVHubSyncPolicyController::sharedInstance()->is3GOrWifiAvailable()) {
    if (!hotelPhotosContentScrollView_) return;
    const std::size_t page = pageInView(*hotelPhotosContentScrollView_);
    currentPage_ = static_cast<std::int64_t>(page);
    // At page 0 the subtraction wraps to the largest size_t and the loader ignores it. If the page
    // itself is that value, from dragging before the start, page + 1 wraps to 0 and the first page
    // is still loaded.
    loadScrollViewWithPage(page - 1);
    loadScrollViewWithPage(page);
    loadScrollViewWithPage(page + 1);
    updatePhotoIndexLabel();
  } else if (mapObjectUserImages_ && !mapObjectUserImages_->empty()) {
    if (!mapObjectPhotosContentScrollView_) return;
    const std::size_t page = pageInView(*mapObjectPhotosContentScrollView_);
    currentPage_ = static_cast<std::int64_t>(page);
    loadMapObjectUserImageScrollViewWithPage(page - 1);
    loadMapObjectUserImageScrollViewWithPage(page);
    loadMapObjectUserImageScrollViewWithPage(page + 1);
    updateMapObjectPhotoIndexLabel();
    // The author, avatar and like button belong to a single photo, so they have to follow
    // currentPage_; the hotel gallery has no such overlay.
    updateImageInfoUIForCurrentImage();
  }
}

// Lets go of the hotel gallery's work: cancels the downloads of the pages built so far, takes the
// pages out of the pager and clears the booking delegate. The slots keep their views, and the user
// gallery is not touched.
void ORVMapEntryViewController::releasePhotoViews() {
  for (auto& slot : imageViews_) {
    if (slot) (*slot)->cancelImageDownload();
  }
  if (hotelPhotosContentScrollView_) {
    // A copy: each page taken out shortens the scroll view's own list.
    const std::vector<std::shared_ptr<ui::View>> pages = hotelPhotosContentScrollView_->subviews();
    for (const auto& page : pages) page->removeFromSuperview();
  }
  if (const auto services = ORVPlacePhotoServices::current()) {
    services->clearHotelBookingDelegate();
  }
}

// --- Photo list ---------------------------------------------------------------------------

void ORVMapEntryViewController::addImageUploadPlaceholder() {
  const auto table = tableView();
  if (!table) return;
  const double t = table->frame().width;
  const double h = heightForPhotoContentsScrollView();
  const double v = view()->bounds().width;
  auto placeholder = std::make_shared<ui::ImageView>(ui::imageNamed("photo_placeholder"));
  placeholder->setFrame({0, 0, t, h});
  placeholder->setUserInteractionEnabled(true);
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  placeholder->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(
      ui::makeAction("imageUploadButtonPressed:", [weak](ui::Object* sender) {
        if (auto screen = weak.lock()) screen->imageUploadButtonPressed(sender);
      })));
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, kPlaceholderLabelWidth, 0));
  const std::string text = photoText("no_photo_placeholder_text");
  label->setText(text);
  label->setFont(ui::Font::system(14));
  // The text before its last line break is bold (all of it without one).
  const auto lastBreak = text.rfind('\n');
  const std::string bold = lastBreak == std::string::npos ? text : text.substr(0, lastBreak);
  ORVPlatformExtensions::boldSubstring(*label, bold);
  label->setTextColor(ui::Color::white(1));
  label->setTextAlignment(ui::TextAlignment::Center);
  // Zero allows any number of lines. This, the font and the bold part have to be set before
  // sizeToFit, which measures the wrapped text within the 190 points given above.
  label->setNumberOfLines(0);
  label->setHidden(true);
  label->sizeToFit();
  const ui::Rect fitted = label->frame();
  // Centred across the view, with its top 30 points below the middle of the picture: at a height
  // of 240 it starts at 150.
  label->setFrame(
      {(v - fitted.width) / 2, placeholder->frame().height / 2 + 30, fitted.width, fitted.height});
  label->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                             ui::kAutoresizingFlexibleRightMargin);
  placeholderImageLabel_ = label;
  table->setTableHeaderView(placeholder);
  placeholder->addSubview(label);
}

// Starts the loading of the user photos. The background block keeps the services and the place
// alive by shared pointers but the screen only weakly, so a screen closed meanwhile is not held
// and the result is dropped.
void ORVMapEntryViewController::loadAllPOIImagesInfo() {
  const auto services = ORVPlacePhotoServices::current();
  const auto place = mapEntry();
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  // The list is read on a background thread and handed to the main queue,
  // where it is stored and the gallery reads it.
  base::dispatchGlobal(base::QueuePriority::Default, [services, place, weak] {
    std::optional<ORVPlacePhotoList> photos;
    if (services && place) {
      // With a connection the full list is asked for; without one the list comes from
      // imagesForMapObject, the call that also serves later refreshes. Without services or a place
      // the result stays nullopt, which is treated as no photos.
      photos = ORVHubSyncPolicyController::sharedInstance()->is3GOrWifiAvailable()
                   ? services->getAllPOIImages(*place)
                   : services->imagesForMapObject(*place);
    }
    // The lambda is mutable so that the captured list can be moved on to showUserPhotos; in a
    // const lambda the move would silently become a copy.
    base::RunLoop::main().post([weak, photos = std::move(photos)]() mutable {
      if (auto screen = weak.lock()) screen->showUserPhotos(std::move(photos), true);
    });
  });
}

// Separates three results: no list at all reveals the placeholder's text if asked to, an empty
// list changes nothing in view, and a list with photos rebuilds the header. Like the other users
// of mapObjectUserImages_ it belongs on the main queue.
void ORVMapEntryViewController::showUserPhotos(std::optional<ORVPlacePhotoList> photos,
                                               bool showTextWhenNone) {
  mapObjectUserImages_ = std::move(photos);
  if (!mapObjectUserImages_) {
    if (showTextWhenNone) showPlaceholderImageText();
    return;
  }
  // An empty list (every photo deleted) keeps the placeholder as it is.
  if (!mapObjectUserImages_->empty()) reloadUserImageTableViewHeader();
}

// Decides whether a photo notification concerns this screen. One that names no place, having no
// user info or neither key, counts for every screen; one that names a place must match by at least
// one of the two ids.
bool ORVMapEntryViewController::isForThisPlace(const base::Notification& notification) const {
  const auto& place = mapEntry();
  if (!notification.userInfo || !notification.userInfo->is_object()) return true;
  const auto& info = *notification.userInfo;
  const auto unique = info.find(kUniqueIdKey);
  const auto local = info.find(kLocalIdKey);
  if (unique == info.end() && local == info.end()) return true;
  if (!place) return false;
  // The type is checked before get, which throws on a value such as a string. A unique id that
  // differs is not yet a refusal: with uniqueID 8 against a place numbered 7, the local id below
  // can still match.
  if (unique != info.end() && unique->is_number_integer() && place->uniqueId() &&
      unique->get<std::int64_t>() == *place->uniqueId()) {
    return true;
  }
  return local != info.end() && local->is_number_integer() && place->localMapObjectId() &&
         local->get<std::int64_t>() == *place->localMapObjectId();
}

// Registers for the three photo notifications and keeps the returned observers in members. The
// handlers hold the screen weakly, so being registered does not keep it alive.
void ORVMapEntryViewController::observePhotoNotifications() {
  auto& centre = base::NotificationCenter::defaultCenter();
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  photoSavedObserver_ = centre.addObserver("mapObjectImageSaveFinished", nullptr,
                                           [weak](const base::Notification& n) {
                                             if (auto screen = weak.lock())
                                               screen->updateMapObjectUserImages(n);
                                           });
  photosLoadedObserver_ = centre.addObserver("mapObjectImagesLoadingFinished", nullptr,
                                             [weak](const base::Notification& n) {
                                               if (auto screen = weak.lock())
                                                 screen->userImagesLoadingFromHubFinished(n);
                                             });
  noPhotosObserver_ = centre.addObserver("mapObjectNoImagesAvailable", nullptr,
                                         [weak](const base::Notification& n) {
                                           if (auto screen = weak.lock()) {
                                             screen->showPlaceholderImageText(n);
                                           }
                                         });
}

// Photos arriving from the hub take the same path as a photo saved here: the list is read again
// and the gallery rebuilt.
void ORVMapEntryViewController::userImagesLoadingFromHubFinished(
    const base::Notification& notification) {
  updateMapObjectUserImages(notification);
}

void ORVMapEntryViewController::updateMapObjectUserImages(const base::Notification& notification) {
  if (!isForThisPlace(notification)) return;
  // The notification may come on any thread: the index is read and the
  // gallery rebuilt on the main queue.
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    const auto services = ORVPlacePhotoServices::current();
    if (!screen || !services || !screen->mapEntry()) return;
    // The notification carries no photos, so the list is read anew. If it turns out missing or
    // empty, reloadUserImageTableViewHeader returns early and the header in view stays.
    auto photos = services->imagesForMapObject(*screen->mapEntry());
    screen->mapObjectUserImages_ = std::move(photos);
    screen->reloadUserImageTableViewHeader();
  });
}

// Filters by place first, then hands over to the overload without arguments, which does the work.
void ORVMapEntryViewController::showPlaceholderImageText(const base::Notification& notification) {
  if (isForThisPlace(notification)) showPlaceholderImageText();
}

// Posted to the main queue because the caller may be a notification handler on another thread.
// When no placeholder has been built there is no label and nothing happens.
void ORVMapEntryViewController::showPlaceholderImageText() {
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    if (screen && screen->placeholderImageLabel_) screen->placeholderImageLabel_->setHidden(false);
  });
}

// Reads the list again and shows what fits it: the gallery, or a fresh placeholder when the last
// photo is gone. Unlike showUserPhotos it replaces an existing gallery header when the list is
// empty.
void ORVMapEntryViewController::refreshPhotoSlideShow() {
  const auto services = ORVPlacePhotoServices::current();
  if (!services || !mapEntry()) return;
  mapObjectUserImages_ = services->imagesForMapObject(*mapEntry());
  if (mapObjectUserImages_ && !mapObjectUserImages_->empty()) {
    reloadUserImageTableViewHeader();
    return;
  }
  addImageUploadPlaceholder();
  // Here it is already known that there are no photos, so the text is shown at once. The check
  // covers a screen without a table, for which no placeholder was built.
  if (placeholderImageLabel_) placeholderImageLabel_->setHidden(false);
}

// Reports the showing and rebuilds the gallery header on the main queue. The event is sent for
// every rebuild, not just the first, and carries the unique id only if the place has one.
void ORVMapEntryViewController::reloadUserImageTableViewHeader() {
  if (!mapObjectUserImages_ || mapObjectUserImages_->empty()) return;
  const auto& place = mapEntry();
  nlohmann::json properties = nlohmann::json::object();
  if (place && place->uniqueId()) properties["Orvane uniqueID"] = *place->uniqueId();
  ORVMapEntryServices::current().trackEvent("on_screen: user photo shown",
                                            place ? place->location() : std::nullopt, properties);
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  base::RunLoop::main().post([weak] {
    auto screen = weak.lock();
    // Checked again because the list may have been replaced or emptied between posting and
    // running.
    if (!screen || !screen->mapObjectUserImages_ || screen->mapObjectUserImages_->empty()) return;
    // The order matters: the first call creates the pager, labels and overlays, the second fills
    // them and dereferences the overlays without a check.
    screen->createImageUploadHeader();
    screen->initMapObjectPhotoScrollView();
  });
}

// --- Overlay and likes ------------------------------------------------------------------

void ORVMapEntryViewController::updateImageInfoUIForCurrentImage() {
  // Testing the name label stands for the whole bar, since createImageUploadHeader makes the
  // avatar, the label and the button together.
  if (!mapObjectUserImages_ || currentPage_ < 0 ||
      static_cast<std::size_t>(currentPage_) >= mapObjectUserImages_->size() || !usernameLabel_) {
    return;
  }
  const auto& photo = (*mapObjectUserImages_)[static_cast<std::size_t>(currentPage_)];
  const auto author = photo ? photo->user() : nullptr;
  const ui::Image picture = author ? author->userImage() : ui::Image();
  // Set even when the picture is empty, so the previous author's avatar does not stay beside the
  // new name.
  userAvatarImageView_->setImage(picture);
  if (author && picture && author->needUserImageDownload()) {
    std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
    base::RunLoop::main().post([weak, author] {
      auto screen = weak.lock();
      const auto factory = ORVTableLazyLoadService::downloadFactory();
      if (!screen || !factory) return;
      // The download is kept in a member and started only after being stored there, so the screen
      // holds it while it runs. Its result comes back through userImageLoaded.
      screen->imgDownload_ = factory->makeUserImageDownload(
          author, {0, 0}, screen->self<ORVLazyImageDownloadDelegate>(),
          ORVLazyImageDownloadFactory::kSmallPicture);
      if (screen->imgDownload_) screen->imgDownload_->start();
    });
  }
  // The user's own account is tested first, so own photos read "Me" even when the account has a
  // name; an author without a name, or no author, gives the anonymous text.
  if (author && author->mainUser()) {
    usernameLabel_->setText(photoText("Me"));
  } else if (author && author->name()) {
    usernameLabel_->setText(*author->name());
  } else {
    usernameLabel_->setText(photoText("Anonymous user"));
  }
  // One's own photo cannot be liked, so the button is hidden and its icon left alone. A photo
  // without an author does not count as own and keeps the button.
  const bool own = author && author->mainUser();
  likePhotoButton_->setHidden(own);
  if (!own) {
    likePhotoButton_->setImageForState(
        ui::imageNamed(photo && photo->likedByMyself() ? "like_photo_icon_filled"
                                                       : "like_photo_icon_empty"),
        ui::kControlStateNormal);
  }
}

// Redraws the bar from the photo's current like state, through the same path as a page change.
void ORVMapEntryViewController::updatePhotoLikeStatus() {
  updateImageInfoUIForCurrentImage();
}

void ORVMapEntryViewController::userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) {
  // Only the download of the author of the photo in view changes the avatar.
  if (!user || !userAvatarImageView_ || !mapObjectUserImages_ || currentPage_ < 0 ||
      static_cast<std::size_t>(currentPage_) >= mapObjectUserImages_->size()) {
    return;
  }
  const auto& photo = (*mapObjectUserImages_)[static_cast<std::size_t>(currentPage_)];
  // Authors are compared by pointer, so the finished download must be for the very user object the
  // current photo refers to. A late result for a page already scrolled away is ignored.
  if (photo && photo->user() == user) userAvatarImageView_->setImage(user->userImage());
}

void ORVMapEntryViewController::likePhotoButtonPressed() {
  if (!mapObjectUserImages_ || currentPage_ < 0 ||
      static_cast<std::size_t>(currentPage_) >= mapObjectUserImages_->size()) {
    return;
  }
  // A copy rather than a reference, so the photo stays valid through the calls below even if the
  // list is replaced.
  const auto photo = (*mapObjectUserImages_)[static_cast<std::size_t>(currentPage_)];
  // An already liked photo is not unliked here.
  if (!photo || photo->likedByMyself()) return;
  const auto& place = mapEntry();
  nlohmann::json properties = {{"Like user photo screen", "Map object detail screen"}};
  if (place && place->uniqueId()) properties["Orvane uniqueID"] = *place->uniqueId();
  ORVMapEntryServices::current().trackEvent("tap: like photo button",
                                            place ? place->location() : std::nullopt, properties);
  if (const auto services = ORVPlacePhotoServices::current()) services->likePOIImage(photo);
  // The heart is filled at once, without waiting for the service to answer.
  likePhotoButton_->setImageForState(ui::imageNamed("like_photo_icon_filled"),
                                     ui::kControlStateNormal);
}

// --- Adding a photo -----------------------------------------------------------------------

void ORVMapEntryViewController::imageUploadButtonPressed(ui::Object*) {
  const auto& place = mapEntry();
  nlohmann::json properties = nlohmann::json::object();
  if (place && place->uniqueId()) properties["Orvane uniqueID"] = *place->uniqueId();
  ORVMapEntryServices::current().trackEvent("tap: upload photo button",
                                            place ? place->location() : std::nullopt, properties);
  showPhotoUploadSourceDialog();
}

// Starts the import of the albums. The outcome arrives in albumImportFinishedWithAlbums or
// albumImportFailedWithAuthorizationStatus. The folder notice also calls this again after another
// folder has been chosen.
void ORVMapEntryViewController::showPhotoUploadSourceDialog() {
  const auto services = ORVPlacePhotoServices::current();
  if (!services) {
    base::logInfo(kPhotosLog) << "adding photos is not available in this build";
    return;
  }
  services->importAlbums(self<ORVALAssetsControllerDelegate>());
}

// Opens the uploader with the imported albums, or the folder notice when there are none. The event
// is sent before the albums are looked at, so it is recorded in both cases.
void ORVMapEntryViewController::albumImportFinishedWithAlbums(
    const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albums) {
  const auto& place = mapEntry();
  nlohmann::json properties = nlohmann::json::object();
  if (place && place->uniqueId()) properties["Orvane uniqueID"] = *place->uniqueId();
  ORVMapEntryServices::current().trackEvent("on_screen: photo uploader", std::nullopt, properties);
  const auto services = ORVPlacePhotoServices::current();
  if (!services) return;
  if (albums.empty()) {
    showPhotoFolderProblem(false);
    return;
  }
  std::weak_ptr<ORVMapViewPresentationDelegate> mapScreen;
  // The uploader is given the presenter only if that is the map screen; otherwise it receives an
  // empty weak pointer.
  if (std::dynamic_pointer_cast<ORVMapScreen>(mapViewPresentationDelegate())) {
    mapScreen = mapViewPresentationDelegate();
  }
  auto uploader = services->photoUploadScreen(place, albums, mapScreen,
                                              self<ORVPhotoUploadViewControllerDelegate>());
  if (!uploader) return;
  // The uploader gets a navigation controller of its own and is presented over this screen instead
  // of being pushed onto its stack.
  presentViewControllerAnimatedCompletion(std::make_shared<ORVUINavigationController>(uploader),
                                          true);
}

void ORVMapEntryViewController::albumImportFailedWithAuthorizationStatus(int status) {
  if (status == kAuthorized) return;
  // The library is a folder here: one that cannot be read is missing.
  showPhotoFolderProblem(true);
}

// Pushes a notice naming the photo folder, worded for a folder that is missing or one that holds
// no albums. Without an installed library the default folder is named.
void ORVMapEntryViewController::showPhotoFolderProblem(bool missing) {
  using Problem = ORVPhotoFolderViewController::Problem;
  auto* navigation = navigationController();
  if (!navigation) return;
  const auto library = device::PhotoLibrary::installed();
  auto notice = std::make_shared<ORVPhotoFolderViewController>(
      library ? library->folder() : device::PhotoLibrary::defaultFolder(),
      missing ? Problem::Missing : Problem::Empty);
  // With another folder chosen, "Add Photo" reads it at once.
  std::weak_ptr<ORVMapEntryViewController> weak = self<ORVMapEntryViewController>();
  notice->setChosen([weak] {
    auto screen = weak.lock();
    if (!screen) return;
    if (auto* nav = screen->navigationController())
      nav->popToViewControllerAnimated(screen.get(), false);
    screen->showPhotoUploadSourceDialog();
  });
  navigation->pushViewControllerAnimated(notice, true);
}

// Hands the chosen picture and its metadata to the services for storing. It does not touch the
// gallery itself; that is rebuilt when the notification of a finished save reaches
// updateMapObjectUserImages.
void ORVMapEntryViewController::photoForUploadSelectedWithExifDictionary(
    const ui::Image& image, const nlohmann::json& metadata) {
  const auto services = ORVPlacePhotoServices::current();
  const auto place = mapObject();
  if (services && place) services->storePOIImage(place, image, metadata);
}
