// Place photos as a user meets them on a desktop: Porto imported and
// installed on a fresh storage, an own photo of the Palácio da Bolsa stored
// with `orvane-hub photo` (and already on the Hub); then `orvane` in its
// window under a virtual X server against the scripted Hub. The user types
// "Bolsa", picks the place and taps its callout: the gallery shows the own
// photo first, then the two of other users the Hub lists, with their
// authors. A tap opens a photo full-screen; the user zooms another's photo
// in and out, likes it and deletes the own one; back on the place screen
// the gallery has changed, and the syncs the like and the deletion start
// send both. The tablet does the same with the place in a popover.
// Screenshots in build/test-output/desktop/photos/.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/Image.h"
#include "support/BuildPaths.h"
#include "support/DesktopControl.h"
#include "support/DesktopFixture.h"
#include "support/DesktopPictures.h"
#include "support/DesktopProgram.h"
#include "support/DesktopStorage.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"

namespace {

const std::string kPhotosSource = ORV_SOURCE_DIR;
const std::string kPhotosExtract = orvtest::portoExtract();
// The Palácio da Bolsa, Porto's place 360.
constexpr const char* kPhotoPlace = "900100360";

// The rows the account's sync at start answers; with the place's photos;
// once the like is sent (the like's sync and the like).
constexpr std::size_t kStartRows = 12;
constexpr std::size_t kPlaceRows = 13;
constexpr std::size_t kLikeSentRows = 22;

// Each device: the program's options and the window's pixels per point.
// The phone zooms the full-screen photo too (the tablet's top bar stays
// when it zooms).
struct Device {
  const char* name;
  std::vector<std::string> options;
  int scale;
  bool zoom;
};
const Device kPhone{.name = "phone", .options = {}, .scale = 2, .zoom = true};
// The tablet window at scale 1: the place opens in a popover beside its pin.
const Device kTablet{.name = "tablet",
                     .options = {"--idiom", "tablet", "--window-scale", "1"},
                     .scale = 1,
                     .zoom = false};

enum Colour { kNone, kRed, kGreen, kBlue };

Colour colourAt(const gfx::Image& shot, int x, int y) {
  if (shot.isNull() || x < 0 || y < 0 || x >= shot.width() || y >= shot.height()) return kNone;
  const gfx::Rgba8 p = shot.pixel(x, y);
  if (p.r > 150 && p.g < 90 && p.b < 90) return kRed;
  if (p.g > 120 && p.r < 90 && p.b < 110) return kGreen;
  if (p.b > 150 && p.r < 90 && p.g < 120) return kBlue;
  return kNone;
}

// The colour of the gallery's page: its middle column, a quarter down (the
// photos' white band crosses their middle).
Colour galleryColour(const gfx::Image& shot, const orvtest::PixelBox& gallery) {
  return colourAt(shot, gallery.x + gallery.width / 2, gallery.y + gallery.height / 4);
}

// The colour of the full-screen photo, fitted to the width of the viewer and
// centred in it: above its band, halfway up its upper half.
Colour viewerColour(const gfx::Image& shot, const orvtest::PixelBox& viewer) {
  const int photoHeight = viewer.width * 3 / 4;
  return colourAt(shot, viewer.x + viewer.width / 2,
                  viewer.y + viewer.height / 2 - photoHeight / 4);
}

// Pixels of the filled heart's red in a box of the picture.
int heartRedPixels(const gfx::Image& shot, const orvtest::PixelBox& box) {
  int red = 0;
  if (shot.isNull()) return 0;
  for (int y = box.y; y < box.y + box.height && y < shot.height(); ++y) {
    for (int x = box.x; x < box.x + box.width && x < shot.width(); ++x) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 200 && p.g < 110 && p.b < 110) ++red;
    }
  }
  return red;
}

class PhotosDesktopTest : public orvtest::DesktopFixture {
 protected:
  PhotosDesktopTest() : DesktopFixture("photos") {}

  void SetUp() override {
    if (!base::files::exists(kPhotosExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kPhotosExtract;
    }
    DesktopFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(installPortoWithAPhoto());
  }

  orvtest::ToolRun hubTool(const std::vector<std::string>& words, const std::string& logName) {
    std::vector<std::string> arguments{"--storage", storage_, "--resources",
                                       resources_,  "--map",  "9001"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    return orvtest::runProgram("orvane-hub", arguments, dir_.file(logName),
                               orvtest::Captured::OutputAndErrors);
  }

  // Porto installed; an own photo of the Palácio (red) stored and marked as
  // already on the Hub, as is the place; the copies of the Hub's two photos
  // (green, blue) already on the device, so that no download is asked of
  // the scripted Hub.
  void installPortoWithAPhoto() {
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    const std::string own = dir_.file("own.jpg");
    ASSERT_TRUE(
        base::files::writeFileAtomically(own, orvtest::colourPhoto(1600, 1200, 200, 40, 40, true)));
    const orvtest::ToolRun stored = hubTool({"photo", own, "--id", kPhotoPlace}, "photo.log");
    ASSERT_EQ(stored.exitStatus, 0) << stored.output;
    base::Database hub;
    ASSERT_TRUE(hub.open(storage_ + "/Documents/hub.sqlite", base::OpenMode::ReadWrite));
    ASSERT_TRUE(hub.update("update poi_image set poiimagehubid=950, poi_image_persistState=0"));
    ASSERT_TRUE(hub.update("update MapObject set Hub_MapObj_ID=473, persistState=0"));
    const std::string root = storage_ + "/Documents/poiimage";
    for (const auto& [name, colour] : std::vector<std::pair<std::string, std::vector<int>>>{
             {"hub-901.jpg", {40, 160, 60}}, {"hub-902.jpg", {40, 80, 200}}}) {
      for (const auto& [kind, w, h] : std::vector<std::tuple<std::string, int, int>>{
               {"preview", 640, 480}, {"large", 1600, 1200}}) {
        ASSERT_TRUE(base::files::createDirectories(root + "/" + kind));
        ASSERT_TRUE(base::files::writeFileAtomically(
            root + "/" + kind + "/" + name,
            orvtest::colourPhoto(w, h, static_cast<std::uint8_t>(colour[0]),
                                 static_cast<std::uint8_t>(colour[1]),
                                 static_cast<std::uint8_t>(colour[2]), true)));
      }
    }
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

  // The gallery's counter ("2 / 3"), or empty.
  static std::string counter(orvtest::ControlChannel& control) {
    const auto texts = control.texts("place.gallery.counter");
    return texts.empty() ? std::string() : texts.front();
  }

  // Swipes the gallery until its counter says `page` ("2 / 3"), as a user
  // would: the gallery is built again once the Hub's list of the place's
  // photos has been merged, which puts it back on its first page.
  static bool swipeTo(orvtest::ControlChannel& control, const Device& device,
                      const std::string& page) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (!control.waitForIdle()) return false;
      const std::string shown = counter(control);
      if (shown == page) return true;
      const auto gallery = control.frame("place.gallery");
      if (!gallery) return false;
      // Past half a page, in the direction of the page wanted.
      const double step = 0.6 * gallery->width / device.scale;
      if (!control.scroll("place.gallery", shown < page ? step : -step, 0)) return false;
    }
    return false;
  }

  // Taps the gallery's page: the viewer opens and reads the large copy on a
  // worker; true once it shows the photo.
  static bool openViewer(orvtest::ControlChannel& control) {
    return control.tapWhenShown("place.gallery") && control.waitForView("photo.view") &&
           orvtest::pollUntil(
               60, [&] { return control.waitForIdle() && !control.frame("photo.loading"); });
  }

  void likeAndDelete(const Device& device) {
    auto peer =
        orvtest::HubPeerProgram::start(kPhotosSource + "/tests/data/hub/photos-desktop.json");
    ASSERT_TRUE(peer) << peer.error();
    network_ = "wifi";
    std::vector<std::string> options{"--hub-url", (*peer)->url()};
    options.insert(options.end(), device.options.begin(), device.options.end());
    const std::string name = std::string(device.name) + "-";
    auto program = startProgram("orvane-" + name + ".log", options);
    ASSERT_TRUE(program);
    auto& control = program->control();
    const auto onScreen = [&] { return ::testing::PrintToString(control.texts()); };
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kStartRows; }))
        << (*peer)->output() << program->log();
    screenshot(*program, name + "1-porto");

    // "Bolsa", the Palácio, its callout: the place screen with its gallery.
    ASSERT_TRUE(zoomIn(*program, 3)) << control.error();
    ASSERT_TRUE(control.type("map.search", "Bolsa")) << control.error();
    ASSERT_TRUE(control.waitForView("search.result.0")) << control.error();
    screenshot(*program, name + "2-search");
    ASSERT_TRUE(control.tap("search.result.0")) << control.error();
    ASSERT_TRUE(control.waitForView("map.callout")) << control.error();
    screenshot(*program, name + "3-result");
    // The map takes the clicks on its callouts itself: the user clicks the
    // callout's body, its upper half (the pointer hangs below it).
    const auto callout = control.frame("map.callout");
    ASSERT_TRUE(callout) << control.error();
    program->click(callout->x + callout->width / 2, callout->y + callout->height / 4);
    ASSERT_TRUE(control.waitForView("place.gallery")) << control.error() << "\n" << onScreen();
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kPlaceRows; }))
        << (*peer)->output() << program->log();
    // The own photo first (red), then the Hub's, newest first: Rui Costa's
    // (green), then Ana's (blue).
    ASSERT_TRUE(control.waitForText("1 / 3")) << control.error() << "\n" << onScreen();
    EXPECT_THAT(control.texts("place.gallery.author"), ::testing::ElementsAre("Me"));
    auto gallery = control.frame("place.gallery");
    ASSERT_TRUE(gallery) << control.error();
    EXPECT_EQ(galleryColour(screenshot(*program, name + "4-gallery"), *gallery), kRed);
    ASSERT_TRUE(swipeTo(control, device, "2 / 3")) << control.error() << "\n" << onScreen();
    EXPECT_THAT(control.texts("place.gallery.author"), ::testing::ElementsAre("Rui Costa"));
    EXPECT_EQ(galleryColour(screenshot(*program, name + "5-hub-photo"), *gallery), kGreen);

    // Rui Costa's photo full-screen, with its author at the top and the
    // place and the like button at the bottom.
    ASSERT_TRUE(openViewer(control)) << control.error() << "\n" << onScreen();
    auto viewer = control.frame("photo.view");
    ASSERT_TRUE(viewer) << control.error();
    EXPECT_EQ(viewerColour(screenshot(*program, name + "6-viewer"), *viewer), kGreen);
    EXPECT_THAT(control.texts("photo.author"), ::testing::ElementsAre("Rui Costa"));
    EXPECT_THAT(control.texts("photo.bottomBar"), ::testing::Contains("Palácio da Bolsa"));
    EXPECT_TRUE(control.frame("photo.like")) << "no like button: " << onScreen();
    EXPECT_FALSE(control.frame("photo.delete")) << "another's photo offers a delete button";
    if (device.zoom) {
      // Zoomed in (the wheel over the photo pinches it), both bars slide
      // away; zoomed out to the fitted size, they come back.
      program->wheel(viewer->x + viewer->width / 2, viewer->y + viewer->height / 2, 1);
      EXPECT_TRUE(orvtest::pollUntil(60,
                                     [&] {
                                       return control.waitForIdle() &&
                                              !control.frame("photo.topBar") &&
                                              !control.frame("photo.bottomBar");
                                     }))
          << "the bars stayed: " << onScreen();
      EXPECT_EQ(viewerColour(screenshot(*program, name + "6a-zoomed"), *viewer), kGreen);
      program->wheel(viewer->x + viewer->width / 2, viewer->y + viewer->height / 2, -2);
      EXPECT_TRUE(orvtest::pollUntil(60, [&] {
        return control.waitForIdle() && control.frame("photo.topBar") &&
               control.frame("photo.bottomBar");
      })) << "the bars did not return";
      EXPECT_EQ(viewerColour(screenshot(*program, name + "6b-zoomed-out"), *viewer), kGreen);
      EXPECT_THAT(control.texts("photo.author"), ::testing::ElementsAre("Rui Costa"));
    }
    // The like fills the heart and starts a sync, which sends it.
    ASSERT_TRUE(control.tap("photo.like")) << control.error();
    ASSERT_TRUE(control.waitForIdle()) << control.error();
    screenshot(*program, name + "7-liked");
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kLikeSentRows; }))
        << (*peer)->output() << program->log();
    // A tap on the photo closes the viewer.
    ASSERT_TRUE(control.tap("photo.view")) << control.error();
    ASSERT_TRUE(control.waitForView("place.gallery")) << control.error();
    EXPECT_TRUE(orvtest::pollUntil(60, [&] {
      return control.waitForIdle() && !control.frame("photo.view");
    })) << "the viewer stayed";
    screenshot(*program, name + "8-gallery-liked");
    // Escape closes the viewer as well, and only the viewer: the place stays
    // (on the tablet the viewer covers the place's popover).
    ASSERT_TRUE(openViewer(control)) << control.error() << "\n" << onScreen();
    program->pressKey("Escape");
    EXPECT_TRUE(orvtest::pollUntil(60, [&] {
      return control.waitForIdle() && !control.frame("photo.view");
    })) << "Escape left the viewer open";
    EXPECT_TRUE(control.frame("place.gallery")) << "Escape closed the place too";

    // The own photo full-screen: its delete button instead of the heart;
    // deleted after the question.
    ASSERT_TRUE(swipeTo(control, device, "1 / 3")) << control.error() << "\n" << onScreen();
    EXPECT_THAT(control.texts("place.gallery.author"), ::testing::ElementsAre("Me"));
    gallery = control.frame("place.gallery");
    ASSERT_TRUE(gallery) << control.error();
    EXPECT_EQ(galleryColour(screenshot(*program, name + "9-own-photo"), *gallery), kRed);
    ASSERT_TRUE(openViewer(control)) << control.error() << "\n" << onScreen();
    viewer = control.frame("photo.view");
    ASSERT_TRUE(viewer) << control.error();
    EXPECT_EQ(viewerColour(screenshot(*program, name + "10-own-viewer"), *viewer), kRed);
    EXPECT_THAT(control.texts("photo.author"), ::testing::ElementsAre("Me"));
    EXPECT_FALSE(control.frame("photo.like")) << "the own photo offers a like button";
    ASSERT_TRUE(control.tap("photo.delete")) << control.error() << "\n" << onScreen();
    ASSERT_TRUE(control.waitForText("Delete this photo?")) << control.error() << "\n" << onScreen();
    screenshot(*program, name + "11-delete-question");
    ASSERT_TRUE(control.tapTitled("alert.button.", "Delete")) << control.error();
    // The viewer closes by itself; the gallery begins with Rui Costa's
    // photo, its heart filled.
    EXPECT_TRUE(orvtest::pollUntil(60,
                                   [&] {
                                     return control.waitForIdle() && !control.frame("photo.view") &&
                                            counter(control) == "1 / 2";
                                   }))
        << "the gallery did not change: " << onScreen();
    EXPECT_THAT(control.texts("place.gallery.author"), ::testing::ElementsAre("Rui Costa"));
    gallery = control.frame("place.gallery");
    const auto heart = control.frame("place.gallery.like");
    ASSERT_TRUE(gallery && heart) << control.error();
    const gfx::Image changed = screenshot(*program, name + "12-gallery-changed");
    EXPECT_EQ(galleryColour(changed, *gallery), kGreen);
    EXPECT_GT(heartRedPixels(changed, *heart), 40 * device.scale * device.scale)
        << "the liked photo's heart is not filled";
    // The deletion's sync sends it: "POST user/delete/poiImage/950", the
    // table's last row.
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(120))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    // The sync's own thread stores the Hub's answers after the Hub has sent
    // them: the stored photos are read once it has.
    EXPECT_TRUE(orvtest::pollUntil(60, [&] {
      return orvtest::hubValue(storage_,
                               "select count(*) from poi_image where poiimagehubid=950") == 0;
    })) << "the deleted photo is still stored";
    EXPECT_TRUE(orvtest::pollUntil(60, [&] {
      return orvtest::hubValue(storage_,
                               "select count(*) from poi_image where poiimagehubid=901 and "
                               "poilikedbymyself=1 and poi_image_persistState=0") == 1;
    })) << "the like is not stored as sent";

    stopProgram(*program);
    (*peer)->stop();
    EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
    for (const std::string& failure : (*peer)->failures()) {
      EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
    }
  }
};

TEST_F(PhotosDesktopTest, OnAPhoneTheGalleryShowsOwnAndHubPhotosAndSendsALikeAndADeletion) {
  likeAndDelete(kPhone);
}

TEST_F(PhotosDesktopTest, OnATabletTheGalleryShowsOwnAndHubPhotosAndSendsALikeAndADeletion) {
  likeAndDelete(kTablet);
}

}  // namespace
