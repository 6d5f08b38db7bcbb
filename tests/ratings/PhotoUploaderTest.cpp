// The photo uploader over a written photo library, on phone and tablet: the
// preview's zoom and insets for portrait and landscape photos, the album it
// opens on (the last one, else the first, none without albums), Use handing
// on the last photo chosen, Cancel handing on nothing, and the camera road
// with a recording camera. Snapshots of the preview go to the test output
// folder "ratings".
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/HubFacadeFakes.h"
#include "menu/analytics/ORVAnalytics.h"
#include "placedetail/ORVPlacePhotoServices.h"
#include "places/ORVPublicMapObject.h"
#include "platform/analytics/RecordingEventAnalyticsClient.h"
#include "platform/analytics/RecordingWebAnalyticsClient.h"
#include "platform/base/Clock.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/UserDefaults.h"
#include "platform/device/Camera.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/RecordingCamera.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVALAssetsController.h"
#include "ratings/ORVPhotoAlbum.h"
#include "ratings/screens/ORVPhotoAlbumCollectionViewController.h"
#include "ratings/screens/ORVPhotoAlbumScreenLayouts.h"
#include "ratings/screens/ORVPhotoAlbumTableViewController.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"
#include "ratings/screens/ORVPhotoUploadViewController.h"
#include "shell/ui/ORVShellLayouts.h"
#include "shell/ui/ORVUINavigationController.h"
#include "shell/ui/ORVUIViewController.h"
#include "support/BuildPaths.h"
#include "support/PackageResources.h"
#include "support/PhotoLibraryFixture.h"
#include "support/TempDir.h"

namespace {

// What the uploader handed on.
class RecordingUploadDelegate : public ORVPhotoUploadViewControllerDelegate {
 public:
  // Appends instead of overwriting, so the length of received shows how often a photo was handed
  // on; a second delivery of the same photo would be seen.
  void photoForUploadSelectedWithExifDictionary(const ui::Image& image,
                                                const nlohmann::json& metadata) override {
    received.push_back({image, metadata});
  }
  struct Photo {
    ui::Image image;
    nlohmann::json metadata;
  };
  // In order of arrival. The fixture keeps one delegate for a whole test, so a test that presents
  // the uploader several times clears this before a round in which it expects exactly one photo.
  std::vector<Photo> received;
};

// Puts a real uploader over a photo library written to a scratch folder. A test calls present,
// then choose or tap, then reads the uploader, the delegate or the recorded events. present fills
// uploader_, root_ and window_ anew, so a test with several rounds drops the window and root at
// the end of one round before it presents again.
class PhotoUploaderTest : public hubtest::FacadeTest {
 protected:
  // The base class goes first because resourcesDirectory, used below to link images and texts,
  // comes from it.
  void SetUp() override {
    FacadeTest::SetUp();
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    orvtest::linkPackageImages(resourcesDirectory());
    orvtest::linkPackageStrings(resourcesDirectory());
    ui::testing::resetForTesting();
    // Clearing the layouts has to come before the two registerLayouts calls, or it would take away
    // what they had just registered.
    ui::Nib::unregisterAllForTesting();
    ORVShellLayouts::registerLayouts();
    ORVPhotoAlbumScreenLayouts::registerLayouts();
    events_ = std::make_shared<analytics::RecordingEventAnalyticsClient>();
    analytics_ = std::make_shared<ORVAnalytics>(
        ORVAnalytics::Clients{events_, std::make_shared<analytics::RecordingWebAnalyticsClient>()});
    library_ = scratch_.file("Pictures");
    // Both sides of these photos pass the 640 by 480 limit of the album reader, so a grid offers
    // both photos of its album. Their shapes differ on purpose of the preview test: 900 x 1200 is
    // bound by the preview's height, 1600 x 900 by its width.
    phototest::writePhotoLibrary(library_, {
                                               {"Camera Roll", "tower.jpg", 900, 1200},
                                               {"Camera Roll", "quay.jpg", 1600, 900},
                                               {"Porto", "bridge.jpg", 1200, 900},
                                               {"Porto", "tiles.png", 800, 800},
                                           });
    device::PhotoLibrary::install(std::make_shared<device::PhotoLibrary>(library_));
    // Opening an album's grid stores the album's name under this key. A name left behind by
    // another test would decide which album the uploader opens on; without it the camera roll
    // opens, where tap looks for its files.
    base::UserDefaults::standard().removeObjectForKey(
        ORVPhotoCollectionViewController::kLastPhotoAlbumOpenedKey);
  }
  // Takes things down in the order they depend on each other: first the screens, then the work
  // they started, and last the camera, library, layouts and images that this work may still use.
  void TearDown() override {
    window_.reset();
    root_.reset();
    uploader_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    // The pump before this lets the main loop hand out its pending work, the drain finishes what
    // runs in the background, and the pump after it delivers the answers that the background work
    // posted back.
    base::drainGlobalQueues();
    ui::testing::pump();
    device::Camera::install(nullptr);
    device::PhotoLibrary::install(nullptr);
    ui::Nib::unregisterAllForTesting();
    ui::clearImageCache();
    analytics_.reset();
    FacadeTest::TearDown();
  }

  // Call it after resetForTesting and before present. Phone rounds set no idiom at all; where they
  // follow a tablet round they rely on the reset to bring the phone back.
  static void useTablet() {
    ui::Application::sharedApplication().setUserInterfaceIdiom(ui::UserInterfaceIdiom::Pad);
  }
  static bool tablet() {
    return ui::Application::sharedApplication().userInterfaceIdiom() == ui::UserInterfaceIdiom::Pad;
  }

  // The uploader takes its title from this name. The accented letter also takes the title through
  // non-ASCII text.
  static std::shared_ptr<ORVPublicMapObject> bolsa() {
    auto place = std::make_shared<ORVPublicMapObject>();
    place->setOrvaneId(900100360);
    place->setUniqueId(9001000000900100360);
    place->setName(std::string("Palácio da Bolsa"));
    place->setLatLon(ORVCLLatLon{41.1413, -8.6155});
    return place;
  }

  // The library's albums as the album reader gives them: the camera roll
  // first, then the others by name.
  std::vector<std::shared_ptr<ORVPhotoAlbum>> albums() {
    std::vector<std::shared_ptr<ORVPhotoAlbum>> out;
    // A second library object over the same folder, apart from the installed one that the grids
    // read.
    device::PhotoLibrary library(library_);
    // Asking for the saved photos before the other albums is what puts the camera roll at index 0,
    // the album the uploader falls back to.
    for (const auto type : {device::PhotoAlbumType::SavedPhotos, device::PhotoAlbumType::Album}) {
      auto groups = library.groupsWithType(type);
      EXPECT_TRUE(groups) << groups.error();
      // The expectation above records the failure but does not leave the function; this keeps the
      // loop from reading groups that are not there.
      if (!groups) continue;
      for (const auto& group : *groups) {
        auto album = std::make_shared<ORVPhotoAlbum>(group);
        album->setName(group->name());
        album->setNumberOfPhotos(group->numberOfAssets());
        out.push_back(album);
      }
    }
    return out;
  }
  // The photo of the library in `album` named `file`.
  std::shared_ptr<device::PhotoAsset> asset(const std::string& album, const std::string& file) {
    // The photo comes from a library object of its own, so it is never the same object as the one
    // in the grid. Tests therefore compare pixels and metadata, not pointers.
    device::PhotoLibrary library(library_);
    for (const auto type : {device::PhotoAlbumType::SavedPhotos, device::PhotoAlbumType::Album}) {
      auto groups = library.groupsWithType(type);
      if (!groups) continue;
      for (const auto& group : *groups) {
        // The album is matched before the file, so a file of the same name in another album would
        // not be taken.
        if (group->name() != album) continue;
        for (const auto& photo : group->assets()) {
          if (std::filesystem::path(photo->path()).filename() == file) return photo;
        }
      }
    }
    ADD_FAILURE() << "no photo " << album << "/" << file;
    return nullptr;
  }

  // Presents the uploader as the place screen does: modally, as the root of
  // a navigation controller.
  void present(std::vector<std::shared_ptr<ORVPhotoAlbum>> albumList) {
    // Place, albums, delegate and analytics are all set before the uploader is presented, since
    // tests read the title and the opened album as soon as this returns.
    uploader_ = std::make_shared<ORVPhotoUploadViewController>();
    uploader_->setMapObject(bolsa());
    uploader_->setAlbumArray(std::move(albumList));
    uploader_->setPhotoUploadDelegate(delegate_);
    uploader_->setAnalytics(analytics_);
    // A plain controller that does the presenting. It stays in the window when the uploader is
    // dismissed, and uploaderShown asks it whether something is still presented.
    root_ = std::make_shared<ORVUIViewController>();
    window_ = ui::testing::showInWindow(root_);
    root_->presentViewControllerAnimatedCompletion(
        std::make_shared<ORVUINavigationController>(uploader_), false);
    ui::testing::pump();
    settle();
  }
  // The preview fades in over 0.5 s and out over 0.4 s.
  static void settle() {
    // 0.7 s outlasts the longer fade of 0.5 s by 0.2 s. The condition turns true by time alone,
    // and the main loop runs meanwhile so that the animations advance; 2 is the limit of the wait.
    const double end = base::clock().now() + 0.7;
    ui::testing::pumpUntil([&] { return base::clock().now() > end; }, 2);
    // Background work that the fade or its end has started is finished here, and the pump below
    // brings its answers to the main loop.
    base::drainGlobalQueues();
    ui::testing::pump();
  }
  // Chooses the photo as the grid does.
  void choose(const std::shared_ptr<device::PhotoAsset>& photo) {
    // A failed assertion in a helper leaves the helper, not the test that called it.
    ASSERT_TRUE(photo);
    // Calls the uploader's delegate method directly and passes the grid by. The grid marks nothing
    // as chosen, and the photo may come from an album that is not open, as bridge.jpg from Porto
    // does while the camera roll is shown.
    uploader_->collectionViewPhotoSelectedWithMetaData(photo->fullResolutionImage(),
                                                       photo->metadata());
    settle();
  }
  // Taps the photo in the open grid, as the user does.
  void tap(const std::string& file) {
    const auto grid = openGrid();
    ASSERT_TRUE(grid);
    // The grid reads its photos in the background. Draining inside the condition finishes that
    // reading, and the next turn of the main loop delivers the photos to the grid; tapping before
    // that would find an empty list.
    ASSERT_TRUE(ui::testing::pumpUntil(
        [&] {
          base::drainGlobalQueues();
          return !grid->photos().empty();
        },
        10));
    const auto& photos = grid->photos();
    for (std::size_t i = 0; i < photos.size(); ++i) {
      // The item is looked up by file name because the grid shows the newest first: tower.jpg is
      // written before quay.jpg, so quay.jpg is item 0 and tower.jpg item 1.
      if (std::filesystem::path(photos[i]->path()).filename() == file) {
        // Takes the user's way through the grid, so the grid's own toggling applies: a second tap
        // on the same file takes the choice back, which choose cannot do.
        grid->collectionView()->userSelectItemAtIndexPath({0, static_cast<int>(i)});
        settle();
        return;
      }
    }
    FAIL() << "the grid offers no " << file;
  }
  bool uploaderShown() const { return root_ && root_->presentedViewController() != nullptr; }
  // Null when the top of the embedded stack is not a photo grid, as when the uploader has no
  // albums and shows just the album list. It needs a presented uploader.
  std::shared_ptr<ORVPhotoCollectionViewController> openGrid() const {
    return std::dynamic_pointer_cast<ORVPhotoCollectionViewController>(
        uploader_->photoAlbumNavigationController()->topViewController());
  }
  std::vector<analytics::RecordingEventAnalyticsClient::Event> eventsNamed(
      const std::string& name) {
    // Events reach the recorder over the tracker's queue. Without this wait an event just sent
    // could be missing from the count.
    analytics_->waitForTrackerQueue();
    std::vector<analytics::RecordingEventAnalyticsClient::Event> out;
    // The recorder is made once a test and not cleared between rounds, so the counts cover all
    // rounds so far, in the order the events were sent.
    for (const auto& e : events_->queue()) {
      if (e.name == name) out.push_back(e);
    }
    return out;
  }
  void snapshot(const std::string& name) {
    ui::testing::pump();
    const std::string path = orvtest::outputDirectory("ratings") + "/" + name;
    ASSERT_TRUE(window_->writeSnapshot(path)) << path;
  }

  orvtest::TempDir scratch_;
  // The path of the library's folder, not a library object; albums and asset open their own
  // library from it.
  std::string library_;
  std::shared_ptr<analytics::RecordingEventAnalyticsClient> events_;
  std::shared_ptr<ORVAnalytics> analytics_;
  std::shared_ptr<RecordingUploadDelegate> delegate_ = std::make_shared<RecordingUploadDelegate>();
  // Held here as well as by the navigation controller, so it can still be examined after it has
  // been dismissed.
  std::shared_ptr<ORVPhotoUploadViewController> uploader_;
  std::shared_ptr<ORVUIViewController> root_;
  std::shared_ptr<ui::Window> window_;
};

// The preview is H high above the shrunken albums; the photo starts fitted
// and centred, zooming in stops at its own size.
TEST_F(PhotoUploaderTest, ThePreviewFitsAndCentresThePhoto) {
  struct Case {
    const char* name;
    bool tablet;
    bool landscapeBar;  // the tablet's status bar lying
    const char* file;   // in the camera roll
    double height;      // H
    // The smaller of width / photo width and H / photo height. tower.jpg on the phone: 320 / 900 =
    // 0.356 and 240 / 1200 = 0.2, so 0.2. quay.jpg on the tablet: 768 / 1600 = 0.48 and 576 / 900
    // = 0.64, so 0.48.
    double zoom;
    // Half of the room the fitted photo leaves, on both sides. tower.jpg at 0.2 is 180 wide, so
    // (320 - 180) / 2 = 70; quay.jpg at 0.2 is 180 high, so (240 - 180) / 2 = 30. Lying, tower.jpg
    // at 0.375 is 337.5 wide, which leaves (768 - 337.5) / 2 = 215.25.
    ui::EdgeInsets insets;  // top, left, bottom, right
  };
  // Phone 320 wide, H 240; tablet 768 wide, H 576 (450 lying).
  const Case cases[] = {
      {"portrait_phone", false, false, "tower.jpg", 240, 0.2, {0, 70, 0, 70}},
      {"landscape_phone", false, false, "quay.jpg", 240, 0.2, {30, 0, 30, 0}},
      {"portrait_tablet", true, false, "tower.jpg", 576, 0.48, {0, 168, 0, 168}},
      {"landscape_tablet", true, false, "quay.jpg", 576, 0.48, {72, 0, 72, 0}},
      {"portrait_tablet_lying", true, true, "tower.jpg", 450, 0.375, {0, 215.25, 0, 215.25}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Idiom and status bar orientation belong to the shared application and would otherwise carry
    // over from the case before.
    ui::testing::resetForTesting();
    if (c.tablet) useTablet();
    // Just the status bar is turned; the window keeps its width of 768, as checked below, while H
    // drops from 576 to 450.
    if (c.landscapeBar) {
      ui::Application::sharedApplication().setStatusBarOrientation(
          ui::InterfaceOrientation::LandscapeLeft);
    }
    present(albums());
    EXPECT_EQ(uploader_->orv_nameForScreenTracking(), "Photo uploader screen");
    EXPECT_EQ(uploader_->title(), "Palácio da Bolsa");
    EXPECT_FALSE(uploader_->photoScrollView()) << "made at the first choice";
    const double width = uploader_->view()->bounds().width;
    EXPECT_EQ(width, c.tablet ? 768 : 320);
    choose(asset("Camera Roll", c.file));

    const auto preview = uploader_->photoScrollView();
    ASSERT_TRUE(preview);
    EXPECT_DOUBLE_EQ(uploader_->previewHeight(), c.height);
    EXPECT_EQ(preview->frame(), ui::Rect(0, 0, width, c.height));
    EXPECT_FALSE(preview->isHidden());
    // Holds only once the fade-in is over, which is why choose ends with settle.
    EXPECT_EQ(preview->alpha(), 1);
    // The fitted scale is also the smallest, so the photo cannot be pinched smaller than the
    // preview.
    EXPECT_NEAR(preview->minimumZoomScale(), c.zoom, 1e-9);
    EXPECT_EQ(preview->maximumZoomScale(), 1);
    EXPECT_NEAR(preview->zoomScale(), c.zoom, 1e-9);
    const ui::EdgeInsets insets = preview->contentInset();
    EXPECT_NEAR(insets.top, c.insets.top, 1e-9);
    EXPECT_NEAR(insets.left, c.insets.left, 1e-9);
    EXPECT_NEAR(insets.bottom, c.insets.bottom, 1e-9);
    EXPECT_NEAR(insets.right, c.insets.right, 1e-9);
    EXPECT_EQ(uploader_->viewForZoomingInScrollView(*preview), uploader_->selectedPhotoImageView());
    const auto albumsView = uploader_->photoAlbumNavigationController()->view();
    // The albums start where the preview ends and take the remaining height, so the two neither
    // overlap nor leave a gap.
    EXPECT_EQ(albumsView->frame(),
              ui::Rect(0, c.height, width, uploader_->view()->bounds().height - c.height));
    // The grid must take taps while a photo is previewed, or the user could neither change the
    // choice nor take it back.
    EXPECT_TRUE(openGrid()->view()->isUserInteractionEnabled());
    const auto use = uploader_->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(use);
    EXPECT_EQ(use->title(), "Use");
    EXPECT_EQ(use->style(), ui::BarButtonItemStyle::Done);
    if (!c.landscapeBar) snapshot(std::string("uploader_") + c.name + ".png");

    // Zooming in stops at the photo's own size, and the image view keeps
    // the final scale.
    preview->setZoomScale(3);
    // 3 is above the maximum of 1, so the scroll view holds the scale at 1.
    EXPECT_EQ(preview->zoomScale(), 1);
    EXPECT_EQ(uploader_->selectedPhotoImageView()->transform(), ui::AffineTransform::scaling(1, 1));
    window_.reset();
    root_.reset();
  }
}

// Choosing another photo while one is shown starts it fitted again.
TEST_F(PhotoUploaderTest, AnotherPhotoReplacesThePreviewFitted) {
  present(albums());
  choose(asset("Camera Roll", "tower.jpg"));
  // 0.8 lies between the smallest scale of 0.2 and the largest of 1, so it is accepted, and it
  // fits neither photo. If it survived the next choice, bridge.jpg would measure 960 x 720 instead
  // of 320 x 240.
  uploader_->photoScrollView()->setZoomScale(0.8);
  const auto preview = uploader_->photoScrollView();
  choose(asset("Porto", "bridge.jpg"));
  EXPECT_EQ(uploader_->photoScrollView(), preview) << "the same preview";
  // 1200 x 900 in 320 x 240: 0.2667, filling the width.
  EXPECT_NEAR(preview->zoomScale(), 320.0 / 1200, 1e-9);
  // 900 x 320 / 1200 = 240 is exactly the preview's height, so no room is left on any side.
  EXPECT_NEAR(preview->contentInset().left, 0, 1e-9);
  EXPECT_NEAR(preview->contentInset().top, 0, 1e-9);
  EXPECT_NEAR(preview->contentSize().width, 320, 1e-9);
  EXPECT_NEAR(preview->contentSize().height, 240, 1e-9);
  // Zooming affects the preview alone; the photo kept for handing on stays at full size.
  EXPECT_EQ(uploader_->selectedPhoto().size(), ui::Size(1200, 900));
}

// The embedded navigation opens on the grid of the album used last, else of
// the first album, with the album list beneath; without albums only the list.
TEST_F(PhotoUploaderTest, ItOpensOnTheLastAlbumElseTheFirst) {
  struct Case {
    const char* name;
    bool tablet;
    // The name stored before the uploader opens; empty means that nothing is stored. Lisboa is no
    // album of the library, so that case falls back to the first one.
    std::optional<std::string> last;
    bool withAlbums;
    // Empty when no grid is expected, in which case the stack holds the album list alone.
    std::optional<std::string> opened;
  };
  const Case cases[] = {
      {"last_phone", false, "Porto", true, "Porto"},
      {"last_tablet", true, "Porto", true, "Porto"},
      {"gone_phone", false, "Lisboa", true, "Camera Roll"},
      {"unset_tablet", true, std::nullopt, true, "Camera Roll"},
      {"none_phone", false, "Porto", false, std::nullopt},
      {"none_tablet", true, std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui::testing::resetForTesting();
    if (c.tablet) useTablet();
    auto& defaults = base::UserDefaults::standard();
    if (c.last) {
      defaults.setString(ORVPhotoCollectionViewController::kLastPhotoAlbumOpenedKey, *c.last);
    } else {
      // Removed rather than left alone, because the case before has stored a name of its own.
      defaults.removeObjectForKey(ORVPhotoCollectionViewController::kLastPhotoAlbumOpenedKey);
    }
    present(c.withAlbums ? albums() : std::vector<std::shared_ptr<ORVPhotoAlbum>>{});
    const auto navigation = uploader_->photoAlbumNavigationController();
    ASSERT_TRUE(navigation);
    const auto stack = navigation->viewControllers();
    // The list is at 0 and the grid on top of it at 1, so that going back from the grid leads to
    // the albums.
    ASSERT_EQ(stack.size(), c.opened ? 2u : 1u);
    if (c.tablet) {
      const auto list = std::dynamic_pointer_cast<ORVPhotoAlbumCollectionViewController>(stack[0]);
      ASSERT_TRUE(list);
      EXPECT_EQ(list->albumArray().size(), c.withAlbums ? 2u : 0u);
    } else {
      const auto list = std::dynamic_pointer_cast<ORVPhotoAlbumTableViewController>(stack[0]);
      ASSERT_TRUE(list);
      EXPECT_EQ(list->albumArray().size(), c.withAlbums ? 2u : 0u);
    }
    if (c.opened) {
      const auto grid = std::dynamic_pointer_cast<ORVPhotoCollectionViewController>(stack[1]);
      ASSERT_TRUE(grid);
      ASSERT_TRUE(grid->selectedAlbum());
      EXPECT_EQ(grid->selectedAlbum()->name(), *c.opened);
      // The uploader is cast to the delegate interface first, so both sides are addresses of the
      // same base part of the object.
      EXPECT_EQ(grid->photoCollectionViewDelegate().lock().get(),
                static_cast<ORVPhotoCollectionViewControllerDelegate*>(uploader_.get()));
    }
    // The albums fill the screen; the bar is white with the red tint.
    EXPECT_EQ(navigation->view()->frame(), uploader_->view()->bounds());
    EXPECT_EQ(navigation->navigationBar()->barTintColor(), ui::Color::white(1));
    EXPECT_EQ(navigation->navigationBar()->tintColor(), ui::Color::rgb255(133, 12, 20));
    EXPECT_FALSE(uploader_->navigationItem()->rightBarButtonItem()) << "no camera here";
    window_.reset();
    root_.reset();
  }
}

// In the grid: choose, take the choice back, choose another; Use hands on
// the last photo with its metadata, once, and the uploader goes.
TEST_F(PhotoUploaderTest, UseHandsOnTheLastPhotoChosen) {
  for (const bool onTablet : {false, true}) {
    SCOPED_TRACE(onTablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    if (onTablet) useTablet();
    delegate_->received.clear();
    present(albums());
    // A failed assertion inside tap would return from tap alone; this wrapper ends the test as
    // well, before it looks at a choice that was never made.
    ASSERT_NO_FATAL_FAILURE(tap("tower.jpg"));
    EXPECT_FALSE(uploader_->photoScrollView()->isHidden());
    ASSERT_NO_FATAL_FAILURE(tap("tower.jpg"));
    // The preview is hidden, not discarded, and the next choice shows it again.
    EXPECT_TRUE(uploader_->photoScrollView()->isHidden());
    EXPECT_EQ(uploader_->photoAlbumNavigationController()->view()->frame(),
              uploader_->view()->bounds());
    EXPECT_FALSE(uploader_->navigationItem()->rightBarButtonItem()) << "back to no button";
    EXPECT_TRUE(openGrid()->view()->isUserInteractionEnabled());

    // A different photo from the one taken back, so a stale choice would show up as tower.jpg in
    // the delegate.
    ASSERT_NO_FATAL_FAILURE(tap("quay.jpg"));
    EXPECT_FALSE(uploader_->photoScrollView()->isHidden());
    snapshot(std::string("uploader_chosen_") + (onTablet ? "tablet" : "phone") + ".png");
    ASSERT_TRUE(uploader_->navigationItem()->rightBarButtonItem());
    // Sends the button's action directly, in place of a tap on the bar.
    uploader_->navigationItem()->rightBarButtonItem()->action().send(nullptr);
    settle();

    const auto quay = asset("Camera Roll", "quay.jpg");
    ASSERT_EQ(delegate_->received.size(), 1u);
    EXPECT_TRUE(delegate_->received[0].image.samePixels(quay->fullResolutionImage()));
    EXPECT_EQ(delegate_->received[0].metadata, quay->metadata());
    EXPECT_FALSE(uploaderShown());
    window_.reset();
    root_.reset();
  }
  // One event from the phone round and one from the tablet round.
  const auto used = eventsNamed("tap: use button in photo uploader");
  ASSERT_EQ(used.size(), 2u);
  // A missing property reads as the empty text and fails the comparison instead of throwing.
  EXPECT_EQ(used[0].properties.value("Use photo button screen", ""), "Photo uploader screen");
  EXPECT_FALSE(used[0].properties.contains("latitude"));
}

// Cancel, with or without a photo chosen, hands nothing on.
TEST_F(PhotoUploaderTest, CancelHandsNothingOn) {
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "chosen" : "nothing chosen");
    present(albums());
    if (chosen) choose(asset("Camera Roll", "quay.jpg"));
    const auto cancel = uploader_->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->systemItem(), ui::BarButtonSystemItem::Cancel);
    cancel->action().send(nullptr);
    settle();
    EXPECT_FALSE(uploaderShown());
    window_.reset();
    root_.reset();
  }
  // The delegate is not cleared between the rounds, so this covers both of them.
  EXPECT_TRUE(delegate_->received.empty());
  EXPECT_EQ(eventsNamed("tap: cancel button in photo uploader").size(), 2u);
  EXPECT_TRUE(eventsNamed("tap: use button in photo uploader").empty());
}

// The status bar's text reads on the uploader's bar: dark over the tablet's
// light bar while the uploader is shown, light again once it has gone; the
// phone's red bar keeps it light throughout.
TEST_F(PhotoUploaderTest, TheStatusBarReadsOverTheUploadersBar) {
  auto& app = ui::Application::sharedApplication();
  for (const bool onTablet : {false, true}) {
    SCOPED_TRACE(onTablet ? "tablet" : "phone");
    // No reset comes before this, so the phone round has to run first; after the tablet round the
    // idiom would still be the tablet's.
    if (onTablet) useTablet();
    // Set before presenting, as the style the uploader finds and has to bring back when it goes.
    app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
    present(albums());
    EXPECT_EQ(app.statusBarStyle(),
              onTablet ? ui::StatusBarStyle::Default : ui::StatusBarStyle::LightContent);
    uploader_->navigationItem()->leftBarButtonItem()->action().send(nullptr);
    settle();
    EXPECT_FALSE(uploaderShown());
    EXPECT_EQ(app.statusBarStyle(), ui::StatusBarStyle::LightContent);
    window_.reset();
    root_.reset();
  }
}

// With a camera the bar offers it; its photo, with the camera's metadata and
// the position, is handed on after the uploader has gone. A cancelled shot
// leaves the uploader as it was.
TEST_F(PhotoUploaderTest, TheCameraPhotoIsHandedOnAfterTheUploaderHasGone) {
  device::CapturedPhoto shot;
  shot.image = phototest::testPicture(1200, 1600, 0.3);
  shot.metadata = {{"Orientation", 1}};
  const auto camera = std::make_shared<device::RecordingCamera>(shot);
  // Installed before present, because the uploader offers the button just when there is a camera;
  // TearDown takes it away again.
  device::Camera::install(camera);
  for (const bool onTablet : {false, true}) {
    SCOPED_TRACE(onTablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    if (onTablet) useTablet();
    delegate_->received.clear();
    present(albums());
    const auto button = uploader_->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->systemItem(), ui::BarButtonSystemItem::Camera);

    // Cancelled: still open, nothing handed on.
    camera->setCancels(true);
    button->action().send(button.get());
    settle();
    EXPECT_TRUE(uploaderShown());
    EXPECT_TRUE(delegate_->received.empty());
    // The same button object, so the cancelled shot did not even rebuild the bar.
    EXPECT_EQ(uploader_->navigationItem()->rightBarButtonItem(), button);

    // A photo: the uploader goes, then the photo arrives.
    camera->setCancels(false);
    button->action().send(button.get());
    // The shot and the dismissal take several turns of the main loop, so this waits for the photo
    // itself. The settle after it gives a second delivery time to arrive, which the count of 1
    // below would catch.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return !delegate_->received.empty(); }, 10));
    settle();
    EXPECT_FALSE(uploaderShown());
    ASSERT_EQ(delegate_->received.size(), 1u);
    EXPECT_EQ(delegate_->received[0].image.size(), ui::Size(1200, 1600));
    EXPECT_TRUE(delegate_->received[0].metadata.is_object());
    window_.reset();
    root_.reset();
  }
  // Two idioms with one cancelled and one completed shot make four captures; the recording camera
  // notes cancelled ones too.
  EXPECT_EQ(camera->captures(), (std::vector<bool>{false, false, false, false})) << "rear camera";
  EXPECT_EQ(eventsNamed("tap: camera button in photo uploader").size(), 4u);
  const auto used = eventsNamed("tap: use button in photo uploader");
  // Two, not four: a cancelled shot sends the camera event but no use event.
  ASSERT_EQ(used.size(), 2u);
  EXPECT_EQ(used[0].properties.value("Use photo button screen", ""), "Camera screen");
}

}  // namespace
