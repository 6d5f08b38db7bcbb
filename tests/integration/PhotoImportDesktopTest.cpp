// Adding a place photo as a user does it on a desktop: Porto imported and
// installed on a fresh storage, a photo library written beside it (the
// camera roll, and a "Porto" album with a red photo of the Palácio; one
// photo too small to be offered); then `orvane --photos` in its window under
// a virtual X server against the scripted Hub. The user types "Bolsa", picks
// the place, taps its callout and "Add Photo": the uploader opens on the
// camera roll's photos; Back shows the album list, "Porto" its grid, a tap
// chooses the red photo and the preview shows it; "Use" ends the uploader.
// The place's gallery then shows the new own photo, and the sync the photo
// starts sends the place and uploads the photo. Phone, then tablet.
// Screenshots in build/test-output/desktop/photoimport/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/PhotoLibraryFixture.h"
#include "support/ProgramRun.h"

namespace {

const std::string kImportSource = ORV_SOURCE_DIR;
const std::string kImportExtract = orvtest::portoExtract();

// The rows answered by the account's sync at start, and with the place's
// photo list.
constexpr std::size_t kImportStartRows = 15;
constexpr std::size_t kImportPlaceRows = 16;

// Each device: the program's options, orvane-screen's, the point of the
// window (pixels) inside the uploader's preview whose colour shows the chosen
// photo, and the window's pixels per point.
struct Device {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> toolOptions;
  int previewX, previewY;
  int scale;
};

const Device kPhone{.name = "phone",
                    .options = {},
                    .toolOptions = {},
                    .previewX = 320,
                    .previewY = 300,
                    .scale = 2};
// The tablet window at scale 1 (768 x 1024): the place opens in a popover
// beside its pin; a tap on "Add Photo" scrolls it into sight if the
// popover's edge cuts it.
const Device kTablet{.name = "tablet",
                     .options = {"--idiom", "tablet", "--window-scale", "1"},
                     .toolOptions = {"--idiom", "tablet"},
                     .previewX = 384,
                     .previewY = 300,
                     .scale = 1};

bool isRed(const gfx::Image& shot, int x, int y) {
  if (shot.isNull()) return false;
  const gfx::Rgba8 p = shot.pixel(x, y);
  return p.r > 150 && p.g < 90 && p.b < 90;
}

// Whether the place screen's gallery shows the red photo: the gallery lies
// above the place's name and abstract, which lie above the row of actions,
// so the column through "Add Photo" is red 200 to 260 points above that row
// (the placeholder there is grey). Where the popover or the screen lies in
// the window comes from the channel, not from fixed pixels.
bool galleryIsRed(const gfx::Image& shot, const orvtest::PixelBox& addPhoto, int scale) {
  const int x = addPhoto.x + addPhoto.width / 2;
  int red = 0, all = 0;
  for (int y = addPhoto.y - 260 * scale; y <= addPhoto.y - 200 * scale; y += scale, ++all)
    if (y >= 0 && isRed(shot, x, y)) ++red;
  return red * 5 >= all * 4;
}

class PhotoImportDesktopTest : public orvtest::DesktopFixture {
 protected:
  PhotoImportDesktopTest() : DesktopFixture("photoimport") {}

  void SetUp() override {
    if (!base::files::exists(kImportExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kImportExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    // The library: the camera roll with a photo large enough and one too
    // small, and the Porto album with the red photo of the Palácio.
    library_ = dir_.file("Pictures");
    phototest::writePhotoLibrary(library_, {{"Camera Roll", "small.jpg", 400, 300},
                                            {"Camera Roll", "street.jpg", 1200, 900},
                                            {"Porto", "river.jpg", 1024, 768}});
    const std::string red = orvtest::colourPhoto(1600, 1200, 200, 40, 40, true);
    ASSERT_FALSE(red.empty());
    ASSERT_TRUE(base::files::writeFileAtomically(library_ + "/Porto/bolsa.jpg", red));
  }

  // Zooms the map in by `levels` with double clicks at its middle.
  static bool zoomIn(orvtest::DesktopProgram& program, int levels) {
    auto& control = program.control();
    const auto map = control.frame("map");
    if (!map) return false;
    for (int i = 0; i < levels; ++i) {
      program.click(map->x + map->width / 2, map->y + map->height / 2);
      program.click(map->x + map->width / 2, map->y + map->height / 2);
      if (!control.waitForIdle()) return false;
    }
    return true;
  }

  void addAPhoto(const Device& device) {
    auto peer =
        orvtest::HubPeerProgram::start(kImportSource + "/tests/data/hub/photoimport-desktop.json");
    ASSERT_TRUE(peer) << peer.error();
    network_ = "wifi";
    std::vector<std::string> options{"--hub-url", (*peer)->url(), "--photos", library_};
    options.insert(options.end(), device.options.begin(), device.options.end());
    const std::string name = device.name;
    auto program = startProgram("orvane-" + name + ".log", options);
    ASSERT_TRUE(program);
    auto& control = program->control();
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kImportStartRows; }))
        << (*peer)->output() << program->log();
    screenshot(*program, name + "-1-porto");
    ASSERT_TRUE(zoomIn(*program, 3)) << control.error();
    ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    screenshot(*program, name + "-2-search");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    screenshot(*program, name + "-3-result");
    // The map takes the touches over its callouts and hands a tap on one to
    // it: the click goes through the X server to the callout's body, its
    // upper half (the pointer hangs below it).
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program->click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    EXPECT_TRUE(control.waitForIdle()) << control.error();
    screenshot(*program, name + "-4-place");
    ASSERT_TRUE(control.waitForView("place.addPhoto")) << control.error() << "\n"
                                                       << ::testing::PrintToString(control.texts());
    // On a loaded machine the place screen can take a minute to ask for its photos.
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kImportPlaceRows; }))
        << (*peer)->output() << program->log();

    // "Add Photo": the albums are read in the background, then the uploader
    // opens on the camera roll's photo (the small one is not offered).
    ASSERT_TRUE(control.tap("place.addPhoto")) << control.error();
    ASSERT_TRUE(control.waitForView("photoUpload.cancel", 120))
        << "the uploader did not open: " << control.error() << "\n"
        << program->log();
    ASSERT_TRUE(control.waitForView("photoAlbum.photo.0")) << control.error();
    const gfx::Image uploader = screenshot(*program, name + "-5-uploader");
    // The library's bar buttons read on their bar, the phone's red one and
    // the tablet popover's light one (4.5:1, as text must).
    ASSERT_FALSE(uploader.isNull());
    for (const char* id : {"nav.back", "photoUpload.cancel"}) {
      const auto button = control.frame(id);
      ASSERT_TRUE(button) << control.error();
      EXPECT_GE(orvtest::inkContrast(uploader, *button), 4.5)
          << id << " is hard to read on its bar";
    }
    // Back: the album list, with the Porto album.
    ASSERT_TRUE(control.tap("nav.back")) << control.error();
    ASSERT_TRUE(control.waitForView("photoAlbums.album.1"))
        << "no album list: " << control.error() << "\n"
        << ::testing::PrintToString(control.texts());
    screenshot(*program, name + "-6-albums");
    // "Porto": its grid, the red photo first (the newest); a tap chooses it
    // and the preview shows it above the grid.
    ASSERT_TRUE(control.tapTitled("photoAlbums.album.", "Porto")) << control.error();
    ASSERT_TRUE(control.waitForView("photoAlbum.photo.1")) << "no Porto grid: " << control.error();
    screenshot(*program, name + "-7-porto-grid");
    ASSERT_TRUE(control.tap("photoAlbum.photo.0")) << control.error();
    ASSERT_TRUE(control.waitForView("photoUpload.use")) << control.error();
    EXPECT_TRUE(isRed(screenshot(*program, name + "-8-chosen"), device.previewX, device.previewY))
        << "the preview does not show the photo";
    // "Use": back on the place screen, whose gallery shows the new photo
    // once the push the photo started is answered: it sends the place, then
    // uploads the photo.
    ASSERT_TRUE(control.tap("photoUpload.use")) << control.error();
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(120))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    ASSERT_TRUE(control.waitForView("place.addPhoto")) << control.error();
    // Back up to the gallery, if the tap on "Add Photo" scrolled it away.
    ASSERT_TRUE(control.scroll("place.addPhoto", 0, -400)) << control.error();
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    const auto addPhoto = control.frame("place.addPhoto");
    ASSERT_TRUE(addPhoto) << control.error();
    EXPECT_TRUE(galleryIsRed(screenshot(*program, name + "-9-gallery"), *addPhoto, device.scale))
        << "the gallery does not show the photo\n"
        << (*peer)->output() << program->log();
    EXPECT_EQ(orvtest::hubValue(storage_,
                                "select count(*) from poi_image where poiimagehubid=960 and "
                                "poi_image_persistState=0"),
              1);
    stopProgram(*program);
    (*peer)->stop();
    EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
    for (const std::string& failure : (*peer)->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
    }

    // orvane-screen drives the same uploader headless, offline: it opens on
    // the album used last, chooses the red photo, uses it, and the place has
    // a second own photo.
    std::vector<std::string> words{
        "uploader",
        "--storage",
        storage_,
        "--resources",
        resources_,
        "--network",
        "none",
        "--map",
        "9001",
        "--id",
        "900100360",
        "--photos",
        library_,
        "--pick",
        "Porto/bolsa.jpg",
        "--use",
        "-o",
        orvtest::outputDirectory("desktop") + "/photoimport/" + name + "-10-tool.png"};
    words.insert(words.end(), device.toolOptions.begin(), device.toolOptions.end());
    const orvtest::ToolRun tool =
        orvtest::runProgram("orvane-screen", words, dir_.file("screen-" + name + ".log"),
                            orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(tool.exitStatus, 0) << tool.output;
    for (const char* line : {"albums:\n  Camera Roll: 2\n  Porto: 2\n", "opened: Porto\n",
                             "chosen: Porto/bolsa.jpg 1600 x 1200\n", "uploader: closed\n",
                             "(2 photos of the place)\n"}) {
      EXPECT_NE(tool.output.find(line), std::string::npos) << line << "\n" << tool.output;
    }
  }

  std::string library_;
};

TEST_F(PhotoImportDesktopTest, OnAPhoneAPhotoFromTheLibraryIsAddedToThePlaceAndUploaded) {
  addAPhoto(kPhone);
}

TEST_F(PhotoImportDesktopTest, OnATabletAPhotoFromTheLibraryIsAddedToThePlaceAndUploaded) {
  addAPhoto(kTablet);
}

}  // namespace
