// The full-screen photo viewer over the Hub store: the bars of an own and of
// another user's photo, the zoom limits of place, hotel and missing photos,
// the bars sliding away while zoomed in (the tablet's top bar stays), one
// like with one event, and deleting after the question. Snapshots of each
// state on phone and tablet go to the test output folder "ratings".
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubSyncPolicyController.h"
#include "hub/ORVHubSyncThread.h"
#include "hub/ORVImageSingleton.h"
#include "menu/analytics/ORVAnalytics.h"
#include "placedetail/ORVPlacePhotoServices.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVUserPlaceCaches.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/screens/ORVPhotoScreenLayouts.h"
#include "ratings/screens/ORVPhotoScrollViewController.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUIViewController.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Counts the pushes the likes and deletions ask for.
class PushCountingThread : public ORVHubSyncThread {
 public:
  std::int32_t syncInterval() override { return 18000; }
  void manualAsyncWithHub() override {}
  void forcedAsyncPushToHub() override { ++asyncPushes; }
  // The blocking push reports success without being counted, so `asyncPushes` measures only what
  // arrives through forcedAsyncPushToHub().
  bool forcePushToHub() override { return true; }
  // Atomic so that a push asked for on another thread can be counted while the test's thread reads
  // it.
  std::atomic<int> asyncPushes = 0;
};

// The places the stored photos handed over, by local id, as the user's
// place caches keep them.
class KeptPlaceCache : public ORVUserPlaceCaches {
 public:
  // An id that was never handed over gives null, not an empty place.
  std::shared_ptr<ORVMapObject> getMapObject(std::int64_t id) override {
    const auto found = places.find(id);
    return found == places.end() ? nullptr : found->second;
  }
  ORVPlaceList allMapObjectForMap(const ORVMap&) override { return {}; }
  ORVPlaceList filterMapObjectsPredicateUsers(const ORVMap*, const Predicate&,
                                              ORVHubUserList&) override {
    return {};
  }
  std::optional<std::vector<std::int64_t>> getListMapObjectForListId(std::int64_t) override {
    return std::nullopt;
  }
  std::optional<std::vector<std::int64_t>> getAllListMapObjects() override { return std::nullopt; }
  // A place without a local id is dropped because the map has no key for it. A second place with
  // the same id replaces the first, so the latest one handed over is what getMapObject returns.
  void handleMapObject(const std::shared_ptr<ORVMapObject>& place) override {
    if (place->localMapObjectId()) places[*place->localMapObjectId()] = place;
  }
  std::shared_ptr<ORVPlaceAttributesRecord> getMapAttributes(const ORVMapObject&) override {
    return nullptr;
  }
  std::map<std::int64_t, std::shared_ptr<ORVMapObject>> places;
};

// Counts the viewer's two callbacks. The fixture owns one delegate and googletest builds a new
// fixture for each test, so both counts start at zero in a test but add up over all viewers within
// it.
class RecordingPhotoDelegate : public ORVPhotoScrollViewControllerDelegate {
 public:
  void updatePhotoLikeStatus() override { ++likes; }
  void refreshPhotoSlideShow() override { ++refreshes; }
  int likes = 0;
  int refreshes = 0;
};

// A street front as a traveller photographs it: sky, a yellow house with
// windows and a red door, the pavement. `width` x `height` pixels.
gfx::Image streetPhoto(int width, int height) {
  // Four bytes a pixel. The cast comes first so that the whole product is computed in size_t and
  // not in int.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      // Positions are fractions of the size, so the same scene comes out in any format. At 1200 x
      // 900 the house begins below row 270 (0.3 of the height) and the pavement below row 810
      // (0.9).
      const double fx = double(x) / width;
      const double fy = double(y) / height;
      int r = 110 + int(60 * fy), g = 165 + int(40 * fy), b = 235;  // sky
      if (fy > 0.3) {
        r = 232, g = 190, b = 80;  // house front
        // The fractional parts repeat a window cell five times across and six times down. At 1200
        // pixels a cell is 240 wide and its window lies between pixels 72 and 168 of the cell. In
        // the middle, fx = 0.5 gives 2.5 - 2 = 0.5, which is inside a window column.
        const double wx = fx * 5 - int(fx * 5);
        const double wy = fy * 6 - int(fy * 6);
        if (fy < 0.75 && wx > 0.3 && wx < 0.7 && wy > 0.25 && wy < 0.75) {
          r = 50, g = 70, b = 100;  // windows
        }
        // Painted after the windows, so the door covers the part of the middle window column that
        // it overlaps. The pavement comes later still and covers the foot of the door.
        if (fx > 0.44 && fx < 0.56 && fy > 0.68) r = 170, g = 40, b = 35;  // door
      }
      if (fy > 0.9) r = g = b = 120;  // pavement
      p[0] = static_cast<std::uint8_t>(r);
      p[1] = static_cast<std::uint8_t>(g);
      p[2] = static_cast<std::uint8_t>(b);
      p[3] = 255;
    }
  }
  return gfx::Image::fromPixels(width, height, width * 4, gfx::PixelLayout::RGBA, pixels.data());
}

// Holds what a viewer needs around it: the stored photos, the recording analytics, the delegate,
// and the window it is shown in. A test first makes a photo with ownPhoto or othersPhoto, builds
// the viewer, and then calls present, which fills `root_` and `window_`. Tests that loop over
// cases let go of both at the end of a round, so that the next viewer starts in a window of its
// own.
class PhotoViewerTest : public hubtest::FacadeTest {
 protected:
  void SetUp() override {
    FacadeTest::SetUp();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
    // The UI state and the layout registry are emptied before the two registerLayouts calls. In
    // the other order the fresh layouts would be thrown away again.
    ui::testing::resetForTesting();
    ui::Nib::unregisterAllForTesting();
    ORVShellLayouts::registerLayouts();
    ORVPhotoScreenLayouts::registerLayouts();
    // The fixture keeps its own reference to the thread it installs, so a test can read the push
    // count that the code under test raises through the policy controller.
    thread_ = std::make_shared<PushCountingThread>();
    ORVHubSyncPolicyController::setSyncThread(thread_);
    ORVPlaceServices::setUserPlaceCaches(std::make_shared<KeptPlaceCache>());
    // Shared with `analytics_`: the viewer writes events through the latter and eventsNamed reads
    // them back here.
    events_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
    analytics_ = std::make_shared<ORVAnalytics>(
        ORVAnalytics::Clients{events_, std::make_shared<analytics::RecordingWebAnalyticsClient>()});
  }
  // The window and root go first, so no screen is alive while the state beneath it is taken down.
  // The queues are drained between two pumps because background work may hand more work back to
  // the UI loop. The sync thread is removed before the base class takes down its own part.
  void TearDown() override {
    window_.reset();
    root_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    base::drainGlobalQueues();
    ui::testing::pump();
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    analytics_.reset();
    ORVHubSyncPolicyController::setSyncThread(nullptr);
    FacadeTest::TearDown();
  }

  // Call this after resetForTesting, which brings back the phone, and before the viewer is built,
  // since the layout is picked from the idiom at that moment.
  static void useTablet() {
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  }

  // The Palácio da Bolsa of the Porto map.
  static std::shared_ptr<ORVPublicMapObject> bolsa() {
    auto place = std::make_shared<ORVPublicMapObject>();
    place->setOrvaneId(900100360);
    // othersPhoto writes this same id into its photos, and the tests expect it again as the
    // "Orvane uniqueID" of the recorded events.
    place->setUniqueId(9001000000900100360);
    place->setName(std::string("Palácio da Bolsa"));
    place->setLatLon(ORVCLLatLon{41.1413, -8.6155});
    return place;
  }

  // An own photo of the Bolsa, stored as the camera's photos are.
  std::shared_ptr<ORVHubPOIImage> ownPhoto() {
    // Part of the storing runs on the global queues, so they are drained before the new row is
    // looked up.
    EXPECT_TRUE(ORVHubObjectController::storePOIImage(bolsa(), streetPhoto(1200, 900), {}));
    base::drainGlobalQueues();
    // The file name is chosen while storing, so it is read back from the row with the highest id,
    // which is the photo just stored.
    const std::string name =
        text("select poifilename from poi_image order by poiimageid desc limit 1");
    // Remembered for othersPhoto, whose photos are hung on the same stored place.
    placeId_ = count("select poilocalmapobjid from poi_image where poifilename='" + name + "'");
    return ORVImageSingleton::sharedInstance()->imageWithFilename(name);
  }

  // Another user's photo of the Bolsa from the Hub, its large copy on the
  // device (unless `withFile` is false and it has no address either).
  std::shared_ptr<ORVHubPOIImage> othersPhoto(const std::optional<std::string>& author,
                                              bool withFile = true,
                                              const std::optional<std::string>& largeURL = {}) {
    // A negative id means that no place is stored yet. Storing an own photo creates one, so the
    // first call also leaves an own photo in the database. Later calls reuse the place.
    if (placeId_ < 0) ownPhoto();
    // User 77 is replaced on each call, so the author can change from one case to the next.
    // Without a name the column is NULL, which the viewer shows as "Anonymous user".
    EXPECT_TRUE(
        run("insert or replace into User (user_id, user_hub_id, u_name, self, temporary, "
            "lastUpdated) values (77, 501, " +
            (author ? "'" + *author + "'" : std::string("NULL")) + ", 0, 0, 1)"));
    // The counter keeps file names and Hub image ids apart: the first photo is hub-1.jpg with id
    // 4001, the second hub-2.jpg with 4002. A later case therefore never finds the file of an
    // earlier one.
    const std::string name = "hub-" + std::to_string(++photos_) + ".jpg";
    if (withFile) {
      base::files::createDirectories(ORVHubPOIImage::getLargeImagePath());
      // Upright, while the own photo is 1200 x 900, so the two kinds give different fitted scales
      // on the phone.
      const auto jpeg = gfx::encodeJpeg(streetPhoto(900, 1200), 0.8);
      EXPECT_TRUE(jpeg);
      EXPECT_TRUE(base::files::writeFileAtomically(
          base::files::join(ORVHubPOIImage::getLargeImagePath(), name), *jpeg));
    }
    auto photo = std::make_shared<ORVHubPOIImage>();
    photo->change([&](ORVHubPOIImageValues& v) {
      v.fileName = name;
      v.uniqueID = 9001000000900100360;
      v.localMapObjectID = placeId_;
      v.hubImageID = 4000 + photos_;
      // The id of the User row written above; this is how the photo gets its author.
      v.poiUserId = 77;
      // The starting point for the like test, which expects 5 after one like.
      v.numberOfLikes = 4;
      v.likedByMyself = false;
      v.createdOn = 1718000000;  // 10 June 2024
      v.largeURL = largeURL;
    });
    // The row has to exist before the viewer works on the photo, as the like test reads its result
    // from the database and the screen tool looks the photo up by file name.
    hub_->persist(*photo);
    return photo;
  }

  // Presents the viewer modally over a plain root and waits for its photo.
  void present(const std::shared_ptr<ORVPhotoScrollViewController>& viewer) {
    viewer->setAnalytics(analytics_);
    root_ = std::make_shared<ORVUIViewController>();
    window_ = ui::testing::showInWindow(root_);
    root_->presentViewControllerAnimatedCompletion(viewer, false);
    ui::testing::pump();
    // The placeholder counts as loaded too, so this wait also ends for missing photos and failed
    // downloads. The assertion needs a function returning void, and when it fails it leaves only
    // this helper, not the calling test.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return viewer->photoLoaded(); }, 20));
    // The bars settle 0.1 s after the zoom.
    settle();
  }
  static void settle() {
    // Waits out a fixed time instead of a condition, while the UI loop keeps running so that
    // timers and animations advance. The 0.3 s leave room beyond the 0.1 s delay of the bars; the
    // 2 is just the upper limit of the wait.
    const double end = base::clock().now() + 0.3;
    ui::testing::pumpUntil([&] { return base::clock().now() > end; }, 2);
    ui::testing::pump();
  }
  // Needs the window that present creates. The pump first lets pending changes reach the screen.
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("ratings") + "/" + name;
    ASSERT_TRUE(window_->writeSnapshot(path)) << path;
  }
  // The layout is chosen from the idiom at the time of this call, so useTablet has to come before
  // it.
  std::shared_ptr<ORVPhotoScrollViewController> userScreen(
      const std::shared_ptr<ORVHubPOIImage>& photo) {
    return ORVPhotoScrollViewController::userPhotoScreen(
        ORVPhotoScrollViewController::layoutForCurrentIdiom(), photo, delegate_);
  }
  std::vector<analytics::RecordingEventAnalyticsClient::Event> eventsNamed(
      const std::string& name) {
    // Events pass through the tracker's queue. Without this wait an event just sent could be
    // missed, and a check that none was sent could pass too early.
    analytics_->waitForTrackerQueue();
    std::vector<analytics::RecordingEventAnalyticsClient::Event> out;
    for (const auto& e : events_->queue()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }

  std::shared_ptr<PushCountingThread> thread_;
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> events_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::shared_ptr<RecordingPhotoDelegate> delegate_ = std::make_shared<RecordingPhotoDelegate>();
  std::shared_ptr<ORVUIViewController> root_;
  std::shared_ptr<ui::Window> window_;
  // Local id of the stored place, or -1 until ownPhoto has run.
  std::int64_t placeId_ = -1;
  // How many photos othersPhoto has made so far.
  int photos_ = 0;
};

// Which bar elements show, and the author's name, for own and others' photos.
TEST_F(PhotoViewerTest, TheBarsNameTheAuthorAndOfferDeleteOrLike) {
  struct Case {
    const char* name;
    bool tablet;
    int author;  // 0 own, 1 named, 2 nameless
    const char* shownName;
    bool like;
    bool date;
  };
  const Case cases[] = {
      {"own_phone", false, 0, "Me", false, false},
      {"other_phone", false, 2, "Anonymous user", true, true},
      {"own_tablet", true, 0, "Me", false, false},
      {"other_tablet", true, 2, "Anonymous user", true, true},
      {"named_phone", false, 1, "Rui", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Also undoes the tablet of the round before: "named_phone" follows a tablet case and must get
    // the phone layout again.
    ui::testing::resetForTesting();
    if (c.tablet) useTablet();
    auto photo = c.author == 0 ? ownPhoto()
                               : othersPhoto(c.author == 1 ? std::optional<std::string>("Rui")
                                                           : std::nullopt);
    ASSERT_TRUE(photo);
    auto viewer = userScreen(photo);
    present(viewer);
    EXPECT_EQ(viewer->orv_nameForScreenTracking(), "Photo fullscreen");
    EXPECT_FALSE(viewer->showsPlaceholder());
    EXPECT_EQ(viewer->userNameLabel()->text(), c.shownName);
    EXPECT_EQ(viewer->poiNameLabel()->text(), "Palácio da Bolsa");
    // Like and delete exclude each other: another user's photo can be liked, an own one deleted.
    // One flag of the case therefore decides both buttons.
    EXPECT_EQ(viewer->likePhotoButton()->isHidden(), !c.like);
    EXPECT_EQ(viewer->deletePhotoButton()->isHidden(), c.like);
    EXPECT_TRUE(viewer->reportPhotoButton()->isHidden());
    EXPECT_EQ(viewer->photoDateLabel()->isHidden(), !c.date);
    if (c.date) {
      // Only the year is compared, so the test does not depend on how the date is written. The
      // photo's date lies in June, so no time zone moves it into another year.
      EXPECT_NE(viewer->photoDateLabel()->text().find("2024"), std::string::npos);
    }
    if (c.like) {
      // othersPhoto stores the photo as not yet liked, hence the empty icon.
      EXPECT_TRUE(viewer->likePhotoButton()
                      ->imageForState(ui::kControlStateNormal)
                      .samePixels(ui::imageNamed("like_photo_icon_empty")));
    }
    EXPECT_FALSE(viewer->topContainerView()->isHidden());
    EXPECT_FALSE(viewer->bottomContainerView()->isHidden());
    EXPECT_TRUE(ui::Application::sharedApplication().isStatusBarHidden());
    EXPECT_FALSE(viewer->activityIndicator()) << "removed once the photo is there";
    snapshot(std::string("photo_") + c.name + ".png");
    window_.reset();
    root_.reset();
  }
}

// The fitted scale and the zoom range of each kind of photo.
TEST_F(PhotoViewerTest, ZoomLimitsFollowThePhotoAndItsKind) {
  struct Case {
    const char* name;
    bool tablet;
    int kind;  // 0 own 1200 x 900, 1 other's 900 x 1200, 2 hotel 640 x 480, 3 missing
    float fitted;
    // -1 stands for a maximum equal to the fitted scale, that is, a photo that cannot be enlarged.
    double maximum;
  };
  // The smaller ratio wins, so that the whole photo fits. On the 320 x 568 phone the own photo
  // gives 0.2667 by width and 0.6311 by height, so 0.2667 is expected. On the 768 x 1024 tablet
  // the other user's photo gives 0.8533 both ways. The hotel photo fits by width, 0.5 on the phone
  // and 1.2 on the tablet, where it is enlarged.
  const Case cases[] = {
      {"own phone", false, 0, std::min(320.0f / 1200.0f, 568.0f / 900.0f), 1.5},
      {"other's phone", false, 1, std::min(320.0f / 900.0f, 568.0f / 1200.0f), 1.5},
      {"other's tablet", true, 1, std::min(768.0f / 900.0f, 1024.0f / 1200.0f), 1.5},
      {"hotel phone", false, 2, 320.0f / 640.0f, -1},
      {"hotel tablet", true, 2, 768.0f / 640.0f, -1},
      {"missing phone", false, 3, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::testing::resetForTesting();
    if (c.tablet) useTablet();
    std::shared_ptr<ORVPhotoScrollViewController> viewer;
    if (c.kind == 2) {
      // Made straight from a picture in memory, with no stored photo and no delegate.
      viewer = ORVPhotoScrollViewController::hotelPhotoScreen(streetPhoto(640, 480));
    } else {
      // Kind 3 gets neither a file nor an address, so nothing can be loaded and the placeholder
      // appears.
      viewer = userScreen(c.kind == 0 ? ownPhoto() : othersPhoto("Rui", c.kind == 1));
    }
    present(viewer);
    const auto scroll = viewer->photoScrollView();
    // The expected value is computed in float and then widened, and the comparison is exact. The
    // viewer's scale must therefore be a float result as well; the same ratio computed in double
    // would differ in the last digits.
    EXPECT_EQ(viewer->minZoomScale(), static_cast<double>(c.fitted));
    EXPECT_EQ(scroll->minimumZoomScale(), static_cast<double>(c.fitted));
    // For the hotel photo both limits are equal, so the pinch further down cannot enlarge it.
    EXPECT_EQ(scroll->maximumZoomScale(), c.maximum < 0 ? double(c.fitted) : c.maximum);
    EXPECT_EQ(scroll->zoomScale(), static_cast<double>(c.fitted));
    EXPECT_EQ(viewer->showsPlaceholder(), c.kind == 3);
    // The fitted photo is centred.
    const auto frame = viewer->photoImageView()->frame();
    EXPECT_NEAR(frame.x + frame.width / 2, scroll->bounds().width / 2, 0.01);
    EXPECT_NEAR(frame.y + frame.height / 2, scroll->bounds().height / 2, 0.01);
    // Pinching far out stops at the maximum.
    ui::testing::pinch(*scroll, 4.0);
    // Lets the zoom come to rest before it is compared with the limit.
    settle();
    EXPECT_LE(scroll->zoomScale(), scroll->maximumZoomScale() + 1e-9);
    // The hotel viewer shows no bars at all, even at its fitted scale.
    if (c.kind == 2) {
      EXPECT_TRUE(viewer->topContainerView()->isHidden());
      EXPECT_TRUE(viewer->bottomContainerView()->isHidden());
      snapshot(std::string("photo_hotel_") + (c.tablet ? "tablet" : "phone") + ".png");
    }
    window_.reset();
    root_.reset();
  }
}

// A photo that can be neither read nor downloaded shows the placeholder,
// sets up no zoom and keeps its bars.
TEST_F(PhotoViewerTest, AMissingPhotoShowsThePlaceholderWithoutZoom) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    if (tablet) useTablet();
    auto viewer = userScreen(othersPhoto(std::nullopt, false));
    present(viewer);
    EXPECT_TRUE(viewer->showsPlaceholder());
    EXPECT_TRUE(viewer->photoImageView()->image().samePixels(ui::imageNamed("photo_placeholder")));
    // The scroll view was given no delegate, so it has nobody to ask for a view to zoom. The equal
    // limits and the null zooming view below tell the same from the other sides.
    EXPECT_TRUE(viewer->photoScrollView()->delegate().expired());
    EXPECT_EQ(viewer->photoScrollView()->minimumZoomScale(),
              viewer->photoScrollView()->maximumZoomScale());
    EXPECT_FALSE(viewer->viewForZoomingInScrollView(*viewer->photoScrollView()));
    EXPECT_FALSE(viewer->bottomContainerView()->isHidden());
    snapshot(std::string("photo_placeholder_") + (tablet ? "tablet" : "phone") + ".png");
    window_.reset();
    root_.reset();
  }
}

// A photo only on the Hub is downloaded and shown; a download that fails,
// or bytes that are no picture, show the placeholder and keep no file.
TEST_F(PhotoViewerTest, AHubPhotoIsDownloadedOrShownAsPlaceholder) {
  orvtest::TestHttpServer images;
  ASSERT_TRUE(images.isRunning());
  // Three answers: a real picture, a server error, and a file that arrives in full but cannot be
  // decoded.
  const std::string picture = *gfx::encodeJpeg(streetPhoto(600, 800), 0.8);
  images.serveFile("/l/good.jpg", orvtest::TestHttpServer::File(picture));
  images.serveStatus("/l/gone.jpg", 500, "server error");
  images.serveFile("/l/html.jpg", orvtest::TestHttpServer::File("<html>not found</html>"));
  struct Case {
    const char* path;
    bool shown;
  };
  for (const Case& c :
       {Case{"/l/good.jpg", true}, Case{"/l/gone.jpg", false}, Case{"/l/html.jpg", false}}) {
    SCOPED_TRACE(c.path);
    ui::testing::resetForTesting();
    // No file but an address, so the viewer has to download. Each round makes a new photo with a
    // new file name, so no earlier download can stand in for it.
    auto photo = othersPhoto("Rui", false, images.url(c.path));
    auto viewer = userScreen(photo);
    present(viewer);
    // Exactly one request, so a failed download is not tried again.
    EXPECT_EQ(images.requestsFor(c.path).size(), 1u);
    EXPECT_EQ(viewer->showsPlaceholder(), !c.shown);
    // The file stays only when a picture was shown. The HTML answer is the telling case: its
    // transfer succeeds, yet nothing may be left under the photo's name.
    EXPECT_EQ(base::files::exists(*photo->getImageFileName(ORVHubPOIImage::kLarge)), c.shown);
    if (c.shown) {
      // 320 / 600 = 0.5333 is smaller than 568 / 800 = 0.71, so the width decides.
      EXPECT_EQ(viewer->photoScrollView()->minimumZoomScale(),
                static_cast<double>(std::min(320.0f / 600.0f, 568.0f / 800.0f)));
    }
    window_.reset();
    root_.reset();
  }
}

// Zooming in slides the bars away and hides them; back at the fitted scale
// they return. The tablet's top bar stays in place throughout.
TEST_F(PhotoViewerTest, ZoomingInHidesTheBarsAndFittingShowsThemAgain) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    if (tablet) useTablet();
    auto viewer = userScreen(othersPhoto(std::nullopt));
    present(viewer);
    const auto scroll = viewer->photoScrollView();
    const auto top = viewer->topContainerView();
    const auto bottom = viewer->bottomContainerView();
    const double height = viewer->view()->bounds().height;
    EXPECT_EQ(top->frame().y, 0);
    EXPECT_EQ(bottom->frame().y, height - bottom->frame().height);

    // 1.2 lies above the fitted scale of both devices (0.3556 on the phone, 0.8533 on the tablet)
    // and below the maximum of 1.5, so it counts as zoomed in on either.
    scroll->setZoomScale(1.2);
    settle();
    EXPECT_TRUE(bottom->isHidden());
    // Slid down by its own height, the bottom bar now begins exactly at the lower edge of the
    // view. The phone's top bar ends just above the upper edge in the same way.
    EXPECT_EQ(bottom->frame().y, height);
    EXPECT_EQ(top->isHidden(), !tablet);
    EXPECT_EQ(top->frame().y, tablet ? 0 : -top->frame().height);
    snapshot(std::string("photo_zoomed_") + (tablet ? "tablet" : "phone") + ".png");

    // Set to the viewer's own fitted value, not a rounded one, so that the scroll view is back
    // exactly at its minimum.
    scroll->setZoomScale(viewer->minZoomScale());
    settle();
    EXPECT_FALSE(bottom->isHidden());
    EXPECT_FALSE(top->isHidden());
    EXPECT_EQ(bottom->frame().y, height - bottom->frame().height);
    EXPECT_EQ(top->frame().y, 0);
    window_.reset();
    root_.reset();
  }
}

// A like records one event and one like, however often it is tapped; the
// delegate hears of every tap.
TEST_F(PhotoViewerTest, OneLikeSendsOneEventAndOneLike) {
  auto photo = othersPhoto("Rui");
  auto viewer = userScreen(photo);
  present(viewer);
  // Making the photo may already have asked for pushes, so the test counts from here and expects
  // one more after both taps.
  const int pushes = thread_->asyncPushes.load();
  ASSERT_TRUE(ui::testing::tap(*viewer->likePhotoButton()));
  ASSERT_TRUE(ui::testing::tap(*viewer->likePhotoButton()));
  ui::testing::pump();
  const auto likes = eventsNamed("tap: like photo button");
  ASSERT_EQ(likes.size(), 1u);
  // The default of 0 makes a missing property fail the comparison instead of throwing.
  EXPECT_EQ(likes[0].properties.value("Orvane uniqueID", std::int64_t{0}), 9001000000900100360);
  EXPECT_EQ(likes[0].properties.value("Like user photo screen", ""), "Photo fullscreen");
  // Four likes plus one, liked by the user, and the row's persist state 3. Had the second tap
  // counted as well, the first number would be 6.
  EXPECT_EQ(text("select poinumberofLikes || '/' || poilikedbymyself || '/' || "
                 "poi_image_persistState from poi_image where poifilename='" +
                 *photo->fileName() + "'"),
            "5/1/3");
  EXPECT_EQ(thread_->asyncPushes.load(), pushes + 1);
  EXPECT_EQ(delegate_->likes, 2);
  EXPECT_TRUE(viewer->likePhotoButton()
                  ->imageForState(ui::kControlStateNormal)
                  .samePixels(ui::imageNamed("like_photo_icon_filled")));
}

// Delete asks first: Cancel leaves photo and viewer; Delete marks the photo
// deleted, tells the delegate and closes the viewer.
TEST_F(PhotoViewerTest, DeletingAsksThenMarksThePhotoAndCloses) {
  auto photo = ownPhoto();
  const std::string file = *photo->fileName();
  auto viewer = userScreen(photo);
  present(viewer);
  // Asks the database anew on each call, so the same check serves before and after the deletion: 1
  // while the photo stays, 2 once it is marked deleted. The row itself remains.
  const auto state = [&] {
    return count("select poi_image_persistState from poi_image where poifilename='" + file + "'");
  };

  ASSERT_TRUE(ui::testing::tap(*viewer->deletePhotoButton()));
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->tag(), ORVPhotoScrollViewController::kDeleteAlertTag);
  EXPECT_EQ(alert->title(), "Delete this photo?");
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Cancel"));
  ui::testing::pump();
  EXPECT_EQ(state(), 1);
  EXPECT_EQ(root_->presentedViewController(), viewer);
  EXPECT_EQ(delegate_->refreshes, 0);
  EXPECT_TRUE(eventsNamed("tap: delete photo").empty());

  // The first question is gone after Cancel, so the button is tapped again and the new alert is
  // fetched.
  ASSERT_TRUE(ui::testing::tap(*viewer->deletePhotoButton()));
  alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Delete"));
  ui::testing::pump();
  EXPECT_EQ(state(), 2);
  EXPECT_FALSE(ORVImageSingleton::sharedInstance()->existImage(file));
  EXPECT_EQ(delegate_->refreshes, 1);
  const auto deletions = eventsNamed("tap: delete photo");
  ASSERT_EQ(deletions.size(), 1u);
  EXPECT_EQ(deletions[0].properties.value("Orvane uniqueID", std::int64_t{0}), 9001000000900100360);
  // The viewer may still be on its way out after the button press, so the test waits up to 5 s for
  // the root to have nothing presented. The status bar is checked only after that.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !root_->presentedViewController(); }, 5));
  EXPECT_FALSE(ui::Application::sharedApplication().isStatusBarHidden());
}

// Quitting while the delete question is open: once the viewer, its root and
// the window are let go, nothing of the question stays alive (no cycle
// between the alert, the layer that holds it and its buttons).
TEST_F(PhotoViewerTest, TheQuestionGoesWithTheWindowItIsOpenIn) {
  auto viewer = userScreen(ownPhoto());
  present(viewer);
  ASSERT_TRUE(ui::testing::tap(*viewer->deletePhotoButton()));
  auto alert = ui::testing::topAlert();
  ASSERT_TRUE(alert);
  // Checked with an assertion because buttons 0 and 1 are fetched by index below.
  ASSERT_EQ(alert->numberOfButtons(), 2);
  // Weak handles are taken while everything is still alive. They keep nothing alive themselves and
  // only report whether the objects have gone.
  const std::weak_ptr<ui::AlertView> weakAlert = alert;
  const std::weak_ptr<ui::View> host = alert->superview()->self<ui::View>();
  const std::vector<std::weak_ptr<ui::Button>> buttons = {alert->buttonAtIndex(0),
                                                          alert->buttonAtIndex(1)};
  const std::weak_ptr<ORVPhotoScrollViewController> weakViewer = viewer;
  const std::weak_ptr<ui::Window> weakWindow = window_;
  // The test's own strong references to the alert and the viewer must go as well, or they alone
  // would keep both alive. After these four resets, only references among the objects themselves
  // or in pending work could still hold them.
  alert.reset();
  viewer.reset();
  root_.reset();
  window_.reset();
  // Runs work that is still queued, so that references held by it are released before the check.
  ui::testing::pump();
  EXPECT_TRUE(weakWindow.expired());
  EXPECT_TRUE(weakViewer.expired());
  EXPECT_TRUE(weakAlert.expired());
  EXPECT_TRUE(host.expired());
  for (const auto& button : buttons) EXPECT_TRUE(button.expired());
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// A tap on the photo closes the viewer.
TEST_F(PhotoViewerTest, ATapOnThePhotoOrEscapeCloses) {
  auto viewer = ORVPhotoScrollViewController::hotelPhotoScreen(streetPhoto(640, 480));
  present(viewer);
  ASSERT_TRUE(ui::testing::tap(*viewer->photoScrollView()));
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !root_->presentedViewController(); }, 5));

  // The desktop's Escape asks the frontmost screen, the viewer itself.
  auto again = ORVPhotoScrollViewController::hotelPhotoScreen(streetPhoto(640, 480));
  present(again);
  ASSERT_EQ(root_->presentedViewController(), again);
  EXPECT_TRUE(again->accessibilityPerformEscape());
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return !root_->presentedViewController(); }, 5));
  // Once dismissed, the same viewer reports that it had nothing to close.
  EXPECT_FALSE(again->accessibilityPerformEscape()) << "no longer shown";
}

// orvane-screen photo over this store: the viewer of a stored photo, on a
// phone and zoomed in on a tablet; an unknown name or a bad scale fails.
TEST_F(PhotoViewerTest, TheScreenToolShowsAStoredPhoto) {
  // The tool is a program of its own and sees only what is on disk. othersPhoto has written both
  // the row and the JPEG, so the tool can find them under the storage directory.
  const std::string file = *othersPhoto("Rui")->fileName();
  // Puts the fixed arguments before those of the case. Output and errors are captured together, so
  // the message of a failing run can be searched in the same text.
  const auto screen = [&](std::vector<std::string> extra) {
    std::vector<std::string> arguments = {"photo", "--resources", resourcesDirectory(), "--storage",
                                          storageDirectory()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return orvtest::runProgram("orvane-screen", arguments, temp_.file("out.txt"),
                               orvtest::Captured::OutputAndErrors);
  };
  const std::string phone = orvtest::outputDirectory("ratings") + "/tool_photo_phone.png";
  const auto shown = screen({"--file", file, "-o", phone});
  ASSERT_EQ(shown.exitStatus, 0) << shown.output;
  for (const char* line : {"author: Rui\n", "place: Palácio da Bolsa\n", "button: like\n",
                           "bars: top shown, bottom shown\n"}) {
    EXPECT_NE(shown.output.find(line), std::string::npos) << line << shown.output;
  }
  EXPECT_TRUE(base::files::exists(phone));

  const std::string tablet = orvtest::outputDirectory("ratings") + "/tool_photo_zoomed_tablet.png";
  const auto zoomed = screen({"--file", file, "--idiom", "tablet", "--zoom", "1.2", "-o", tablet});
  ASSERT_EQ(zoomed.exitStatus, 0) << zoomed.output;
  // 768 / 900 = 0.8533 is the tablet's fitted scale. The asked-for 1.2 lies above it, so the
  // bottom bar is hidden while the tablet's top bar stays.
  EXPECT_NE(zoomed.output.find("zoom: 1.2000 (fitted 0.8533, at most 1.5000)"), std::string::npos)
      << zoomed.output;
  EXPECT_NE(zoomed.output.find("bars: top shown, bottom hidden"), std::string::npos)
      << zoomed.output;

  const auto unknown = screen({"--file", "nothing.jpg", "-o", phone});
  // The exit status tells the failures apart: 1 for a photo that is not in the store, 2 for an
  // argument that cannot be read as a scale.
  EXPECT_EQ(unknown.exitStatus, 1);
  EXPECT_NE(unknown.output.find("no photo named nothing.jpg"), std::string::npos) << unknown.output;
  EXPECT_EQ(screen({"--file", file, "--zoom", "big", "-o", phone}).exitStatus, 2);
}

}  // namespace
