// The place screen's picture area: the hotel gallery and the user photo
// gallery with their paging and full-size views, the upload placeholder,
// the author and like overlay, and adding a photo from the albums.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShellUiTestSupport.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPhotoFolderViewController.h"
#include "placedetail/ORVPlacePhotoServices.h"
#include "placedetail/PlaceScreenTestSupport.h"
#include "places/ORVAddonPublicMapObject.h"
#include "places/ORVPublicMapObject.h"
#include "places/PlaceServiceFakes.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVUIViewController.h"
#include "support/TempDir.h"

namespace {

using placedetailtest::cathedral;
using placedetailtest::setOnline;
using placedetailtest::settle;

// A picture of w x h points in one colour with a darker band, as a served
// hotel photo or a stored photo preview.
ui::Image picture(int w, int h, const ui::Color& colour) {
  // For 640 x 480 the band starts at y = 288 and is 72 high, and its partly transparent grey lets
  // the base colour show through.
  auto context = gfx::BitmapContext::create(w, h, gfx::BitmapFormat::RGBX);
  context->setFillColor(colour);
  context->fillRect({0, 0, double(w), double(h)});
  context->setFillColor(ui::Color::white(0.2, 0.35));
  context->fillRect({0, h * 0.6, double(w), h * 0.15});
  return context->makeImage();
}

// An author whose answers are fixed at construction, except for the picture: image_ is public so
// that a test can swap it and then report it as loaded. A stale author keeps asking for a download
// even after the swap.
class Author : public ORVPlacePhotoAuthor {
 public:
  Author(std::optional<std::string> name, bool me, ui::Image image = {}, bool stale = false)
      : image_(std::move(image)), name_(std::move(name)), me_(me), stale_(stale) {}
  bool needUserImageDownload() const override { return stale_; }
  ui::Image userImage() const override { return image_; }
  bool mainUser() const override { return me_; }
  std::optional<std::string> name() const override { return name_; }

  ui::Image image_;

 private:
  std::optional<std::string> name_;
  bool me_;
  bool stale_;
};

// Records the author-picture downloads the overlay starts.
class RecordingDownloads : public ORVLazyImageDownloadFactory {
 public:
  // Counts its start in an integer shared with the factory, so the count survives when the screen
  // drops the download.
  class Download : public ORVLazyImageDownload {
   public:
    explicit Download(std::shared_ptr<int> started) : started_(std::move(started)) {}
    ui::IndexPath indexPathInTableView() const override { return {0, 0}; }
    void start() override { ++*started_; }
    void cancelDownload() override {}

   private:
    std::shared_ptr<int> started_;
  };
  std::vector<std::shared_ptr<ORVLazyLoadUser>> users;
  std::vector<int> sizes;
  std::shared_ptr<int> started = std::make_shared<int>(0);
  // Logs the request and returns a download that has not been started. The size of users therefore
  // counts downloads made, while *started counts those the screen really set going.
  std::shared_ptr<ORVLazyImageDownload> makeUserImageDownload(
      std::shared_ptr<ORVLazyLoadUser> user, const ui::IndexPath&,
      std::weak_ptr<ORVLazyImageDownloadDelegate>, int pictureSize) override {
    users.push_back(std::move(user));
    sizes.push_back(pictureSize);
    return std::make_shared<Download>(started);
  }
  std::shared_ptr<ORVLazyImageDownload> makeNotificationImageDownload(
      std::shared_ptr<ORVLazyLoadNotification>, const ui::IndexPath&,
      std::weak_ptr<ORVLazyImageDownloadDelegate>) override {
    return nullptr;
  }
};

// A photo whose preview is drawn anew on each request. Its liked flag is public because
// FakePhotoServices::likePOIImage sets it, which is how the screen later learns that the photo has
// been liked.
class Photo : public ORVPlacePhoto {
 public:
  Photo(std::shared_ptr<Author> author, ui::Color colour, bool liked = false)
      : author_(std::move(author)), colour_(colour), liked(liked) {}
  ui::Image getPreviewImage() override { return picture(640, 480, colour_); }
  std::shared_ptr<ORVPlacePhotoAuthor> user() const override { return author_; }
  bool likedByMyself() const override { return liked; }

  std::shared_ptr<Author> author_;
  ui::Color colour_;
  bool liked;
};

std::shared_ptr<Photo> photoBy(const std::optional<std::string>& name, bool me = false,
                               bool liked = false) {
  static const ui::Color colours[] = {ui::Color::rgb255(70, 120, 170),
                                      ui::Color::rgb255(190, 120, 60),
                                      ui::Color::rgb255(90, 150, 90)};
  // The counter runs on across calls and tests in one process, and the fourth photo gets the first
  // colour again. Which colour a photo has thus depends on what ran before, so no test should
  // expect a particular one.
  static int next = 0;
  return std::make_shared<Photo>(std::make_shared<Author>(name, me), colours[next++ % 3], liked);
}

// The photo modules as the place screen asks them; every call is logged.
class FakePhotoServices : public ORVPlacePhotoServices {
 public:
  // One entry per logged call, in order, with the main argument after the method name where there
  // is one. Tests compare whole entries, so a change of wording here breaks them.
  std::vector<std::string> calls;
  // An unset list and an empty one are different answers. Offline, an unset indexPhotos brings up
  // the placeholder text, while an empty one leaves the placeholder without it.
  std::optional<ORVPlacePhotoList> hubPhotos;
  std::optional<ORVPlacePhotoList> indexPhotos;
  // Kept so that a test can answer the hotel request itself, when it chooses. Being weak, it does
  // not keep the screen alive.
  std::weak_ptr<ORVHotelBookingManagerDelegate> hotelDelegate;
  // The album importer's answer: the authorisation status, or albums.
  int albumStatus = ORVALAssetsControllerDelegate::kAuthorized;
  bool noAlbums = false;  // authorised, but the library holds no album
  // The screen handed out last, so a test can check that exactly this object was presented.
  std::shared_ptr<ui::ViewController> lastScreen;
  // The user info a stored photo's notification carries.
  nlohmann::json savedInfo;

  std::optional<ORVPlacePhotoList> getAllPOIImages(const ORVGenericMapObject&) override {
    calls.push_back("getAllPOIImages");
    return hubPhotos;
  }
  std::optional<ORVPlacePhotoList> imagesForMapObject(const ORVGenericMapObject&) override {
    calls.push_back("imagesForMapObject");
    return indexPhotos;
  }
  void likePOIImage(const std::shared_ptr<ORVPlacePhoto>& photo) override {
    calls.push_back("likePOIImage");
    // The cast is unchecked, so each photo given to the screen must be a Photo from this file.
    // Setting the flag is what makes a second press on the like button find the photo already
    // liked.
    std::static_pointer_cast<Photo>(photo)->liked = true;
  }
  // Stands in for storing and reindexing in one synchronous step. An 800 points wide image with
  // the metadata {"Orientation":1} is logged as storePOIImage 800 {"Orientation":1}.
  void storePOIImage(const std::shared_ptr<ORVMapObject>&, const ui::Image& image,
                     const nlohmann::json& metadata) override {
    calls.push_back("storePOIImage " + std::to_string(static_cast<int>(image.size().width)) + " " +
                    metadata.dump());
    // The test must have set indexPhotos to a list, since the optional is dereferenced here. The
    // insertion has to come before the notification, because the screen reads the list again in
    // response and must find the new photo at the front.
    indexPhotos->insert(indexPhotos->begin(), photoBy("Me", true));
    base::NotificationCenter::defaultCenter().post("mapObjectImageSaveFinished", nullptr,
                                                   savedInfo);
  }
  void requestPhotosForHotel(std::int64_t id, const std::shared_ptr<ORVMap>&,
                             std::weak_ptr<ORVHotelBookingManagerDelegate> delegate) override {
    // No answer is given here: the request stays open until the test calls one of the delegate's
    // methods.
    calls.push_back("requestPhotosForHotel " + std::to_string(id));
    hotelDelegate = std::move(delegate);
  }
  void clearHotelBookingDelegate() override { hotelDelegate.reset(); }
  // Answers before it returns, with albums or with the failing status, so both must be set before
  // the screen asks. If the screen is already gone, the call is logged and nothing else happens.
  void importAlbums(std::weak_ptr<ORVALAssetsControllerDelegate> delegate) override {
    calls.push_back("importAlbums");
    auto screen = delegate.lock();
    if (!screen) return;
    if (albumStatus == ORVALAssetsControllerDelegate::kAuthorized) {
      std::vector<std::shared_ptr<ORVPhotoAlbum>> albums;
      // The album has nothing behind it, because the tests look just at how many albums there are.
      if (!noAlbums) albums.push_back(std::make_shared<ORVPhotoAlbum>(nullptr));
      screen->albumImportFinishedWithAlbums(albums);
    } else {
      screen->albumImportFailedWithAuthorizationStatus(albumStatus);
    }
  }
  std::shared_ptr<ui::ViewController> hotelPhotoScreen(const ui::Image&) override {
    calls.push_back("hotelPhotoScreen");
    return lastScreen = std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ui::ViewController> userPhotoScreen(
      const std::string& layout, const std::shared_ptr<ORVPlacePhoto>&,
      std::weak_ptr<ORVPhotoScrollViewControllerDelegate>) override {
    calls.push_back("userPhotoScreen " + layout);
    return lastScreen = std::make_shared<ui::ViewController>();
  }
  std::shared_ptr<ui::ViewController> photoUploadScreen(
      const std::shared_ptr<ORVGenericMapObject>&,
      const std::vector<std::shared_ptr<ORVPhotoAlbum>>& albums,
      std::weak_ptr<ORVMapViewPresentationDelegate>,
      std::weak_ptr<ORVPhotoUploadViewControllerDelegate>) override {
    // The number of albums goes into the log, so a single album reads "photoUploadScreen 1".
    calls.push_back("photoUploadScreen " + std::to_string(albums.size()));
    return lastScreen = std::make_shared<ui::ViewController>();
  }
};

// A tracked event as the screen sent it, without the location, which the fixture drops.
struct SentEvent {
  std::string name;
  nlohmann::json properties;
};

class PlacePhotosTest : public shelluitest::ShellUiTest {
 protected:
  // Puts the fakes in place before a screen is opened. The ASSERT_NO_FATAL_FAILURE wrappers are
  // needed because a failed assertion inside a helper returns from that helper alone, and the
  // set-up would otherwise carry on.
  void SetUp() override {
    ShellUiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImages());
    ASSERT_NO_FATAL_FAILURE(linkEnglishStrings());
    // Keeps an image looked up by an earlier test from being served instead of the ones just
    // linked.
    ui::clearImageCache();
    fakes_ = std::make_unique<placestest::InstalledFakes>();
    base::UserDefaults::standard().setBool("hubSyncEnabled", true);
    ORVMapEntryServices services;
    services.trackWebEvent = [](const std::string&, const std::string&,
                                const std::optional<std::string>&, std::int64_t) {};
    // The callback holds a plain pointer to the fixture, so TearDown has to reset the services
    // before the fixture goes away.
    services.trackEvent = [this](const std::string& name, const std::optional<device::Location>&,
                                 const nlohmann::json& properties) {
      events_.push_back({name, properties});
    };
    services.trackPageView = [](const std::string&) {};
    ORVMapEntryServices::install(services);
    // The services share photos_ with the fixture, so a test can still change the answers after
    // this, but those for the first load must be set before open().
    ORVPlacePhotoServices::install(photos_);
    setOnline(true);
    ASSERT_TRUE(server_.isRunning());
    // Five files are served, enough for the largest gallery tested. Each has its own colour: i = 0
    // gives 60, 110, 160 and i = 4 gives 220, 110, 80.
    for (int i = 0; i < 5; ++i) {
      server_.serveFile(
          "/hotel" + std::to_string(i) + ".jpg",
          orvtest::TestHttpServer::File(*gfx::encodeJpeg(
              picture(640, 500, ui::Color::rgb255(60 + 40 * i, 110, 160 - 20 * i)), 0.9)));
    }
  }

  // The first drain and pump let background work and its main-loop callbacks finish while the
  // fakes are still installed. The second pair does the same for whatever letting go of the screen
  // and window has queued. Uninstalling the services earlier would leave late callbacks without
  // them.
  void TearDown() override {
    base::drainGlobalQueues();
    ui::testing::pump();
    screen_.reset();
    window_.reset();
    base::drainGlobalQueues();
    ui::testing::pump();
    ORVPlacePhotoServices::install(nullptr);
    device::PhotoLibrary::install(nullptr);
    ORVTableLazyLoadService::setDownloadFactory(nullptr);
    ORVMapEntryServices::reset();
    setOnline(false);
    fakes_.reset();
    ShellUiTest::TearDown();
  }

  // A hotel whose id, 4242, comes back in the logged entry "requestPhotosForHotel 4242".
  static std::shared_ptr<ORVAddonPublicMapObject> hotel() {
    auto place = std::make_shared<ORVAddonPublicMapObject>();
    place->setName("Hotel da Ribeira");
    place->setLatLon(ORVCLLatLon{41.1405, -8.6130});
    place->setDownloadeddetaildata(true);
    place->setUniqueId(4242);
    place->setBookingUri("https://partner.example/ribeira.html?aid=1234");
    return place;
  }

  // Opens the place screen pushed over a plain root screen and lets its
  // photo list arrive.
  void open(const std::shared_ptr<ORVGenericMapObject>& place) {
    // Calling this again in one test replaces the navigation, window and screen, so references
    // taken from the earlier screen must not be used afterwards.
    auto root = std::make_shared<ORVUIViewController>();
    navigation_ = std::make_shared<ui::NavigationController>(root);
    window_ = showInWindow(navigation_);
    // The map scroll view is an empty weak pointer, so the screen runs without a map behind it.
    screen_ = std::make_shared<ORVMapEntryViewController>(
        ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>{});
    navigation_->pushViewControllerAnimated(screen_, false);
    settle();
  }
  // The pager stops on `page`.
  void swipeTo(ui::ScrollView& pager, int page) {
    // With a pager 320 points wide, page 2 lies at x = 640. Pages count from 0, while the counter
    // label counts from 1.
    pager.setContentOffset({page * pager.frame().width, 0});
    // Called by hand, because setting the offset stands for the movement alone and this callback
    // is what tells the screen that the pager has come to rest.
    screen_->scrollViewDidEndDecelerating(pager);
    settle();
  }
  static std::vector<bool> built(
      const ORVMapEntryViewController::PhotoSlots<std::shared_ptr<ORVAsyncImageView>>& slots) {
    // A slot holds a value once the image view of its page has been created, so two created pages
    // out of three give true, true, false. This says nothing about whether the picture has been
    // downloaded.
    std::vector<bool> out;
    for (const auto& slot : slots) out.push_back(slot.has_value());
    return out;
  }
  // The screen presented over the place screen (by its navigation).
  std::shared_ptr<ui::ViewController> presented() const {
    return navigation_->presentedViewController();
  }
  // The table's header view is the picture area, and it changes when the screen switches between
  // gallery and placeholder, so ask for it again after each change.
  std::shared_ptr<ui::View> header() const { return screen_->tableView()->tableHeaderView(); }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : events_) names.push_back(event.name);
    return names;
  }
  // Because SetUp serves five files, n must not be more than 5.
  std::vector<std::string> hotelUrls(int n) const {
    std::vector<std::string> urls;
    for (int i = 0; i < n; ++i) urls.push_back(server_.url("/hotel" + std::to_string(i) + ".jpg"));
    return urls;
  }
  // Fails just when the file cannot be written. The picture is for looking at and is compared with
  // nothing.
  void snapshot(const std::string& name) {
    const std::string path = orvtest::outputDirectory("placedetail") + "/" + name;
    EXPECT_TRUE(window_->writeSnapshot(path)) << path;
  }

  std::unique_ptr<placestest::InstalledFakes> fakes_;
  std::shared_ptr<FakePhotoServices> photos_ = std::make_shared<FakePhotoServices>();
  // Declared before the navigation, window and screen, so it is destroyed after them and outlasts
  // views that may still be loading from it.
  orvtest::TestHttpServer server_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ORVMapEntryViewController> screen_;
  // Filled by the trackEvent callback in the order of sending. Opening a screen adds events of its
  // own, so tests that look at a later action clear this first.
  std::vector<SentEvent> events_;
};

// --- Galleries ------------------------------------------------------------------------

TEST_F(PlacePhotosTest, HeaderHeightsAndThePlaceholderPatternAt320Points) {
  photos_->hubPhotos = ORVPlacePhotoList{};
  open(cathedral());
  EXPECT_EQ(screen_->tableView()->frame().width, 320);
  EXPECT_EQ(screen_->heightForHotelPhotoHeaderView(), 250);
  EXPECT_EQ(screen_->heightForPhotoContentsScrollView(), 240);
  // At 320 x 250 the pattern is this image unchanged, pixel for pixel, while the user gallery's
  // 240 points call for a scaled copy.
  const ui::Image thumbnail = ui::imageNamed("ThumbnailDetailScreen");
  EXPECT_TRUE(ORVMapEntryViewController::patternImageForPhotoPlacheholderFittingSize({320, 250})
                  .samePixels(thumbnail));
  const ui::Image scaled =
      ORVMapEntryViewController::patternImageForPhotoPlacheholderFittingSize({320, 240});
  EXPECT_FALSE(scaled.samePixels(thumbnail));
  EXPECT_EQ(scaled.size(), ui::Size(320, 240));
}

TEST_F(PlacePhotosTest, TheHotelGalleryPagesAroundTheStopOnly) {
  open(hotel());
  // The comparison is with the whole log, so it also shows that a hotel does not ask for user
  // photos.
  EXPECT_EQ(photos_->calls, std::vector<std::string>{"requestPhotosForHotel 4242"});
  ASSERT_TRUE(screen_->hotelPhotosContentScrollView());
  EXPECT_EQ(header()->frame(), ui::Rect(0, 0, 320, 250));
  EXPECT_EQ(header()->backgroundColor(), ui::Color::white(1.0 / 3));
  // No URLs have arrived yet, so there is no number of pages to show.
  EXPECT_TRUE(screen_->photoIndexLabel()->isHidden());
  auto delegate = photos_->hotelDelegate.lock();
  ASSERT_TRUE(delegate);

  // The built flags describe the gallery after the last stop. With five photos, page 0 and its
  // neighbour 1 are built at the start, and the stop at page 4 adds 3 and 4. Page 2 was passed
  // over and stays unbuilt. With three photos, the stop at page 2 needs 1 and 2, so all three end
  // up built.
  struct Case {
    int photos;
    std::vector<int> stops;
    std::string counter;
    std::vector<bool> built;
  };
  for (const Case& c : {Case{1, {}, "1 / 1", {true}}, Case{3, {2}, "3 / 3", {true, true, true}},
                        // A swipe over several pages: only the pages next to the stop.
                        Case{5, {4}, "5 / 5", {true, true, false, true, true}}}) {
    SCOPED_TRACE(c.photos);
    // The same screen receives a new list in each round, so this also checks that a new list
    // starts again at page 0 with fresh slots.
    delegate->hotelBookingManagerDidFinishLoadingImageURLsForHotel(hotelUrls(c.photos), nullptr);
    EXPECT_EQ(screen_->currentPage(), 0);
    EXPECT_FALSE(screen_->photoIndexLabel()->isHidden());
    // One page width per photo: five photos make 1600 points.
    EXPECT_EQ(screen_->hotelPhotosContentScrollView()->contentSize(),
              ui::Size(320.0 * c.photos, 250));
    for (int stop : c.stops) swipeTo(*screen_->hotelPhotosContentScrollView(), stop);
    EXPECT_EQ(screen_->photoIndexLabel()->text(), c.counter);
    EXPECT_EQ(built(screen_->imageViews()), c.built);
  }
}

TEST_F(PlacePhotosTest, AHotelPhotoOpensFullSizeOnceDownloaded) {
  open(hotel());
  auto delegate = photos_->hotelDelegate.lock();
  ASSERT_TRUE(delegate);
  // No settle() may come between this and the next call. Pumping the loop could let the first
  // download finish, and the photo would then open.
  delegate->hotelBookingManagerDidFinishLoadingImageURLsForHotel(hotelUrls(3), nullptr);
  // Before its download has finished a tap does nothing.
  screen_->showFullSizedHotelImage();
  EXPECT_EQ(presented(), nullptr);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return screen_->hotelImages()[0].has_value(); }, 10));
  // The tap goes through the image view itself, so it also checks that the view reacts to touches,
  // unlike the direct call above.
  ASSERT_TRUE(ui::testing::tap(**screen_->imageViews()[0]));
  settle();
  EXPECT_EQ(photos_->calls.back(), "hotelPhotoScreen");
  EXPECT_EQ(presented(), photos_->lastScreen);
  // The full-size screen has to go before the gallery underneath can be paged and photographed.
  navigation_->dismissViewControllerAnimatedCompletion(false);
  settle();
  swipeTo(*screen_->hotelPhotosContentScrollView(), 1);
  // Stopping on page 1 also loads its neighbour, page 2, so both pictures are awaited.
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] {
        return screen_->hotelImages()[1].has_value() && screen_->hotelImages()[2].has_value();
      },
      10));
  EXPECT_EQ(screen_->photoIndexLabel()->text(), "2 / 3");
  snapshot("hotel-gallery-page-2-of-3.png");
}

TEST_F(PlacePhotosTest, AFailedHotelPhotoRequestLeavesTheDarkPatternWithoutCounter) {
  open(hotel());
  auto delegate = photos_->hotelDelegate.lock();
  ASSERT_TRUE(delegate);
  delegate->hotelBookingManagerDidFailLoadingImageURLsForHotel(nullptr);
  EXPECT_TRUE(screen_->photoIndexLabel()->isHidden());
  // The gallery stays mounted in the header with no pages in it, and is not replaced by the
  // placeholder.
  EXPECT_TRUE(screen_->hotelPhotosContentScrollView()->subviews().empty());
  EXPECT_EQ(header(), screen_->hotelPhotosContentScrollView()->superview()->self<ui::View>());
}

TEST_F(PlacePhotosTest, AUserGalleryOpensOnItsFirstPageWithThreePagesBuilt) {
  photos_->hubPhotos =
      ORVPlacePhotoList{photoBy("Me", true), photoBy("Ana"), photoBy("Rui"), photoBy(std::nullopt)};
  open(cathedral());
  ASSERT_TRUE(screen_->mapObjectPhotosContentScrollView());
  EXPECT_EQ(header()->frame().height, 240);
  // A user gallery opens with pages 0, 1 and 2 built, one more than the hotel gallery, and the
  // fourth waits until it is needed.
  EXPECT_EQ(built(screen_->mapObjectPhotosImageViews()),
            (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(screen_->mapObjectPhotoIndexLabel()->text(), "1 / 4");
  EXPECT_FALSE(screen_->topRightPhotoOverlayContainer()->isHidden());
  EXPECT_FALSE(screen_->bottomPhotoOverlayContainer()->isHidden());
  // The whole list is compared, so an event sent twice on opening would fail here.
  EXPECT_EQ(eventNames(), (std::vector<std::string>{"on_screen: map obj detail screen",
                                                    "on_screen: user photo shown"}));
  EXPECT_EQ(events_[1].properties["Orvane uniqueID"], 7001);
  snapshot("user-gallery-me.png");
  // The overlay follows the photo in view.
  struct Case {
    int page;
    std::string name;
    bool likeShown;
  };
  // Page 0 is the user's own photo, hence no like button. The author on page 3 has no name, so the
  // label falls back to "Anonymous user".
  for (const Case& c :
       {Case{0, "Me", false}, Case{1, "Ana", true}, Case{3, "Anonymous user", true}}) {
    swipeTo(*screen_->mapObjectPhotosContentScrollView(), c.page);
    EXPECT_EQ(screen_->usernameLabel()->text(), c.name);
    EXPECT_EQ(screen_->likePhotoButton()->isHidden(), !c.likeShown);
  }
  // The loop ended on page 3, so it is the unnamed author's photo that opens.
  screen_->showFullSizedMapObjectImage();
  settle();
  EXPECT_EQ(photos_->calls.back(), "userPhotoScreen ORVPhotoScrollViewController");
  EXPECT_EQ(presented(), photos_->lastScreen);
}

// --- Photo list, placeholder, likes and upload ---------------------------------------------

TEST_F(PlacePhotosTest, ThePlaceholderTextOfflineAndOnline) {
  // Offline the photo index answers; without photos the text shows.
  setOnline(false);
  open(cathedral());
  // indexPhotos is left unset, which means that nothing is known about the place, and the Hub is
  // not asked while offline.
  EXPECT_EQ(photos_->calls, std::vector<std::string>{"imagesForMapObject"});
  ASSERT_TRUE(screen_->placeholderImageLabel());
  EXPECT_EQ(header(), screen_->placeholderImageLabel()->superview()->self<ui::View>());
  EXPECT_FALSE(screen_->placeholderImageLabel()->isHidden());
  snapshot("photo-placeholder-text.png");

  // Online, nothing known yet: the text waits for the Hub's answer.
  setOnline(true);
  // The second open() builds a new screen, and clearing the log leaves just the calls of that one.
  photos_->calls.clear();
  photos_->hubPhotos = ORVPlacePhotoList{};
  open(cathedral());
  EXPECT_EQ(photos_->calls, std::vector<std::string>{"getAllPOIImages"});
  EXPECT_TRUE(screen_->placeholderImageLabel()->isHidden());
  // Posted without user info, so it counts for whichever place is shown. It is the answer the
  // hidden text was waiting for.
  base::NotificationCenter::defaultCenter().post("mapObjectNoImagesAvailable");
  settle();
  EXPECT_FALSE(screen_->placeholderImageLabel()->isHidden());
}

TEST_F(PlacePhotosTest, AnAllDeletedListKeepsThePlaceholderWithoutText) {
  setOnline(false);
  // The list is set but empty, the one difference from the offline half of the previous test, and
  // it is enough to keep the text hidden.
  photos_->indexPhotos = ORVPlacePhotoList{};
  open(cathedral());
  ASSERT_TRUE(screen_->placeholderImageLabel());
  EXPECT_TRUE(screen_->placeholderImageLabel()->isHidden());
  EXPECT_FALSE(screen_->mapObjectPhotosContentScrollView());
}

TEST_F(PlacePhotosTest, AStaleAuthorPictureIsDownloadedAndOnlyItChangesTheAvatar) {
  auto downloads = std::make_shared<RecordingDownloads>();
  // Has to happen before open(), because the overlay asks for the stale picture as soon as the
  // first photo is shown.
  ORVTableLazyLoadService::setDownloadFactory(downloads);
  auto author =
      std::make_shared<Author>("Ana", false, picture(21, 21, ui::Color::white(0.5)), true);
  photos_->hubPhotos = ORVPlacePhotoList{std::make_shared<Photo>(author, ui::Color::white(0.3))};
  open(cathedral());
  ASSERT_EQ(downloads->users.size(), 1u);
  // Compares pointers: the download must be for this very author object, not for one that merely
  // has the same name.
  EXPECT_EQ(downloads->users[0], author);
  EXPECT_EQ(downloads->sizes[0], ORVLazyImageDownloadFactory::kSmallPicture);
  EXPECT_EQ(*downloads->started, 1);
  EXPECT_TRUE(screen_->imgDownload());
  // Another user's picture (a rating author's) leaves the avatar alone.
  const ui::Image before = screen_->userAvatarImageView()->image();
  // This picture is lighter than Ana's, so if the screen took it over by mistake the pixel
  // comparison would notice.
  auto other = std::make_shared<Author>("Rui", false, picture(21, 21, ui::Color::white(0.9)));
  screen_->userImageLoaded(other);
  EXPECT_TRUE(screen_->userAvatarImageView()->image().samePixels(before));
  // The callback passes the author and no picture, and the screen reads userImage() from it again.
  // The new picture must therefore be in place before the call.
  author->image_ = picture(21, 21, ui::Color::rgb255(200, 40, 40));
  screen_->userImageLoaded(author);
  EXPECT_TRUE(screen_->userAvatarImageView()->image().samePixels(author->image_));
}

TEST_F(PlacePhotosTest, APhotoIsLikedOnceAndNeverByItsAuthor) {
  photos_->hubPhotos = ORVPlacePhotoList{photoBy("Me", true), photoBy("Ana")};
  open(cathedral());
  // A reference to the button itself, so the later checks rely on the screen keeping the same
  // button while it pages and redraws the icon.
  const auto& like = *screen_->likePhotoButton();
  EXPECT_TRUE(like.isHidden()) << "the user's own photo";
  swipeTo(*screen_->mapObjectPhotosContentScrollView(), 1);
  EXPECT_FALSE(like.isHidden());
  EXPECT_TRUE(like.imageForState(ui::kControlStateNormal)
                  .samePixels(ui::imageNamed("like_photo_icon_empty")));
  events_.clear();
  // The tap likes the photo, and the fake sets its liked flag. The direct call that follows finds
  // the flag set and must neither send a second event nor ask the service again.
  ASSERT_TRUE(ui::testing::tap(*screen_->likePhotoButton()));
  screen_->likePhotoButtonPressed();
  EXPECT_EQ(eventNames(), std::vector<std::string>{"tap: like photo button"});
  EXPECT_EQ(events_[0].properties["Like user photo screen"], "Map object detail screen");
  EXPECT_EQ(std::count(photos_->calls.begin(), photos_->calls.end(), "likePOIImage"), 1);
  EXPECT_TRUE(like.imageForState(ui::kControlStateNormal)
                  .samePixels(ui::imageNamed("like_photo_icon_filled")));
}

TEST_F(PlacePhotosTest, AMissingOrEmptyFolderSaysWhichItReadsAndAnotherOneCanBeChosen) {
  orvtest::TempDir home;
  // The path is named but the folder is never created, which is what makes it the missing one.
  const std::string missing = home.file("Pictures");
  const std::string holiday = home.file("Holiday");
  ASSERT_TRUE(base::files::createDirectories(holiday));
  // A hidden folder beside Holiday, there to show that the chooser leaves it out.
  ASSERT_TRUE(base::files::createDirectories(home.file(".cache")));
  device::PhotoLibrary::install(std::make_shared<device::PhotoLibrary>(missing));
  photos_->hubPhotos = ORVPlacePhotoList{};
  open(cathedral());

  // A folder that cannot be read: the notice names it, each time.
  photos_->albumStatus = 2;
  // Two rounds show that the notice is not a one-time message. The first round removes it again,
  // while the second leaves it on top, where the button is used next.
  for (int attempt = 0; attempt < 2; ++attempt) {
    ASSERT_TRUE(ui::testing::tap(*header()));
    settle();
    auto notice =
        std::dynamic_pointer_cast<ORVPhotoFolderViewController>(navigation_->topViewController());
    ASSERT_TRUE(notice) << attempt;
    EXPECT_EQ(notice->folderLabel()->text(),
              "Orvane reads your photos from the folder " + missing + ".");
    EXPECT_EQ(notice->reasonLabel()->text(), "This folder does not exist.");
    EXPECT_FALSE(ui::testing::findViewWithText(*notice->view(), "Privacy Settings"));
    EXPECT_TRUE(ui::testing::isOnScreen(*notice->chooseButton()));
    if (attempt == 0) snapshot("photo-folder-missing.png");
    if (attempt == 0) navigation_->popViewControllerAnimated(false);
    settle();
  }

  // Another folder: the chooser starts where the missing one would be, lists
  // the visible folders, and the folder taken becomes the library, is
  // remembered, and "Add Photo" reads it at once.
  const auto choose = ui::testing::findView<ui::View>(*navigation_->view(), [](ui::View& v) {
    return v.accessibilityIdentifier() == ORVPhotoFolderViewController::kChooseButtonIdentifier;
  });
  ASSERT_TRUE(choose);
  ASSERT_TRUE(ui::testing::tap(*choose));
  settle();
  auto chooser =
      std::dynamic_pointer_cast<ORVFolderChooserViewController>(navigation_->topViewController());
  ASSERT_TRUE(chooser);
  // The missing folder cannot be opened, so the chooser starts in its parent.
  EXPECT_EQ(chooser->directory(), home.path());
  EXPECT_EQ(chooser->rows(), (std::vector<std::string>{"..", "Holiday"}));
  snapshot("photo-folder-chooser.png");
  // Row 0 is "..", so Holiday is row 1. Selecting it pushes another chooser for that folder and
  // does not yet take it as the library.
  ASSERT_TRUE(ui::testing::selectRow(*chooser->tableView(), {0, 1}));
  settle();
  auto inside =
      std::dynamic_pointer_cast<ORVFolderChooserViewController>(navigation_->topViewController());
  ASSERT_TRUE(inside);
  EXPECT_EQ(inside->directory(), holiday);
  // The new answer must be set before the bar button is tapped, because taking the folder starts
  // the album import at once.
  photos_->albumStatus = ORVALAssetsControllerDelegate::kAuthorized;
  photos_->noAlbums = true;
  photos_->calls.clear();
  ASSERT_TRUE(ui::testing::tapBarItem(*inside->navigationItem()->rightBarButtonItem()));
  settle();
  EXPECT_EQ(base::UserDefaults::standard().stringForKey(ORVPhotoFolderViewController::kFolderKey),
            holiday);
  ASSERT_TRUE(device::PhotoLibrary::installed());
  EXPECT_EQ(device::PhotoLibrary::installed()->folder(), holiday);
  // The log was cleared just before the tap, so a single entry means that the folder was read
  // exactly once.
  EXPECT_EQ(photos_->calls, std::vector<std::string>{"importAlbums"});

  // An empty folder says so.
  auto empty =
      std::dynamic_pointer_cast<ORVPhotoFolderViewController>(navigation_->topViewController());
  ASSERT_TRUE(empty);
  // The first notice and both choosers have left the stack, so going back from the new notice
  // leads straight to the place.
  EXPECT_EQ(navigation_->viewControllers().size(), 3u) << "root, place, notice";
  EXPECT_EQ(empty->folder(), holiday);
  EXPECT_EQ(empty->reasonLabel()->text(), "This folder holds no photos.");
  navigation_->popViewControllerAnimated(false);
  settle();

  // Albums there: the uploader.
  photos_->noAlbums = false;
  events_.clear();
  // The library is installed by now, so pressing the button leads directly to the uploader.
  screen_->imageUploadButtonPressed(nullptr);
  settle();
  EXPECT_EQ(photos_->calls.back(), "photoUploadScreen 1");
  // The uploader arrives inside a navigation controller of its own, so the screen made by the
  // service is that controller's top screen, not the presented one.
  auto uploader = std::dynamic_pointer_cast<ui::NavigationController>(presented());
  ASSERT_TRUE(uploader);
  EXPECT_EQ(uploader->topViewController(), photos_->lastScreen);
  EXPECT_EQ(eventNames(),
            (std::vector<std::string>{"tap: upload photo button", "on_screen: photo uploader"}));
}

TEST_F(PlacePhotosTest, AStoredPhotoRebuildsTheGalleryOnItsFirstPage) {
  auto place = cathedral();
  photos_->hubPhotos = ORVPlacePhotoList{photoBy("Ana"), photoBy("Rui"), photoBy("Eva")};
  // A copy of the list, and storePOIImage adds to this copy alone. The expected total of 4 is the
  // three photos here plus the stored one, which shows that the gallery was rebuilt from the index
  // and not from the Hub's list.
  photos_->indexPhotos = photos_->hubPhotos;
  // The nested braces make an object with one key. The id is the one cathedral() carries, since an
  // answer for another place would be ignored.
  photos_->savedInfo = {{"uniqueID", 7001}};
  open(place);
  // Leaves page 0 first, as the return to it could not be seen otherwise.
  swipeTo(*screen_->mapObjectPhotosContentScrollView(), 2);
  EXPECT_EQ(screen_->mapObjectPhotoIndexLabel()->text(), "3 / 3");
  screen_->photoForUploadSelectedWithExifDictionary(picture(800, 600, ui::Color::white(0.5)),
                                                    {{"Orientation", 1}});
  settle();
  // Entry 0 is the getAllPOIImages call made on opening, so the store request is entry 1.
  EXPECT_EQ(photos_->calls[1], R"(storePOIImage 800 {"Orientation":1})");
  EXPECT_EQ(screen_->currentPage(), 0);
  EXPECT_EQ(screen_->mapObjectPhotoIndexLabel()->text(), "1 / 4");
  EXPECT_EQ(screen_->usernameLabel()->text(), "Me");
}

TEST_F(PlacePhotosTest, AnotherPlacesPhotoAnswerLeavesTheGalleryAlone) {
  photos_->hubPhotos = ORVPlacePhotoList{photoBy("Ana"), photoBy("Rui")};
  // One photo more than the Hub's list, so a gallery read again by mistake would give itself away
  // by a total of 3.
  photos_->indexPhotos = ORVPlacePhotoList{photoBy("Ana"), photoBy("Rui"), photoBy("Eva")};
  open(cathedral());
  swipeTo(*screen_->mapObjectPhotosContentScrollView(), 1);
  auto& centre = base::NotificationCenter::defaultCenter();
  const nlohmann::json other = {{"uniqueID", 9999}};
  centre.post("mapObjectImagesLoadingFinished", nullptr, other);
  centre.post("mapObjectNoImagesAvailable", nullptr, other);
  // Both foreign answers are delivered before the check. The first would reset the counter if
  // accepted, and the second would bring up the placeholder text.
  settle();
  EXPECT_EQ(screen_->mapObjectPhotoIndexLabel()->text(), "2 / 2");
  EXPECT_TRUE(screen_->placeholderImageLabel()->isHidden());
  // Without ids it concerns every place: the gallery is read again.
  centre.post("mapObjectImagesLoadingFinished");
  settle();
  // The total now comes from the index list, and the rebuilt gallery is back on its first page.
  EXPECT_EQ(screen_->mapObjectPhotoIndexLabel()->text(), "1 / 3");
}

TEST_F(PlacePhotosTest, DeletingTheLastPhotoBringsThePlaceholderBackWithItsText) {
  photos_->hubPhotos = ORVPlacePhotoList{photoBy("Me", true)};
  // Stands for the state after the deletion. The Hub's list still holds the photo, so the
  // placeholder can come back only if the refresh reads the index.
  photos_->indexPhotos = ORVPlacePhotoList{};
  open(cathedral());
  ASSERT_TRUE(screen_->mapObjectPhotosContentScrollView());
  screen_->refreshPhotoSlideShow();
  settle();
  ASSERT_TRUE(screen_->placeholderImageLabel());
  EXPECT_EQ(header(), screen_->placeholderImageLabel()->superview()->self<ui::View>());
  // Unlike a place opened offline with an empty list, a gallery that loses its last photo on
  // screen does show the text.
  EXPECT_FALSE(screen_->placeholderImageLabel()->isHidden());
}

TEST_F(PlacePhotosTest, WithoutPhotoServicesThereIsNoGalleryAndTheButtonOnlyLogs) {
  // Undoes the installation made in SetUp, and has to come before open(), which would otherwise
  // send its requests to the fake.
  ORVPlacePhotoServices::install(nullptr);
  open(hotel());
  EXPECT_TRUE(screen_->hotelUrls().empty());
  open(cathedral());
  screen_->imageUploadButtonPressed(nullptr);
  settle();
  // With no service to import albums, the button neither pushes a folder notice nor presents an
  // uploader.
  EXPECT_EQ(navigation_->topViewController(), screen_);
  EXPECT_FALSE(presented());
}

}  // namespace
