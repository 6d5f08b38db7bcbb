// The place screen over the program's photo services and the Hub store: a
// photo stored for a place (as orvane-hub photo stores it) shows in the
// place's gallery with its author, offline from the photo index and online
// while the Hub's list is fetched; a like from the gallery is stored for the
// push; a missing or damaged preview leaves the placeholder; a missing preview
// is downloaded once; the adapters carry the record's author, and the
// full-screen viewer opens on the record behind a photo.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "app/ORVProgramPictureDownloads.h"
#include "app/ORVProgramPlacePhotos.h"
#include "app/ORVProgramServices.h"
#include "booking/ORVHotelBookingSearchManager.h"
#include "catalogue/model/ORVMap.h"
#include "hub/HubPeer.h"
#include "hub/HubTestSupport.h"
#include "hub/ORVHubIndexRecords.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPOIImage.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVImageSingleton.h"
#include "hub/OrvHubCommunicationModel.h"
#include "mapview/screen/ORVSavedPlacesPinCache.h"
#include "placedetail/ORVMapEntryServices.h"
#include "placedetail/ORVMapEntryViewController.h"
#include "placedetail/ORVPlacePhotoServices.h"
#include "placedetail/PlaceScreenTestSupport.h"
#include "places/ORVPlaceServices.h"
#include "places/ORVPublicMapObject.h"
#include "places/ORVQuarrixIndexFactory.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/ImageIO.h"
#include "platform/net/support/TestHttpServer.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Nib.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/ORVPhotoAlbum.h"
#include "ratings/screens/ORVPhotoCollectionViewController.h"
#include "ratings/screens/ORVPhotoScrollViewController.h"
#include "ratings/screens/ORVPhotoUploadViewController.h"
#include "shell/ui/ORVAsyncImageView.h"
#include "shell/ui/ORVTableLazyLoadService.h"
#include "shell/ui/ORVUIViewController.h"
#include "support/PhotoLibraryFixture.h"
#include "support/TempDir.h"
#include "userdata/ORVUserDataServices.h"

namespace {

using placedetailtest::setOnline;
using placedetailtest::settle;

// Ties the place to its photos: the cathedral gets this unique id, and the poi_image rows name it
// in poiimageuniqueid.
constexpr std::int64_t kUniqueId = 7001;

// A photo as a camera would take it: sky, a sandy bank, the river with a
// red boat below the middle.
ui::Image riverScene() {
  // The layers are painted from back to front on a 1600 x 1200 canvas, each fill covering what
  // lies beneath it. The layout matters to boatShown, which looks for the boat at a fixed share of
  // the height.
  auto context = gfx::BitmapContext::create(1600, 1200, gfx::BitmapFormat::RGBX);
  context->setFillColor(ui::Color::rgb255(40, 90, 130));
  // The river's colour fills the whole canvas first; after the sky and the bank are painted over
  // it, it remains visible from y = 760 down.
  context->fillRect({0, 0, 1600, 1200});
  context->setFillColor(ui::Color::rgb255(120, 170, 225));
  context->fillRect({0, 0, 1600, 600});
  context->setFillColor(ui::Color::rgb255(210, 190, 150));
  context->fillRect({0, 600, 1600, 160});
  context->setFillColor(ui::Color::rgb255(200, 40, 40));
  // The boat covers x 600 to 1020 and y 820 to 930. Its middle row, 875, lies at 73 percent of the
  // height, and the picture's middle column, 800, runs through it.
  context->fillRect({600, 820, 420, 110});
  return context->makeImage();
}

// Runs the real place screen in a window over the installed photo services. A test stores or seeds
// photos first and then calls open, since the gallery is checked on a screen built after the store
// was filled.
class ProgramPlacePhotosTest : public shelluitest::ShellUiTest {
 protected:
  void SetUp() override {
    ShellUiTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(linkPackageImages());
    ASSERT_NO_FATAL_FAILURE(linkEnglishStrings());
    // Drops named images an earlier test may have left in the cache, so they are looked up again
    // among the images linked above.
    ui::clearImageCache();
    // The Hub store and the services over it, as start-up installs them.
    ORVQuarrixIndexFactory::install();
    ORVProgramServices::installHubStore();
    ORVProgramServices::installWithHubStore();
    // Read only after the store and its services are installed, and kept so that a test can
    // compare a photo's author with the user.
    self_ = ORVHubObjectController::sharedInstance()->activeUser();
    ASSERT_TRUE(self_);
  }

  void TearDown() override {
    // The screen goes first, while the services and the store it works with are still in place.
    closeScreen();
    ORVPlacePhotoServices::install(nullptr);
    ORVMapEntryServices::reset();
    // Queued work may still write to the store, so it ends before the singletons behind it are
    // reset.
    base::drainGlobalQueues();
    hubtest::HubTest::resetHubSingletons();
    ORVHubPersistController::setIndexRecords({});
    ORVHubPersistController::setPhotoIndex(nullptr);
    ORVUserDataServices::resetForTesting();
    ORVPlaceServices::resetForTesting();
    ShellUiTest::TearDown();
  }

  // The cathedral as the map gives it, a new object each time.
  static std::shared_ptr<ORVPublicMapObject> cathedral() {
    return placedetailtest::cathedral(kUniqueId);
  }
  // Stores the picture as the user's photo of the cathedral, as
  // orvane-hub photo does; the photo's file name.
  std::string storePhoto() {
    // EXPECT and not ASSERT, because gtest's fatal checks return without a value and so cannot
    // stand in a function that returns the file name.
    EXPECT_TRUE(ORVHubObjectController::storePOIImage(cathedral(), riverScene(), std::nullopt));
    // Lets queued storing work finish, so that the row and the files are there for the caller.
    base::drainGlobalQueues();
    std::string name;
    ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
      // The highest poiimageid is the photo just stored, so a test can call this repeatedly and
      // get the new name each time. Without a row the name is empty.
      name = db.queryText("select poifilename from poi_image order by poiimageid desc limit 1")
                 .value_or("");
    });
    return name;
  }

  // Shows the place on a fresh screen pushed over a plain root. Whatever was open is closed first,
  // so a test may call this again to see what a change in the store does to a newly built gallery.
  void open(const std::shared_ptr<ORVGenericMapObject>& place) {
    closeScreen();
    auto root = std::make_shared<ORVUIViewController>();
    navigation_ = std::make_shared<ui::NavigationController>(root);
    window_ = showInWindow(navigation_);
    screen_ = std::make_shared<ORVMapEntryViewController>(
        ORVMapEntryViewController::kNibName, place, std::weak_ptr<ORVMapTiledScrollView>{});
    navigation_->pushViewControllerAnimated(screen_, false);
    settle();
  }
  // The first settle lets pending work end while the screen still exists, the second runs what its
  // release has left behind. With nothing open the resets do nothing, so open and TearDown can
  // both call this unconditionally.
  void closeScreen() {
    settle();
    screen_.reset();
    window_.reset();
    navigation_.reset();
    settle();
  }
  // The picture the gallery's first page shows on top (null before any).
  ui::Image firstPage() const {
    const auto& slots = screen_->mapObjectPhotosImageViews();
    // The gallery may have no slots yet, a slot without a view, or a view without a picture; each
    // of them counts as no picture, so callers can poll this while the page loads.
    if (slots.empty() || !slots[0] || !*slots[0] || (*slots[0])->subviews().empty()) return {};
    // The last subview is the one drawn on top, so a picture laid over the placeholder is what
    // gets returned.
    const auto shown = std::dynamic_pointer_cast<ui::ImageView>((*slots[0])->subviews().back());
    return shown ? shown->image() : ui::Image();
  }
  // The red boat where the scene has it: the stored preview has loaded.
  bool boatShown() const {
    const ui::Image page = firstPage();
    if (page.isNull()) return false;
    // In a 640 x 480 preview this is pixel (320, 350). The boat, scaled by 0.4, covers x 240 to
    // 408 and y 328 to 372 there, so the sample lies well inside it at any size of the same shape.
    const auto boat = page.pixel(page.width() / 2, page.height() * 73 / 100);
    // The limits leave room for JPEG changes around the painted 200, 40, 40. The other colours
    // fail: sky and river have too little red, and the sand has too much green.
    return boat.r > 150 && boat.g < 90 && boat.b < 90;
  }

  std::shared_ptr<ORVHubUser> self_;
  std::shared_ptr<ui::NavigationController> navigation_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ORVMapEntryViewController> screen_;
};

TEST_F(ProgramPlacePhotosTest, AStoredPhotoShowsInThePlacesGalleryAsTheUsersOwn) {
  const std::string name = storePhoto();
  ASSERT_FALSE(name.empty());
  // The same stored photo has to show both ways, so the round with the Hub's list in play must
  // neither lose it nor add a second copy.
  for (const bool online : {false, true}) {
    SCOPED_TRACE(online ? "online" : "offline");
    setOnline(online);
    open(cathedral());
    ASSERT_TRUE(screen_->mapObjectPhotosContentScrollView());
    ASSERT_TRUE(screen_->mapObjectUserImages());
    EXPECT_EQ(screen_->mapObjectUserImages()->size(), 1u);
    EXPECT_EQ(screen_->mapObjectPhotoIndexLabel()->text(), "1 / 1");
    EXPECT_EQ(screen_->usernameLabel()->text(), "Me");
    EXPECT_TRUE(screen_->likePhotoButton()->isHidden()) << "the user's own photo";
    // The stored preview (640 x 480 at scale 2) with the red boat.
    ASSERT_TRUE(ui::testing::pumpUntil([&] { return boatShown(); }, 10));
    // In points this is half the pixel size: 640 / 2 = 320 and 480 / 2 = 240, the same 4:3 shape
    // as the scene.
    EXPECT_EQ(firstPage().size(), ui::Size(320, 240));
    // The snapshot has one fixed path, so only the offline round writes it.
    if (!online) {
      const std::string path = orvtest::outputDirectory("app") + "/stored-photo-gallery.png";
      EXPECT_TRUE(window_->writeSnapshot(path)) << path;
    }
  }
}

TEST_F(ProgramPlacePhotosTest, ALikeFromTheGalleryIsStoredForThePush) {
  // Another user's photo of the cathedral, as a sync stores it.
  auto rui = ORVHubUser::create();
  rui->setName("Rui");
  // Persisting gives the user the id that the photo row below needs for its author.
  ORVHubPersistController::sharedInstance()->persist(*rui);
  ASSERT_TRUE(rui->id());
  // The row starts with persistState 0, two likes and no like of the user's own, which is the
  // state the final check is measured against.
  ASSERT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into poi_image (poifilename, poiimageuniqueid, poiUserId, poi_image_persistState, "
      "poiimagehubid, poinumberofLikes, poilikedbymyself) values (?, ?, ?, 0, 900, 2, 0)",
      {std::string("hub-900.jpg"), kUniqueId, *rui->id()}));
  // The row went in by plain SQL, past the image singleton, which therefore has to read its
  // records again before the screen opens.
  ORVImageSingleton::sharedInstance()->reLoadImages();
  setOnline(false);
  open(cathedral());
  ASSERT_TRUE(screen_->mapObjectUserImages());
  EXPECT_EQ(screen_->usernameLabel()->text(), "Rui");
  // Unlike the user's own photo, somebody else's offers the like button.
  ASSERT_FALSE(screen_->likePhotoButton()->isHidden());
  ASSERT_TRUE(ui::testing::tap(*screen_->likePhotoButton()));
  settle();
  // The record in memory changes along with the row, so the gallery need not be opened again to
  // show the like.
  EXPECT_TRUE(screen_->mapObjectUserImages()->front()->likedByMyself());
  std::string row;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // Joins the three columns into one text for a single comparison. The seeded row would read 0 2
    // 0; the like sets the flag, raises the count to 3 and marks the row with state 3.
    row = db.queryText(
                "select poilikedbymyself || ' ' || poinumberofLikes || ' ' || "
                "poi_image_persistState from poi_image where poifilename = 'hub-900.jpg'")
              .value_or("");
  });
  EXPECT_EQ(row, "1 3 3") << "liked, one more like, changed";
}

TEST_F(ProgramPlacePhotosTest, AMissingOrDamagedPreviewLeavesThePlaceholderWithOneLine) {
  struct Case {
    std::string name;
    std::optional<std::string> previewBytes;  // nothing: the file is removed
    bool shown;
  };
  // The rounds build on each other: each stores one more photo, and the three together are what
  // the gallery counts at the end. The first two carry no bytes, so the missing case is picked out
  // by its name.
  const std::vector<Case> cases = {
      {"intact", std::nullopt, true},
      {"missing", std::nullopt, false},
      {"damaged", std::string("\xff\xd8\xff\xe0 not a picture"), false},
  };
  ORVProgramPlacePhotos photos;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = storePhoto();
    const std::string preview = base::files::join(ORVHubPOIImage::getPreviewImagePath(), name);
    if (c.name == "missing") std::filesystem::remove(preview);
    if (c.previewBytes) {
      ASSERT_TRUE(base::files::writeFileAtomically(preview, *c.previewBytes));
    }
    // Asked for only after the file was removed or overwritten, so the photo meets the changed
    // file on its first load.
    const auto list = photos.imagesForMapObject(*cathedral());
    ASSERT_TRUE(list);
    // The newest own photo comes first.
    const auto photo = list->front();
    std::vector<std::string> lines;
    {
      // The capture ends with this block and keeps only the placeholder lines, so other logging
      // does not disturb the count.
      base::LogCapture capture([&](base::LogLevel, const std::string&, const std::string& line) {
        if (line.find("placeholder stays") != std::string::npos) lines.push_back(line);
      });
      // The preview is asked for twice on purpose: the second call must give the same result, yet
      // the count below allows only one line for both.
      EXPECT_EQ(photo->getPreviewImage().isNull(), !c.shown);
      EXPECT_EQ(photo->getPreviewImage().isNull(), !c.shown);
    }
    EXPECT_EQ(lines.size(), c.shown ? 0u : 1u);
  }
  // The screen still opens on the gallery of three photos.
  setOnline(false);
  open(cathedral());
  ASSERT_TRUE(screen_->mapObjectUserImages());
  EXPECT_EQ(screen_->mapObjectPhotoIndexLabel()->text(), "1 / 3");
}

// Another user's photo of the cathedral, as a sync stores it: its file name.
// With a picture address, Rui has a picture of his own there.
std::string seedRuiPhoto(std::optional<std::string> previewURL = std::nullopt,
                         std::optional<std::string> pictureURL = std::nullopt) {
  auto rui = ORVHubUser::create();
  rui->setName("Rui");
  if (pictureURL) {
    // An address alone is not all that is set: the user is also marked as having a custom picture,
    // which the author picture test relies on.
    rui->setCustomPicture();
    rui->setImageURLString(*pictureURL);
  }
  ORVHubPersistController::sharedInstance()->persist(*rui);
  EXPECT_TRUE(rui->id());
  // Here the photo starts as already liked, unlike the row of the like test. Without a preview
  // address the last column gets a default SqlValue and not an empty text.
  EXPECT_TRUE(ORVHubPersistController::sharedInstance()->executeUpdateWithArgs(
      "insert into poi_image (poifilename, poiimageuniqueid, poiUserId, poi_image_persistState, "
      "poiimagehubid, poinumberofLikes, poilikedbymyself, poiPreviewURL) "
      "values (?, ?, ?, 0, 900, 2, 1, ?)",
      {std::string("hub-900.jpg"), kUniqueId, rui->id().value_or(0),
       previewURL ? base::SqlValue(*previewURL) : base::SqlValue()}));
  // The inserted row becomes visible to the photo services only after this reload.
  ORVImageSingleton::sharedInstance()->reLoadImages();
  return "hub-900.jpg";
}

TEST_F(ProgramPlacePhotosTest, ThePhotosCarryTheRecordsAuthorAndLike) {
  const std::string own = storePhoto();
  const std::string rui = seedRuiPhoto();
  ORVProgramPlacePhotos photos;
  const auto list = photos.imagesForMapObject(*cathedral());
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  struct Expected {
    bool mainUser;
    std::optional<std::string> name;
    bool liked;
  };
  // The user's own photo first, then the Hub's.
  const std::vector<Expected> expected = {{true, self_->name(), false}, {false, "Rui", true}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& photo = (*list)[i];
    ASSERT_TRUE(photo->user());
    EXPECT_EQ(photo->user()->mainUser(), expected[i].mainUser);
    EXPECT_EQ(photo->user()->name(), expected[i].name);
    EXPECT_EQ(photo->likedByMyself(), expected[i].liked);
    EXPECT_FALSE(photo->user()->userImage().isNull()) << "the avatar at least";
    // Leads from the gallery's photo back to the Hub record it wraps; the file name then shows
    // that it is the right one of the two.
    const auto record = ORVProgramPlacePhotos::recordOf(photo);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fileName(), i == 0 ? own : rui);
    // The author's picture download is the Hub user's; none for other users.
    EXPECT_TRUE(ORVProgramPlacePhotos::makeAuthorPictureDownload(
        photo->user(), {0, 0}, {}, ORVLazyImageDownloadFactory::kSmallPicture));
    // The record's user is the Hub user itself and not the author object the gallery photo
    // carries, so no download is made for it.
    EXPECT_FALSE(ORVProgramPlacePhotos::makeAuthorPictureDownload(
        record->user(), {0, 0}, {}, ORVLazyImageDownloadFactory::kSmallPicture));
  }
}

// A gallery photo that is not one of the services' own.
class ForeignPhoto final : public ORVPlacePhoto {
 public:
  ui::Image getPreviewImage() override { return {}; }
  std::shared_ptr<ORVPlacePhotoAuthor> user() const override { return nullptr; }
  bool likedByMyself() const override { return false; }
};

TEST_F(ProgramPlacePhotosTest, TheScreensAreTheViewerOnTheRecordOrTheHotelPhoto) {
  ORVProgramPlacePhotos photos;
  // Checked before any viewer is requested, so the layouts must already be there and cannot come
  // from the calls below.
  for (const char* layout : {"ORVPhotoScrollViewController", "ORVPhotoScrollViewController_iPad"}) {
    EXPECT_TRUE(ui::Nib::exists(layout)) << layout << " registered by the services";
  }
  storePhoto();
  const auto list = photos.imagesForMapObject(*cathedral());
  ASSERT_TRUE(list);
  const auto user = std::dynamic_pointer_cast<ORVPhotoScrollViewController>(
      photos.userPhotoScreen("ORVPhotoScrollViewController", list->front(), {}));
  ASSERT_TRUE(user);
  // Compares pointers: the viewer works on the very record behind the photo, not on a copy.
  EXPECT_EQ(user->poiImage(), ORVProgramPlacePhotos::recordOf(list->front()));
  EXPECT_TRUE(user->isUserPhoto());
  EXPECT_FALSE(user->isBookingHotelImage());
  // No Hub record stands behind a foreign photo, so there is nothing to open the viewer on and the
  // result is null, as it is for a null photo.
  EXPECT_FALSE(
      photos.userPhotoScreen("ORVPhotoScrollViewController", std::make_shared<ForeignPhoto>(), {}));
  EXPECT_FALSE(photos.userPhotoScreen("ORVPhotoScrollViewController", nullptr, {}));

  const auto hotel = std::dynamic_pointer_cast<ORVPhotoScrollViewController>(
      photos.hotelPhotoScreen(riverScene()));
  ASSERT_TRUE(hotel);
  EXPECT_TRUE(hotel->isBookingHotelImage());
  // A hotel's picture is handed over as a bare image, so the viewer has no record for it.
  EXPECT_FALSE(hotel->poiImage());
}

// Records the hotel manager's answers.
class HotelAnswers final : public ORVHotelBookingManagerDelegate {
 public:
  void hotelBookingManagerDidFinishLoadingImageURLsForHotel(
      const std::vector<std::string>& addresses,
      const std::shared_ptr<ORVGenericMapObject>&) override {
    // Answers are counted and not just flagged, so the test can tell that the second request
    // failed without also finishing.
    ++finished;
    urls = addresses;
  }
  void hotelBookingManagerDidFailLoadingImageURLsForHotel(
      const std::shared_ptr<ORVGenericMapObject>&) override {
    ++failed;
  }
  int finished = 0;
  int failed = 0;
  std::vector<std::string> urls;
};

// A search screen that holds the hotel booking manager.
class HotelSearchAnswers final : public ORVHotelBookingSearchManagerDelegate {};

// A hotel's photos come from the shared hotel booking manager: the unique id
// on a map searched through its index, the addresses to the place screen
// that asked; no photos answer failed; the screen going away lets go of the
// manager, unless a hotel search took it since.
TEST_F(ProgramPlacePhotosTest, AHotelsPhotosComeFromTheHotelBookingManager) {
  // The two rows are told apart by the key in the body: the first request has to send uniqueIds,
  // the second hotelIds. The second reply is a success with no images in it.
  auto rows = hubtest::parseHubReplyTable(R"([
    {"call": "POST user/booking/hoteldescriptionPhotos", "expect": {"body": {"uniqueIds": "900102022"}},
     "envelope": {"success": true, "return": {"images": {"900102022": ["https://img.test/1.jpg", "https://img.test/2.jpg"]}}}},
    {"call": "POST user/booking/hoteldescriptionPhotos", "expect": {"body": {"hotelIds": "42"}},
     "envelope": {"success": true, "return": {"images": {}}}}
  ])");
  ASSERT_TRUE(rows.ok()) << rows.error();
  hubtest::HubPeer peer(*rows);
  OrvHubCommunicationModel::setServerAddress(peer.url());
  const auto manager = ORVHotelBookingSearchManager::sharedInstance();
  ORVProgramPlacePhotos photos;
  const auto indexMap = std::make_shared<ORVMap>();
  // With this version set the request goes out under uniqueIds, while the plain map of the second
  // request leads to hotelIds.
  indexMap->setVersion(40);
  const auto answers = std::make_shared<HotelAnswers>();
  photos.requestPhotosForHotel(900102022, indexMap, answers);
  // The shared manager holds the map as soon as the request returns, before any answer has
  // arrived.
  EXPECT_EQ(manager->map(), indexMap);
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return answers->finished > 0; }, 20));
  EXPECT_EQ(answers->urls,
            (std::vector<std::string>{"https://img.test/1.jpg", "https://img.test/2.jpg"}));

  photos.requestPhotosForHotel(42, std::make_shared<ORVMap>(), answers);
  // The Hub's envelope reports success, but an empty images object still reaches the screen as a
  // failure.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return answers->failed > 0; }, 20));
  // Gives a wrong extra answer time to arrive before the count of finished answers is checked.
  settle();
  EXPECT_EQ(answers->finished, 1);
  EXPECT_EQ(peer.failures(), std::vector<std::string>{});

  // The manager still holds its delegate after both answers; it is the clear call that lets go of
  // it.
  EXPECT_TRUE(manager->delegate());
  photos.clearHotelBookingDelegate();
  EXPECT_FALSE(manager->delegate());
  // The peer's table is used up, so the address is dropped before the next request. That request
  // only serves to make the photo services the manager's delegate once more.
  OrvHubCommunicationModel::setServerAddress(std::nullopt);
  photos.requestPhotosForHotel(42, nullptr, answers);
  const auto search = std::make_shared<HotelSearchAnswers>();
  // The search takes the manager over after the photo request, so the clear that follows has to
  // recognise that the delegate is no longer its own.
  manager->setDelegate(search);
  photos.clearHotelBookingDelegate();
  EXPECT_EQ(manager->delegate(), search);
  // The manager is shared and outlives this test, so neither the delegate nor the map may stay
  // behind in it.
  manager->setDelegate({});
  manager->setMap(nullptr);
  base::drainGlobalQueues();
  settle();
}

TEST_F(ProgramPlacePhotosTest, AMissingPreviewIsDownloadedOnceAndKept) {
  orvtest::TestHttpServer images;
  ASSERT_TRUE(images.isRunning());
  const auto bytes = gfx::encodeJpeg(riverScene());
  ASSERT_TRUE(bytes);
  images.serveFile("/p/hub-900.jpg", orvtest::TestHttpServer::File(*bytes));
  const std::string name = seedRuiPhoto(images.url("/p/hub-900.jpg"));
  ORVProgramPlacePhotos photos;
  const std::string path = base::files::join(ORVHubPOIImage::getPreviewImagePath(), name);
  // No file at the start, so the first round has no choice but to download.
  EXPECT_FALSE(std::filesystem::exists(path));
  // The second round fetches the list anew and must get its picture without a further request.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto list = photos.imagesForMapObject(*cathedral());
    ASSERT_TRUE(list);
    // The picture is expected straight from the call, with no pumping in between, so the download
    // has ended by the time it returns.
    const ui::Image preview = list->front()->getPreviewImage();
    ASSERT_FALSE(preview.isNull());
    // The downloaded picture keeps the served width of 1600; it is not reduced to 640 pixels as
    // the user's own stored photo is.
    EXPECT_EQ(preview.width(), 1600);
  }
  // One request for both rounds together shows that the first download was kept.
  EXPECT_EQ(images.requestsFor("/p/hub-900.jpg").size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(path));
}

// Records a picture download's answers.
class PictureAnswers final : public ORVLazyImageDownloadDelegate {
 public:
  void userImageLoaded(const std::shared_ptr<ORVLazyLoadUser>& user) override { loaded = user; }
  std::shared_ptr<ORVLazyLoadUser> loaded;
};

TEST_F(ProgramPlacePhotosTest, AnAuthorsPictureDownloadsThroughTheProgramsDownloads) {
  orvtest::TestHttpServer pictures;
  ASSERT_TRUE(pictures.isRunning());
  auto context = gfx::BitmapContext::create(120, 120, gfx::BitmapFormat::RGBX);
  context->setFillColor(ui::Color::rgb255(200, 40, 40));
  context->fillRect({0, 0, 120, 120});
  const auto bytes = gfx::encodeJpeg(context->makeImage());
  ASSERT_TRUE(bytes);
  pictures.serveFile("/u/rui.jpg", orvtest::TestHttpServer::File(*bytes));
  // Only the author's picture gets an address here; the photo has none for its preview.
  seedRuiPhoto(std::nullopt, pictures.url("/u/rui.jpg"));
  ORVProgramPlacePhotos photos;
  const auto list = photos.imagesForMapObject(*cathedral());
  ASSERT_TRUE(list);
  const auto author = list->front()->user();
  ASSERT_TRUE(author);
  ASSERT_EQ(author->name(), "Rui");
  // Checked before and after the download: the need must be there first and gone once the picture
  // has loaded, or the picture would be fetched again.
  ASSERT_TRUE(author->needUserImageDownload());
  const auto answers = std::make_shared<PictureAnswers>();
  const auto download = ORVProgramPictureDownloads().makeUserImageDownload(
      author, {0, 0}, answers, ORVLazyImageDownloadFactory::kSmallPicture);
  ASSERT_TRUE(download);
  download->start();
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return answers->loaded != nullptr; }, 10));
  // The same object and not just an equal one, so a screen can match the answer to the author it
  // is showing.
  EXPECT_EQ(answers->loaded, author) << "the answer names the gallery's author";
  EXPECT_FALSE(author->needUserImageDownload());
  EXPECT_EQ(pictures.requestsFor("/u/rui.jpg").size(), 1u);
}

// The photo library is the --photos folder, else the user's pictures.
TEST_F(ProgramPlacePhotosTest, ThePhotoLibraryIsTheOptionsFolderElseThePictures) {
  ORVProgramPlacePhotos::installPhotoLibrary(std::string("/srv/photos"));
  ASSERT_TRUE(device::PhotoLibrary::installed());
  EXPECT_EQ(device::PhotoLibrary::installed()->folder(), "/srv/photos");
  ORVProgramPlacePhotos::installPhotoLibrary(std::nullopt);
  ASSERT_TRUE(device::PhotoLibrary::installed());
  EXPECT_EQ(device::PhotoLibrary::installed()->folder(), device::PhotoLibrary::defaultFolder());
  // The installed library is process-wide and the fixture does not remove it, so the test does so
  // itself.
  device::PhotoLibrary::install(nullptr);
}

// "Add Photo" reads the library's albums and presents the uploader over
// them for the place; the photo used there is stored as the user's own new
// photo of the place and shows in its gallery.
TEST_F(ProgramPlacePhotosTest, AddPhotoOpensTheUploaderAndTheUsedPhotoIsStored) {
  // The folder belongs to this object, which has to live as long as the library read from it.
  orvtest::TempDir pictures;
  const std::string library = pictures.file("Pictures");
  phototest::writePhotoLibrary(library, {{"Camera Roll", "small.jpg", 400, 300},
                                         {"Camera Roll", "street.jpg", 1200, 900},
                                         {"Porto", "tiles.jpg", 800, 800}});
  const auto river = gfx::encodeJpeg(riverScene(), 0.9);
  ASSERT_TRUE(river);
  // Written after the library, whose Porto folder it goes into. It is the river scene so that
  // boatShown can later recognise it in the gallery.
  ASSERT_TRUE(base::files::writeFileAtomically(library + "/Porto/river.jpg", *river));
  ORVProgramPlacePhotos::installPhotoLibrary(library);
  setOnline(false);
  open(cathedral());
  // A place without photos has no list at all, not an empty one, so this is a null check.
  EXPECT_FALSE(screen_->mapObjectUserImages());

  screen_->imageUploadButtonPressed(nullptr);
  std::shared_ptr<ORVPhotoUploadViewController> uploader;
  ASSERT_TRUE(ui::testing::pumpUntil(
      [&] {
        // The uploader appears only after the albums have been read, so each turn of the wait also
        // lets the queued work finish.
        base::drainGlobalQueues();
        const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(
            navigation_->presentedViewController());
        // The presented stack may be absent or still empty on early turns; the wait goes on until
        // its first screen is the uploader.
        if (shown && !shown->viewControllers().empty()) {
          uploader =
              std::dynamic_pointer_cast<ORVPhotoUploadViewController>(shown->viewControllers()[0]);
        }
        return uploader != nullptr;
      },
      10));
  settle();
  EXPECT_EQ(uploader->mapObject()->uniqueId(), kUniqueId);
  EXPECT_EQ(uploader->title(), cathedral()->nameLocalized().value_or(""));
  std::vector<std::string> albums;
  std::shared_ptr<ORVPhotoAlbum> porto;
  for (const auto& album : uploader->albumArray()) {
    albums.push_back(album->name());
    if (album->name() == "Porto") porto = album;
  }
  EXPECT_EQ(albums, (std::vector<std::string>{"Camera Roll", "Porto"}));
  ASSERT_TRUE(porto);

  // The river photo chosen in the Porto album, then used.
  std::shared_ptr<device::PhotoAsset> photo;
  // Looked up by file name, so the test does not depend on the order of the photos within the
  // album.
  for (const auto& asset : porto->assetsGroup()->assets()) {
    if (std::filesystem::path(asset->path()).filename() == "river.jpg") photo = asset;
  }
  ASSERT_TRUE(photo);
  // Hands the uploader the picture and its metadata directly, in place of tapping through the
  // album's photo grid.
  uploader->collectionViewPhotoSelectedWithMetaData(photo->fullResolutionImage(),
                                                    photo->metadata());
  settle();
  ASSERT_TRUE(uploader->navigationItem()->rightBarButtonItem());
  // The right bar button is what uses the chosen photo; its action is sent directly, without a
  // sender.
  uploader->navigationItem()->rightBarButtonItem()->action().send(nullptr);
  settle();
  EXPECT_FALSE(navigation_->presentedViewController()) << "the uploader has gone";

  // Storing goes on after the uploader has closed, so it is waited for before the row is read.
  base::drainGlobalQueues();
  std::string row;
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // No condition is needed, as this is the only photo in the fresh store. The text has to read
    // 7001 1, the place's id and the state of a new photo.
    row = db.queryText("select poiimageuniqueid || ' ' || poi_image_persistState from poi_image")
              .value_or("");
  });
  EXPECT_EQ(row, std::to_string(kUniqueId) + " 1") << "a new own photo of the place";
  open(cathedral());
  ASSERT_TRUE(screen_->mapObjectUserImages());
  EXPECT_EQ(screen_->mapObjectUserImages()->size(), 1u);
  EXPECT_EQ(screen_->usernameLabel()->text(), "Me");
  // Seeing the boat proves that the river photo was stored and not another picture of the library.
  ASSERT_TRUE(ui::testing::pumpUntil([&] { return boatShown(); }, 10));
  device::PhotoLibrary::install(nullptr);
}

}  // namespace
