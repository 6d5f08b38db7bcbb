// The image import on phone and tablet: the camera's photo stamped with the
// position block and saved into the camera roll first (and delivered even
// when saving fails), library photos without metadata, the avatar's size
// check and its scaling screen, cancelling, and orvane-capture on the
// position vectors.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "accounts/screens/ORVScaleAvatarViewController.h"
#include "platform/base/Files.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/RecordingCamera.h"
#include "platform/device/TestLocationProvider.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "ratings/screens/ORVCameraController.h"
#include "ratings/screens/ORVImageImportController.h"
#include "shell/ORVCLLocation.h"
#include "shell/ORVShellSetup.h"
#include "shell/ui/ORVBarColors.h"
#include "shell/ui/ORVMapViewPresentationDelegate.h"
#include "support/BuildPaths.h"
#include "support/MapScreenFake.h"
#include "support/PhotoLibraryFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"

namespace {

// Marks a fix without altitude. NaN is unequal even to itself, so it has to be tested with
// std::isnan, as fixAt does.
constexpr double kNoAltitude = std::numeric_limits<double>::quiet_NaN();
// Compared word for word with the alert in both avatar tests for the library.
constexpr const char* kTooSmall =
    "This photo is too small. Please select a photo of at least 160x160 pixels.";

// 2024-03-01 23:30:00 UTC: 01:30 on 2 March 2024 two hours ahead of UTC.
constexpr double kFixTime = 1709335800;

// A NaN altitude also makes the vertical accuracy negative, so both fields agree that there is no
// altitude: fixAt(41.1413, -8.6155, kNoAltitude, 0) has the accuracy -1 and the epoch as its time.
device::Location fixAt(double latitude, double longitude, double altitude, double time = kFixTime) {
  device::Location fix;
  fix.coordinate = {latitude, longitude};
  fix.altitude = altitude;
  fix.horizontalAccuracy = 5;
  fix.verticalAccuracy = std::isnan(altitude) ? -1 : 5;
  fix.timestamp = time;
  return fix;
}

// The screen that asks for a photo: it takes the answers it is told to and
// notes, at each, whether the picker was still on screen.
class AskingScreen : public ui::ViewController, public ORVImageImportControllerDelegate {
 public:
  // One record for each answer taken. The metadata stays empty for "scaled" and "cancel", and
  // pickerOnScreen is sampled inside the delegate call, because a check after the call couldn't
  // tell whether the picker closed before or after it.
  struct Answer {
    std::string kind;  // "image", "scaled", "cancel"
    ui::Image image;
    std::optional<nlohmann::json> metadata;
    bool pickerOnScreen = false;
  };

  bool imageImportControllerFinishedWithImageWithMetaDataDictionary(
      const ui::Image& image, const std::optional<nlohmann::json>& metadata) override {
    // Refusing returns false and records nothing, so a test of a refusal expects an empty list.
    // The other two answers don't look at takesImages.
    if (!takesImages) return false;
    answers.push_back({"image", image, metadata, pickerOnScreen()});
    return true;
  }
  bool imageImportControllerFinishedWithScaledImage(const ui::Image& image) override {
    answers.push_back({"scaled", image, std::nullopt, pickerOnScreen()});
    return true;
  }
  bool imageImportControllerDidCancel() override {
    answers.push_back({"cancel", {}, std::nullopt, pickerOnScreen()});
    return true;
  }

  // A picker (library or camera) presented, or the importer's popover, is
  // on screen.
  bool pickerOnScreen() const {
    // The popover is asked for separately because the navigation controller's presented controller
    // tells only about modal pickers. The function is empty until show() sets it.
    if (importerPopover && importerPopover()) return true;
    auto* nav = navigationController();
    return nav && nav->presentedViewController() != nullptr;
  }
  std::function<bool()> importerPopover;

  bool takesImages = true;
  std::vector<Answer> answers;
};

// A library whose saving into the camera roll fails, or that cannot find
// the saved photo again.
class FailingLibrary : public device::PhotoLibrary {
 public:
  // With writeFails the save itself fails. Without it the photo is really written to the folder,
  // and the failure comes one step later, when assetForURL returns null.
  FailingLibrary(std::string folder, bool writeFails)
      : device::PhotoLibrary(std::move(folder)), writeFails_(writeFails) {}
  base::Result<std::string> writeImageToSavedPhotosAlbum(const gfx::Image& image,
                                                         const nlohmann::json& metadata) override {
    // Counted before the failure is returned, so a failed attempt counts too.
    ++writes;
    if (writeFails_) return base::Status::failure("the photo library is not writable");
    return device::PhotoLibrary::writeImageToSavedPhotosAlbum(image, metadata);
  }
  std::shared_ptr<device::PhotoAsset> assetForURL(const std::string& url) const override {
    ++lookups;
    (void)url;
    return nullptr;
  }
  int writes = 0;
  // Mutable because assetForURL is const but has to count its calls.
  mutable int lookups = 0;

 private:
  bool writeFails_;
};

// The map screen of a tablet, as far as the importer uses it.
class FakeMapScreen : public ui::ViewController, public orvtest::MapScreenFake {
 public:
  // The call is noted even when no popover is set, so the list shows what the importer asked for
  // and in which order.
  void dismissActivePopover() override {
    calls.push_back("dismissActivePopover");
    if (popover) popover->dismissPopoverAnimated(true);
  }
  // Presents the same popover object again, with the asking screen still in it. show() uses this
  // call for the first opening as well.
  void reOpenUserProfilePopover() override {
    calls.push_back("reOpenUserProfilePopover");
    if (popover)
      popover->presentPopoverFromRectInViewPermittedArrowDirectionsAnimated(
          {700, 0, 40, 40}, *view(), ui::kPopoverArrowDirectionAny, false);
  }
  // The user-profile popover, where the asking screen sits.
  std::shared_ptr<ui::PopoverController> popover;
  std::vector<std::string> calls;
};

// The fixture swaps the process-wide photo library, camera and location provider for test ones. A
// test calls show() for a device type, drives importer_, and reads the outcome from
// screen_->answers and the camera roll.
class ImageImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    library_ = std::make_shared<device::PhotoLibrary>(folder_.path());
    device::PhotoLibrary::install(library_);
    camera_ = std::make_shared<device::RecordingCamera>(cameraPhoto());
    device::Camera::install(camera_);
    // The provider is set before the shared location object is reset, so that the instance created
    // by the next call starts its updates with the test provider in place. No fix exists until a
    // test delivers one.
    provider_ = std::make_shared<device::TestLocationProvider>();
    ORVShellSetup::setLocationProviderForTesting(provider_);
    ORVCLLocation::resetSharedInstanceForTesting();
    ORVCLLocation::sharedInstance()->startUpdatingLocation();
  }
  // The importer goes first, then the window and the screens it worked with. Pumping before and
  // after draining the global queues lets background work and whatever it posts back finish while
  // the test's library, camera and provider are still installed.
  void TearDown() override {
    importer_.reset();
    window_.reset();
    nav_.reset();
    screen_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    base::drainGlobalQueues();
    ui::testing::pump();
    ORVCLLocation::resetSharedInstanceForTesting();
    ORVShellSetup::setLocationProviderForTesting(nullptr);
    device::Camera::install(nullptr);
    device::PhotoLibrary::install(nullptr);
    ui::clearImageCache();
  }

  // The camera's photo: a picture with the camera's own metadata, which
  // carries a position block of its own that the stamp replaces.
  static device::CapturedPhoto cameraPhoto() {
    device::CapturedPhoto photo;
    photo.image = phototest::testPicture(640, 480, 0.3);
    // The position here is 1.0 N, unlike any fix in the tests: a leftover would show as "N" where
    // the Sydney fix expects "S".
    photo.metadata = {{"Orientation", 1},
                      {"{TIFF}", {{"XResolution", 72}, {"YResolution", 72}}},
                      {"{GPS}", {{"Latitude", 1.0}, {"LatitudeRef", "N"}}}};
    return photo;
  }

  void useIdiom(bool tablet) {
    ui::Application::sharedApplication().setUserInterfaceIdiom(
        tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
  }

  // The asking screen at the root of a navigation stack in a window, and its
  // importer pointing at (100, 40, 80, 80) of it.
  // On a tablet with a map screen, the asking screen sits in the map
  // screen's user-profile popover.
  void show(bool tablet, std::shared_ptr<FakeMapScreen> map = nullptr) {
    // Set before any screen is built, since code that asks for the device type while a screen is
    // made must see the right one.
    useIdiom(tablet);
    screen_ = std::make_shared<AskingScreen>();
    screen_->setTitle("Edit Profile");
    nav_ = std::make_shared<ui::NavigationController>(screen_);
    // On this road the window shows the map, and the asking screen's stack lives in the map's
    // popover. Opening that popover adds an entry to calls, so the list is cleared and later holds
    // just what happened after the setup.
    if (map) {
      window_ = ui::testing::showInWindow(map);
      map->popover = std::make_shared<ui::PopoverController>(nav_);
      map->reOpenUserProfilePopover();
      map->calls.clear();
    } else {
      window_ = ui::testing::showInWindow(nav_);
    }
    ui::testing::pump();
    // The map pointer is moved into the importer, so it is no longer usable in this function from
    // here on.
    importer_ = std::make_shared<ORVImageImportController>(screen_, std::move(map),
                                                           ui::Rect{100, 40, 80, 80});
    // The screen keeps this function after the importer has been reset. The weak pointer lets it
    // answer false then, and keeps the screen from holding the importer alive.
    screen_->importerPopover = [importer = std::weak_ptr(importer_)] {
      auto i = importer.lock();
      return i && i->popoverController() && i->popoverController()->isPopoverVisible();
    };
  }

  // The library picker picks a photo, as the user's tap on it does.
  void pick(const ui::Image& image) {
    // A picker must have been opened before. A failed ASSERT leaves this helper but not the
    // calling test, which goes on to its own checks.
    ASSERT_TRUE(importer_->imgPicker());
    importer_->imagePickerControllerDidFinishPickingMediaWithInfo(*importer_->imgPicker(), image,
                                                                  nlohmann::json::object());
    ui::testing::pump();
  }

  // On a tablet this asks about the popover and not about the page in it, so it stays true when
  // the scaling page takes the picker's place. On a phone it is true while the picker itself is
  // presented.
  bool libraryPickerOnScreen() const {
    if (ui::isPad())
      return importer_->popoverController() && importer_->popoverController()->isPopoverVisible();
    return importer_->imgPicker() && importer_->imgPicker()->presentingViewController() != nullptr;
  }

  // The camera road from the importer to the asking screen's answer.
  bool takePhoto(bool front = false) {
    // Returns true on the first answer of whatever kind, a cancel included, and false when none
    // comes before the timeout. It relies on an empty answer list, which show() provides with a
    // new screen.
    importer_->openCameraToShootPhotoUseFrontCamera(front);
    return ui::testing::pumpUntil([&] { return !screen_->answers.empty(); }, 5);
  }

  // The photos in the camera roll, oldest first.
  std::vector<std::string> cameraRoll() const {
    // Without groups the list is empty. It reads library_, the one made in SetUp, whatever library
    // a test has installed since.
    auto groups = library_->groupsWithType(device::PhotoAlbumType::SavedPhotos);
    std::vector<std::string> paths;
    if (!groups) return paths;
    for (auto& group : *groups)
      for (auto& asset : group->assets()) paths.push_back(asset->path());
    return paths;
  }

  // Declared first and therefore destroyed last, after the libraries and screens that work on its
  // path.
  orvtest::TempDir folder_;
  std::shared_ptr<device::PhotoLibrary> library_;
  std::shared_ptr<device::RecordingCamera> camera_;
  std::shared_ptr<device::TestLocationProvider> provider_;
  std::shared_ptr<AskingScreen> screen_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ORVImageImportController> importer_;
};

// --- The position block --------------------------------------------------------------------

TEST_F(ImageImportTest, ThePositionBlockCarriesTheFixInUtcAndReadsBackFromTheJpeg) {
  // expected lists the complete block: the test compares the number of entries as well, so a
  // missing or an additional key fails.
  struct Case {
    const char* name;
    device::Location fix;
    std::optional<device::Heading> heading;
    nlohmann::json expected;  // the block written; numbers compared to 1e-4
  };
  // The two headings differ on purpose: the block must carry the true 90.5 and not the magnetic
  // 88. In magneticOnly the true heading is -1, so the direction is written as 0 and the 40 isn't
  // used in its place.
  device::Heading east;
  east.magneticHeading = 88;
  east.trueHeading = 90.5;
  device::Heading magneticOnly;
  magneticOnly.magneticHeading = 40;
  magneticOnly.trueHeading = -1;
  // Values are written without sign and the reference carries it: latitude -33.86 becomes 33.86
  // "S", altitude -5 becomes 5 with "1". Without an altitude both altitude keys are absent, which
  // leaves eight entries instead of ten.
  const Case cases[] = {
      {"Sydney",
       fixAt(-33.86, 151.21, 58),
       std::nullopt,
       {{"Latitude", 33.86},
        {"LatitudeRef", "S"},
        {"Longitude", 151.21},
        {"LongitudeRef", "E"},
        {"Altitude", 58},
        {"AltitudeRef", "0"},
        {"ImgDirection", 0},
        {"ImgDirectionRef", "T"},
        {"DateStamp", "2024:03:01"},
        {"TimeStamp", "23:30:00"}}},
      {"London below sea level",
       fixAt(51.5, -0.12, -5),
       east,
       {{"Latitude", 51.5},
        {"LatitudeRef", "N"},
        {"Longitude", 0.12},
        {"LongitudeRef", "W"},
        {"Altitude", 5},
        {"AltitudeRef", "1"},
        {"ImgDirection", 90.5},
        {"ImgDirectionRef", "T"},
        {"DateStamp", "2024:03:01"},
        {"TimeStamp", "23:30:00"}}},
      {"no altitude, no true heading",
       fixAt(41.1413, -8.6155, kNoAltitude, 0),
       magneticOnly,
       {{"Latitude", 41.1413},
        {"LatitudeRef", "N"},
        {"Longitude", 8.6155},
        {"LongitudeRef", "W"},
        {"ImgDirection", 0},
        {"ImgDirectionRef", "T"},
        {"DateStamp", "1970:01:01"},
        {"TimeStamp", "00:00:00"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new copy for each case, so that no block from the case before can satisfy the checks.
    nlohmann::json metadata = cameraPhoto().metadata;
    // The dictionary is changed in place and returned by reference; the address check below would
    // catch a returned copy.
    nlohmann::json& same =
        ORVCameraController::addLocationToExifDataDictionary(metadata, c.fix, c.heading);
    EXPECT_EQ(&same, &metadata);
    // The camera's own entries stay; its position block is replaced.
    EXPECT_EQ(metadata["Orientation"], 1);
    EXPECT_EQ(metadata["{TIFF}"]["XResolution"], 72);
    const nlohmann::json& gps = metadata["{GPS}"];
    EXPECT_EQ(gps.size(), c.expected.size()) << gps.dump();
    for (auto& [key, value] : c.expected.items()) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(gps.contains(key));
      if (value.is_number()) {
        // Some tolerance is needed because the numbers pass through 32-bit floats: near 151.21
        // neighbouring floats lie about 0.000015 apart, well within 0.0001.
        EXPECT_NEAR(gps[key].get<double>(), value.get<double>(), 1e-4);
        // Written as 32-bit floating-point numbers.
        EXPECT_EQ(gps[key].get<double>(), static_cast<double>(gps[key].get<float>()));
      } else {
        EXPECT_EQ(gps[key], value);
      }
    }

    // The JPEG written with it carries the same block.
    const auto bytes = gfx::encodeJpeg(phototest::testPicture(64, 48), metadata);
    ASSERT_TRUE(bytes);
    const auto read = gfx::readJpegProperties(*bytes);
    ASSERT_TRUE(read && read->contains("{GPS}"));
    const nlohmann::json& back = (*read)["{GPS}"];
    for (auto& [key, value] : c.expected.items()) {
      SCOPED_TRACE("read back: " + key);
      ASSERT_TRUE(back.contains(key)) << back.dump();
      // The altitude reference is written as the text "0" or "1" but reads back from the JPEG as a
      // number, so it can't be compared directly like the other references.
      if (key == "AltitudeRef") {
        EXPECT_EQ(back[key], value == "1" ? 1 : 0);
      } else if (value.is_number()) {
        EXPECT_NEAR(back[key].get<double>(), value.get<double>(), 1e-4);
      } else {
        EXPECT_EQ(back[key], value);
      }
    }
  }
}

TEST_F(ImageImportTest, WithoutAFixTheMetadataStaysAsTheCameraGaveIt) {
  nlohmann::json metadata = cameraPhoto().metadata;
  // The copy still has the camera's own position block: without a fix that block is neither
  // replaced nor removed.
  const nlohmann::json before = metadata;
  ORVCameraController::addLocationToExifDataDictionary(metadata, std::nullopt, std::nullopt);
  EXPECT_EQ(metadata, before);
  // The controller reads the location service: no fix delivered yet.
  ORVCameraController camera;
  // Same result by way of the location service. SetUp started the updates, but this test delivers
  // no location.
  camera.addLocationToExifDataDictionaryAndOrientation(metadata, gfx::ImageOrientation::Up);
  EXPECT_EQ(metadata, before);
}

// --- The camera ----------------------------------------------------------------------------

TEST_F(ImageImportTest, ACameraPhotoIsSavedWithItsPositionThenDeliveredWithIt) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    show(tablet);
    // Delivered before the shot, since without a fix the metadata would keep the camera's own
    // block, as the previous test shows.
    provider_->deliverLocation(fixAt(-33.86, 151.21, 58));
    // The folder is shared by both rounds, so the tablet round starts with the phone's photo in
    // the roll. Counting from here expects 1 photo after the first round and 2 after the second.
    const std::size_t before = cameraRoll().size();
    ASSERT_TRUE(takePhoto());
    ASSERT_EQ(screen_->answers.size(), 1u);
    const auto& answer = screen_->answers[0];
    EXPECT_EQ(answer.kind, "image");
    // The camera is gone before the photo arrives.
    EXPECT_FALSE(answer.pickerOnScreen);
    EXPECT_TRUE(answer.image.samePixels(cameraPhoto().image));
    ASSERT_TRUE(answer.metadata);
    const nlohmann::json& gps = (*answer.metadata)["{GPS}"];
    EXPECT_EQ(gps["LatitudeRef"], "S");
    EXPECT_NEAR(gps["Latitude"].get<double>(), 33.86, 1e-4);
    EXPECT_EQ(gps["TimeStamp"], "23:30:00");
    EXPECT_EQ((*answer.metadata)["{TIFF}"]["XResolution"], 72);
    // The rear camera, and the photo first went into the camera roll, with
    // the same block.
    EXPECT_EQ(camera_->captures().back(), false);
    const auto roll = cameraRoll();
    ASSERT_EQ(roll.size(), before + 1);
    // The roll is listed oldest first, so the last path is the photo just taken.
    const auto saved = base::files::readFile(roll.back());
    ASSERT_TRUE(saved);
    const auto properties = gfx::readJpegProperties(*saved);
    ASSERT_TRUE(properties && properties->contains("{GPS}"));
    EXPECT_EQ((*properties)["{GPS}"]["LatitudeRef"], "S");
    EXPECT_EQ((*properties)["{GPS}"]["DateStamp"], "2024:03:01");
    // Ends the round while its screens still exist; show() then builds a new set for the next
    // device type.
    importer_.reset();
  }
}

TEST_F(ImageImportTest, ACameraPhotoWithoutAFixIsSavedAndDeliveredWithoutPosition) {
  // The camera's own position is taken out first, so a position found in the answer or in the
  // saved file could only have been added on the way.
  device::CapturedPhoto plain = cameraPhoto();
  plain.metadata.erase("{GPS}");
  camera_->setPhoto(plain);
  show(false);
  ASSERT_TRUE(takePhoto());
  ASSERT_EQ(screen_->answers.size(), 1u);
  ASSERT_TRUE(screen_->answers[0].metadata);
  // Compared as a whole: with no fix, nothing may be added to the metadata or lost from it.
  EXPECT_EQ(*screen_->answers[0].metadata, plain.metadata);
  ASSERT_EQ(cameraRoll().size(), 1u);
  const auto properties = gfx::readJpegProperties(*base::files::readFile(cameraRoll()[0]));
  ASSERT_TRUE(properties);
  EXPECT_FALSE(properties->contains("{GPS}"));
}

TEST_F(ImageImportTest, AFailedSaveOrLookupInTheCameraRollStillDeliversThePhoto) {
  for (const bool writeFails : {true, false}) {
    SCOPED_TRACE(writeFails ? "the save fails" : "the lookup fails");
    ui::testing::resetForTesting();
    // Works on the same folder as library_ but takes its place as the installed library. It is
    // installed before the importer is made, and TearDown removes whichever library is installed.
    auto failing = std::make_shared<FailingLibrary>(folder_.path(), writeFails);
    device::PhotoLibrary::install(failing);
    show(false);
    provider_->deliverLocation(fixAt(41.1413, -8.6155, 80));
    ASSERT_TRUE(takePhoto());
    EXPECT_EQ(failing->writes, 1);
    // A failed save leaves nothing to look up, so there is no lookup. After a successful save
    // there is exactly one, and it finds nothing.
    EXPECT_EQ(failing->lookups, writeFails ? 0 : 1);
    ASSERT_EQ(screen_->answers.size(), 1u);
    EXPECT_EQ(screen_->answers[0].kind, "image");
    EXPECT_FALSE(screen_->answers[0].pickerOnScreen);
    ASSERT_TRUE(screen_->answers[0].metadata);
    // The stamp survives the failure: the answer carries the position of the fix (longitude
    // -8.6155, hence "W") although the camera roll gave nothing back.
    EXPECT_EQ((*screen_->answers[0].metadata)["{GPS}"]["LongitudeRef"], "W");
    importer_.reset();
  }
}

TEST_F(ImageImportTest, CancellingTheCameraIsReported) {
  camera_->setCancels(true);
  show(false);
  // Cancelling is an answer too, so takePhoto succeeds here; the kind of the answer tells the two
  // apart.
  ASSERT_TRUE(takePhoto());
  ASSERT_EQ(screen_->answers.size(), 1u);
  EXPECT_EQ(screen_->answers[0].kind, "cancel");
  EXPECT_TRUE(cameraRoll().empty());
}

TEST_F(ImageImportTest, AnAvatarFromTheCameraIsScaledWithoutASizeCheck) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    auto map = std::make_shared<FakeMapScreen>();
    // The phone round passes no map screen, so the asking screen's stack fills the window and the
    // scaling page is looked for there.
    show(tablet, tablet ? map : nullptr);
    // Smaller than an avatar from the library may be.
    device::CapturedPhoto small = cameraPhoto();
    // Both sides are under 160, which would bring up the alert for a photo from the library. Here
    // the scaling page has to open without one.
    small.image = phototest::testPicture(120, 150);
    camera_->setPhoto(small);
    importer_->setScaleImageForUserAvatar(true);
    // Called directly and not through takePhoto: no answer comes until the scaling page is saved,
    // so waiting for one would run into the timeout.
    importer_->openCameraToShootPhotoUseFrontCamera(true);
    std::shared_ptr<ORVScaleAvatarViewController> scale;
    // The page arrives some time after the shot, and its place depends on the device: on a tablet
    // it is the top page of a navigation controller in the importer's popover, on a phone it is on
    // top of the asking screen's own stack. Until then the casts give null and the wait goes on.
    ASSERT_TRUE(ui::testing::pumpUntil(
        [&] {
          if (tablet) {
            auto popover = importer_->popoverController();
            if (!popover || !popover->isPopoverVisible()) return false;
            auto wrapper = std::dynamic_pointer_cast<ui::NavigationController>(
                popover->contentViewController());
            scale = wrapper ? std::dynamic_pointer_cast<ORVScaleAvatarViewController>(
                                  wrapper->topViewController())
                            : nullptr;
          } else {
            scale =
                std::dynamic_pointer_cast<ORVScaleAvatarViewController>(nav_->topViewController());
          }
          return scale != nullptr;
        },
        5));
    // The capture list holds one flag for each shot, true for the front camera.
    EXPECT_EQ(camera_->captures().back(), true);
    EXPECT_TRUE(scale->currentImage().samePixels(small.image));
    EXPECT_TRUE(ui::testing::visibleAlerts().empty());
    if (tablet) {
      // The map screen closed its popover for the camera and opened the
      // user profile again; the page points up at the avatar.
      EXPECT_EQ(map->calls,
                (std::vector<std::string>{"dismissActivePopover", "reOpenUserProfilePopover"}));
      EXPECT_EQ(importer_->popoverController()->popoverContentSize(), (ui::Size{320, 480}));
      EXPECT_EQ(importer_->popoverController()->popoverArrowDirection(),
                ui::kPopoverArrowDirectionUp);
    }
    // The page's save button is found by its position in the toolbar, so a change to the order of
    // the items has to be carried over to each test that taps index 4.
    ASSERT_TRUE(ui::testing::tapBarItem(*scale->toolbarItems()[4]));
    ui::testing::pump();
    // The avatar road gives a single "scaled" answer; the unscaled photo isn't reported as "image"
    // beforehand.
    ASSERT_EQ(screen_->answers.size(), 1u);
    EXPECT_EQ(screen_->answers[0].kind, "scaled");
    EXPECT_FALSE(screen_->answers[0].pickerOnScreen);
    importer_.reset();
  }
}

// --- The library ---------------------------------------------------------------------------

TEST_F(ImageImportTest, TheLibraryPickerShowsModallyOrInAPopoverPointingUp) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    show(tablet);
    importer_->openPhotoLibraryToSelectImage();
    ui::testing::pump();
    ASSERT_TRUE(importer_->imgPicker());
    EXPECT_EQ(importer_->imgPicker()->sourceType(), ui::ImagePickerSourceType::PhotoLibrary);
    EXPECT_TRUE(libraryPickerOnScreen());
    if (tablet) {
      // For the library the popover holds the picker itself, without a navigation controller
      // around it as on the camera's road.
      EXPECT_EQ(importer_->popoverController()->contentViewController(), importer_->imgPicker());
      EXPECT_EQ(importer_->popoverController()->popoverArrowDirection(),
                ui::kPopoverArrowDirectionUp);
    }
    // Each library import makes a picker of its own.
    auto first = importer_->imgPicker();
    importer_->imagePickerControllerDidCancel(*first);
    ui::testing::pump();
    importer_->openPhotoLibraryToSelectImage();
    // The first picker is still held here, so its address can't be reused and the comparison
    // really tells two objects apart.
    EXPECT_NE(importer_->imgPicker(), first);
    importer_.reset();
  }
}

TEST_F(ImageImportTest, APlacePhotoFromTheLibraryArrivesWithoutMetadata) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    show(tablet);
    importer_->openPhotoLibraryToSelectImage();
    ui::testing::pump();
    pick(phototest::testPicture(800, 600));
    ASSERT_EQ(screen_->answers.size(), 1u);
    EXPECT_EQ(screen_->answers[0].kind, "image");
    // The metadata is absent altogether, not an empty dictionary, even though pick() passes an
    // empty info dictionary along.
    EXPECT_FALSE(screen_->answers[0].metadata);
    // The photo keeps its full width: without the avatar setting it isn't scaled.
    EXPECT_EQ(screen_->answers[0].image.width(), 800);
    EXPECT_FALSE(libraryPickerOnScreen());
    importer_.reset();
  }
}

TEST_F(ImageImportTest, AScreenThatDoesNotTakeThePhotoLeavesThePickerOpen) {
  show(false);
  // Set before the pick, so the screen answers false. The importer must take that as a refusal and
  // leave the picker up.
  screen_->takesImages = false;
  importer_->openPhotoLibraryToSelectImage();
  ui::testing::pump();
  pick(phototest::testPicture(800, 600));
  EXPECT_TRUE(screen_->answers.empty());
  EXPECT_TRUE(libraryPickerOnScreen());
}

TEST_F(ImageImportTest, CancelIsReportedAfterThePickerIsGone) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    show(tablet);
    importer_->openPhotoLibraryToSelectImage();
    ui::testing::pump();
    // Makes sure that the picker was really up; otherwise the check that it is gone at the answer
    // would prove nothing.
    ASSERT_TRUE(libraryPickerOnScreen());
    importer_->imagePickerControllerDidCancel(*importer_->imgPicker());
    ui::testing::pump();
    ASSERT_EQ(screen_->answers.size(), 1u);
    EXPECT_EQ(screen_->answers[0].kind, "cancel");
    EXPECT_FALSE(screen_->answers[0].pickerOnScreen);
    importer_.reset();
  }
}

TEST_F(ImageImportTest, AnAvatarFromTheLibraryMustBeAtLeast160PixelsASide) {
  struct Case {
    int width, height;
    bool accepted;
  };
  // One side of 159 is enough for a refusal, whichever side it is, and 160 itself is accepted.
  const Case cases[] = {{159, 400, false}, {400, 159, false}, {160, 160, true}};
  for (const bool tablet : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(tablet ? "tablet " : "phone ") + std::to_string(c.width) + "x" +
                   std::to_string(c.height));
      ui::testing::resetForTesting();
      show(tablet);
      importer_->setScaleImageForUserAvatar(true);
      importer_->openPhotoLibraryToSelectImage();
      ui::testing::pump();
      pick(phototest::testPicture(c.width, c.height));
      // Holds for both outcomes: a refused photo leads to the alert, an accepted one to the
      // scaling page, and neither reaches the asking screen yet.
      EXPECT_TRUE(screen_->answers.empty());
      if (!c.accepted) {
        // An alert without title; the picker stays open for another photo.
        auto alert = ui::testing::topAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "");
        EXPECT_EQ(alert->message(), kTooSmall);
        ASSERT_EQ(alert->numberOfButtons(), 1);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ok");
        EXPECT_TRUE(libraryPickerOnScreen());
        // The stack still holds just the asking screen, so no scaling page was pushed behind the
        // alert.
        EXPECT_EQ(nav_->viewControllers().size(), 1u);
        EXPECT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
        importer_.reset();
        continue;
      }
      EXPECT_TRUE(ui::testing::visibleAlerts().empty());
      std::shared_ptr<ORVScaleAvatarViewController> scale;
      if (tablet) {
        // The scaling page replaces the picker's page in the same popover.
        EXPECT_TRUE(libraryPickerOnScreen());
        // The picker is a navigation controller itself, and the scaling page is pushed onto its
        // stack. That is why the popover stays visible.
        scale = std::dynamic_pointer_cast<ORVScaleAvatarViewController>(
            importer_->imgPicker()->topViewController());
        EXPECT_EQ(importer_->popoverController()->popoverContentSize(), (ui::Size{320, 480}));
      } else {
        // On a phone the modal picker is dismissed first, and the page goes onto the asking
        // screen's stack.
        EXPECT_FALSE(libraryPickerOnScreen());
        scale = std::dynamic_pointer_cast<ORVScaleAvatarViewController>(nav_->topViewController());
      }
      ASSERT_TRUE(scale);
      EXPECT_EQ(scale->currentImage().width(), 160);
      // Save hands the square to the asking screen.
      ASSERT_TRUE(ui::testing::tapBarItem(*scale->toolbarItems()[4]));
      ui::testing::pump();
      ASSERT_EQ(screen_->answers.size(), 1u);
      EXPECT_EQ(screen_->answers[0].kind, "scaled");
      // The 160x160 photo comes back as 266x266, so what is delivered is the scaling page's output
      // and not the picked image.
      EXPECT_EQ(screen_->answers[0].image.width(), 266);
      EXPECT_EQ(screen_->answers[0].image.height(), 266);
      EXPECT_FALSE(screen_->answers[0].pickerOnScreen);
      importer_.reset();
    }
  }
}

TEST_F(ImageImportTest, AnAvatarPickedInTheLibraryPickerIsCheckedThenScaled) {
  // Written before the picker opens. Both photos are in one album, which gives one row in the
  // table and two items in the grid: the narrow photo at 0, the square one at 1.
  phototest::writePhotoLibrary(folder_.path(), {{"Camera Roll", "narrow.jpg", 159, 400},
                                                {"Camera Roll", "square.jpg", 160, 160}});
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    show(tablet);
    importer_->setScaleImageForUserAvatar(true);
    importer_->openPhotoLibraryToSelectImage();
    auto picker = importer_->imgPicker();
    // Looked up anew at each use, because the top page changes from the album table to the photo
    // grid and then, on a tablet, to the scaling page.
    const auto top = [&]() -> ui::View& { return *picker->topViewController()->view(); };
    // The albums, and later the photos, may arrive after the page is shown, so the test waits for
    // the expected count before it taps.
    ASSERT_TRUE(ui::testing::pumpUntil([&] {
      auto table = ui::testing::findView<ui::TableView>(top());
      return table && table->numberOfRowsInSection(0) == 1;
    }));
    // The library's bars: buttons in the dark ink that reads on the opaque
    // red bar on a phone, dark red buttons on a tablet's light bar.
    auto bar = picker->navigationBar();
    if (tablet) {
      EXPECT_EQ(bar->tintColor(), ORVBarColors::redInkOnLightBar());
    } else {
      EXPECT_EQ(bar->tintColor(), ORVBarColors::inkOnRedBar());
      EXPECT_FALSE(bar->isTranslucent());
    }
    ASSERT_TRUE(ui::testing::selectRow(*ui::testing::findView<ui::TableView>(top()), {0, 0}));
    ASSERT_TRUE(ui::testing::pumpUntil([&] {
      auto grid = ui::testing::findView<ui::CollectionView>(top());
      return grid && grid->numberOfItemsInSection(0) == 2;
    }));
    auto grid = ui::testing::findView<ui::CollectionView>(top());
    // The narrow photo, 159 wide, is one pixel short of the limit.
    ASSERT_TRUE(ui::testing::selectItem(*grid, ui::IndexPath::forItem(0, 0)));
    ui::testing::pump();
    auto alert = ui::testing::topAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), kTooSmall);
    ASSERT_TRUE(ui::testing::pressAlertButton(*alert, "Ok"));
    // Still in the grid: another photo can be chosen.
    EXPECT_TRUE(libraryPickerOnScreen());
    // The very same grid object is on top, so the picker neither went back nor rebuilt its page.
    EXPECT_EQ(ui::testing::findView<ui::CollectionView>(top()), grid);
    // The square photo, 160x160, passes. No new picker is opened for it: the refused pick must
    // have left this one usable.
    ASSERT_TRUE(ui::testing::selectItem(*grid, ui::IndexPath::forItem(1, 0)));
    std::shared_ptr<ORVScaleAvatarViewController> scale;
    ASSERT_TRUE(ui::testing::pumpUntil([&] {
      scale = std::dynamic_pointer_cast<ORVScaleAvatarViewController>(
          tablet ? picker->topViewController() : nav_->topViewController());
      return scale != nullptr;
    }));
    EXPECT_EQ(scale->currentImage().width(), 160);
    // After the pick the tablet's popover is still up with the scaling page in it, while the
    // phone's picker is gone.
    EXPECT_EQ(libraryPickerOnScreen(), tablet);
    if (tablet) {
      // The picture is written for looking at; the test checks that it could be written, not what
      // it shows.
      const std::string path = orvtest::outputDirectory("accounts") + "/scale_avatar_tablet.png";
      EXPECT_TRUE(window_->writeSnapshot(path)) << path;
    }
    // Save isn't tapped here, so the asking screen must not have heard anything yet.
    EXPECT_TRUE(screen_->answers.empty());
    importer_.reset();
  }
}

// --- orvane-capture ------------------------------------------------------------------------

TEST_F(ImageImportTest, OrvaneCapturePrintsTheBlockReadBackFromTheCameraRoll) {
  // The input is written without metadata, so each printed value has to come from the arguments.
  const std::string in = folder_.file("shot.jpg");
  ASSERT_TRUE(base::files::writeFileAtomically(
      in, *gfx::encodeJpeg(phototest::testPicture(320, 240), nlohmann::json::object())));
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  };
  // Both times are the same moment: 01:30 on 2 March at +02:00 is 23:30 UTC on 1 March, so the
  // date steps back a day. The second form has no seconds and uses Z for the offset. Without a
  // heading the direction prints as 0.
  const Case cases[] = {
      {{"--location", "-33.86,151.21", "--alt", "58", "--fix-time", "2024-03-02T01:30:00+02:00"},
       {"Latitude 33.86 S", "Longitude 151.21 E", "Altitude 58 0", "ImgDirection 0 T",
        "DateStamp 2024:03:01", "TimeStamp 23:30:00"}},
      {{"--location", "51.5,-0.12", "--alt", "-5", "--heading", "271.5", "--fix-time",
        "2024-03-01T23:30Z"},
       {"Latitude 51.5 N", "Longitude 0.12 W", "Altitude 5 1", "ImgDirection 271.5 T",
        "DateStamp 2024:03:01", "TimeStamp 23:30:00"}},
  };
  // Numbers the runs so that each writes to a path of its own, out0 and then out1. The photo
  // library folder is shared, so the second run finds the first run's photo already there.
  int run = 0;
  for (const Case& c : cases) {
    // The second argument is the position, which labels the case in a failure message.
    SCOPED_TRACE(c.arguments[1]);
    std::vector<std::string> arguments{"--photos", folder_.file("library"), "--in", in};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    const auto result = orvtest::runProgram("orvane-capture", arguments,
                                            folder_.file("out" + std::to_string(run++)),
                                            orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    for (const auto& line : c.lines)
      EXPECT_NE(result.output.find(line + "\n"), std::string::npos) << line << "\n"
                                                                    << result.output;
    // The position never reaches a log line.
    EXPECT_EQ(result.output.find("33.86,"), std::string::npos) << result.output;
  }
  // A time without its zone offset is refused.
  const auto bad = orvtest::runProgram("orvane-capture",
                                       {"--photos", folder_.file("library"), "--in", in,
                                        "--location", "1,2", "--fix-time", "2024-03-02T01:30:00"},
                                       folder_.file("bad"), orvtest::Captured::OutputAndErrors);
  // The position is well formed, so the missing offset is the reason for the refusal; the message
  // has to name it.
  EXPECT_EQ(bad.exitStatus, 2);
  EXPECT_NE(bad.output.find("zone offset"), std::string::npos) << bad.output;
}

}  // namespace
