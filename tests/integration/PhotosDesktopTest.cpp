// Place photos as a user meets them on a desktop: Porto imported and
// installed on a fresh storage, an own photo of the Palácio da Bolsa stored
// with `orvane-hub photo` (and already on the Hub); then `orvane` in its
// window under a virtual X server against the scripted Hub. The user types
// "Bolsa", picks the place and taps its callout: the gallery shows the own
// photo first, then the two of other users the Hub lists, with their
// authors. A tap opens a photo full-screen; the user zooms another's photo
// in and out, likes it and deletes the own one; back on the place screen the gallery has changed,
// and the syncs the like and the deletion start send both. The tablet does
// the same with the place in a popover.
// Screenshots in build/test-output/desktop/photos/.
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Database.h"
#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kPhotosSource = ORV_SOURCE_DIR;
const std::string kPhotosExtract = orvtest::portoExtract();
// The Palácio da Bolsa, Porto's place 360.
constexpr const char* kPhotoPlace = "900100360";

// Where the user taps, in window pixels of the phone window (640 x 1136).
constexpr int kSearchX = 320, kSearchY = 84;          // the search field
constexpr int kResultX = 250, kResultY = 190;         // the first search result
constexpr int kCalloutX = 400, kCalloutY = 500;       // the result's callout on the map
constexpr int kMapX = 320, kMapY = 560;               // the middle of the map
constexpr int kPageX = 320, kPageY = 250;             // the gallery's page, above the white band
constexpr int kViewerY = 450;                         // the full-screen photo, above its band
constexpr int kBarButtonX = 578, kBarButtonY = 1082;  // the viewer's like or delete button
constexpr int kDeleteX = 454, kDeleteY = 626;         // the question's "Delete"
constexpr int kHeartX = 594, kHeartY = 572;           // the gallery's like button
// The viewer's bars over black: the author at the top, the place, the date
// and the like button at the bottom.
constexpr int kTopBarEndY = 120, kBottomBarY = 1030;

// The tablet window at scale 1 (768 x 1024): the place opens in a popover
// beside its pin (the middle of the map), 320 wide from x 426, with the
// gallery's page at its top.
constexpr int kTabletPageX = 586, kTabletPageY = 111;
constexpr int kTabletSwipeLeftX = 455, kTabletSwipeRightX = 715;
constexpr int kTabletBarButtonX = 737, kTabletBarButtonY = 992;  // the viewer's like or delete
constexpr int kTabletDeleteX = 452, kTabletDeleteY = 543;        // the question's "Delete"
constexpr int kTabletHeartX = 723, kTabletHeartY = 286;          // the gallery's like button

// The rows answered once the like is sent (the sync at start, the place's
// photos, the like's sync and the like).
constexpr std::size_t kLikeSentRows = 22;

enum Colour { kNone, kRed, kGreen, kBlue };

// The colour of the photo at column `x` of row `y`.
Colour photoColour(const gfx::Image& shot, int y = kPageY, int x = kPageX) {
  if (shot.isNull()) return kNone;
  const gfx::Rgba8 p = shot.pixel(x, y);
  if (p.r > 150 && p.g < 90 && p.b < 90) return kRed;
  if (p.g > 120 && p.r < 90 && p.b < 110) return kGreen;
  if (p.b > 150 && p.r < 90 && p.g < 120) return kBlue;
  return kNone;
}

// The light pixels (the bars' texts, author's picture and buttons) between
// rows `y0` and `y1`; none where the viewer shows black.
int lightPixels(const gfx::Image& shot, int y0, int y1) {
  int light = 0;
  if (shot.isNull()) return 0;
  for (int y = y0; y < y1; y += 2) {
    for (int x = 0; x < shot.width(); x += 2) {
      const gfx::Rgba8 p = shot.pixel(x, y);
      if (p.r > 150 && p.g > 150 && p.b > 150) ++light;
    }
  }
  return light;
}

// A photo of one colour with a white band, as a camera would not take it but
// as a screenshot tells apart.
std::string photoBytes(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  auto context = gfx::BitmapContext::create(width, height, gfx::BitmapFormat::RGBX);
  context->setFillColor(gfx::Color::rgb255(r, g, b));
  context->fillRect({0, 0, static_cast<double>(width), static_cast<double>(height)});
  context->setFillColor(gfx::Color::rgb255(250, 250, 250));
  context->fillRect({0, height * 0.45, static_cast<double>(width), height * 0.1});
  return gfx::encodeJpeg(context->makeImage()).value_or("");
}

// The rows the account's sync at start answers.
constexpr std::size_t kStartRows = 12;

class PhotosDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kPhotosExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kPhotosExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
  }

  orvtest::ToolRun hubTool(const std::vector<std::string>& words, const std::string& logName) {
    std::vector<std::string> arguments{
        "--storage", storage_, "--resources", orvtest::packageResources(), "--map", "9001"};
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
    ASSERT_TRUE(base::files::writeFileAtomically(own, photoBytes(1600, 1200, 200, 40, 40)));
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
            root + "/" + kind + "/" + name, photoBytes(w, h, static_cast<std::uint8_t>(colour[0]),
                                                       static_cast<std::uint8_t>(colour[1]),
                                                       static_cast<std::uint8_t>(colour[2]))));
      }
    }
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "photos/" + name);
    return shot;
  }
  gfx::Image clickAndCapture(orvtest::DesktopProgram& program, int x, int y,
                             const std::string& name) {
    // A settled picture taken right after the click may still show the
    // window before it answered, on a busy machine.
    orvtest::clickAndWaitForChange(program, x, y, 20);
    return steady(program, name);
  }
  // Swipes the gallery at row `y` (between `leftX` and `rightX`) until its
  // page shows the photo of `colour` midway between them: the pages hold red, green and blue in
  // this order. The gallery is built again once the Hub's list of the
  // place's photos has been merged, which puts it back on its first page,
  // and a swipe under load can carry it one page too far, more than once in
  // a row; either is seen on the page and swiped again, as a user would.
  gfx::Image swipeTo(orvtest::DesktopProgram& program, int leftX, int rightX, int y, Colour colour,
                     const std::string& name) {
    gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    for (int attempt = 0; attempt < 10 && !shot.isNull(); ++attempt) {
      const Colour shown = photoColour(shot, y, (leftX + rightX) / 2);
      if (shown == colour) break;
      const gfx::Image before = shot;
      if (shown < colour) {
        program.drag(rightX, y, leftX, y);
      } else {
        program.drag(leftX, y, rightX, y);
      }
      // A busy program may draw nothing for a while: a picture that merely
      // stays the same is no proof that the swipe was seen, and swiping again
      // then would carry the gallery two pages.
      orvtest::pollUntil(15, [&] {
        const gfx::Image now = program.capture();
        return !now.isNull() &&
               orvtest::changedPixels(before, now, 0, 0, now.width(), now.height()) > 500;
      });
      shot = program.captureWhenSteady(30, 0.5, 3);
    }
    return steady(program, name);
  }

  // A click, then the settled picture once the gallery's page at row `y`
  // shows the photo of `colour`: after a deletion the viewer closes and the
  // gallery is built again, which under load takes longer than one settled
  // picture of the closing viewer.
  gfx::Image clickUntilGallery(orvtest::DesktopProgram& program, int x, int y, int pageX, int pageY,
                               Colour colour, const std::string& name) {
    program.click(x, y);
    orvtest::pollUntil(30, [&] { return photoColour(program.capture(), pageY, pageX) == colour; });
    return steady(program, name);
  }

  // A click on a gallery's page, then the viewer it opens once it shows the
  // photo of `colour` at row `photoY` on black (black above it, halfway up):
  // the photo is read and decoded on a worker, which may take longer than
  // the viewer's spinner takes to look settled.
  gfx::Image openViewer(orvtest::DesktopProgram& program, int x, int y, int photoY, Colour colour,
                        const std::string& name) {
    program.click(x, y);
    orvtest::pollUntil(30, [&] {
      const gfx::Image shot = program.capture();
      if (photoColour(shot, photoY) != colour) return false;
      const gfx::Rgba8 above = shot.pixel(kPageX, photoY / 2);
      return above.r < 30 && above.g < 30 && above.b < 30;
    });
    return steady(program, name);
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
};

TEST_F(PhotosDesktopTest, OnAPhoneTheGalleryShowsOwnAndHubPhotosAndSendsALikeAndADeletion) {
  ASSERT_NO_FATAL_FAILURE(installPortoWithAPhoto());
  auto peer = orvtest::HubPeerProgram::start(kPhotosSource + "/tests/data/hub/photos-desktop.json");
  ASSERT_TRUE(peer) << peer.error();
  std::string problem;
  auto program = orvtest::DesktopProgram::start(
      *server_, "orvane",
      {"--storage", storage_, "--resources", orvtest::packageResources(), "--network", "wifi",
       "--hub-url", (*peer)->url()},
      dir_.file("orvane.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  // The account's sync at start.
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kStartRows; }))
      << (*peer)->output() << program->log();
  steady(*program, "phone-1-porto");
  ASSERT_TRUE(program->zoomInWithDoubleClicks(kMapX, kMapY, 3));
  program->click(kSearchX, kSearchY);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  steady(*program, "phone-2-search");
  clickAndCapture(*program, kResultX, kResultY, "phone-3-result");
  clickAndCapture(*program, kCalloutX, kCalloutY, "phone-4-place");
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kStartRows + 1; }))
      << (*peer)->output() << program->log();
  // The gallery: the own photo first (red), then the Hub's, newest first:
  // Rui Costa's (green), then Ana's (blue).
  const gfx::Image gallery = steady(*program, "phone-5-gallery");
  EXPECT_EQ(photoColour(gallery), kRed);
  EXPECT_EQ(photoColour(swipeTo(*program, 80, 560, kPageY, kGreen, "phone-6-hub-photo")), kGreen);

  // Rui Costa's photo full-screen: the like fills the heart and starts a
  // sync, which sends it.
  const gfx::Image viewer =
      openViewer(*program, kPageX, kPageY, kViewerY, kGreen, "phone-7-viewer");
  EXPECT_EQ(photoColour(viewer, kViewerY), kGreen);
  EXPECT_GT(lightPixels(viewer, 0, kTopBarEndY), 100) << "no author at the top";
  EXPECT_GT(lightPixels(viewer, kBottomBarY, 1136), 100) << "no place or button at the bottom";
  // Zoomed in (the wheel over the photo pinches it), both bars slide away;
  // zoomed out to the fitted size, they come back.
  program->wheel(kPageX, kViewerY, 1);
  const gfx::Image zoomed = steady(*program, "phone-7a-zoomed");
  EXPECT_EQ(photoColour(zoomed, kViewerY), kGreen);
  EXPECT_EQ(lightPixels(zoomed, 0, kTopBarEndY), 0) << "the top bar stayed";
  EXPECT_EQ(lightPixels(zoomed, kBottomBarY, 1136), 0) << "the bottom bar stayed";
  program->wheel(kPageX, kViewerY, -2);
  const gfx::Image fitted = steady(*program, "phone-7b-zoomed-out");
  EXPECT_EQ(photoColour(fitted, kViewerY), kGreen);
  EXPECT_GT(lightPixels(fitted, 0, kTopBarEndY), 100) << "the top bar did not return";
  EXPECT_GT(lightPixels(fitted, kBottomBarY, 1136), 100) << "the bottom bar did not return";
  clickAndCapture(*program, kBarButtonX, kBarButtonY, "phone-8-liked");
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kLikeSentRows; }))
      << (*peer)->output() << program->log();
  clickAndCapture(*program, kPageX, kViewerY, "phone-9-gallery-liked");

  // The own photo full-screen: deleted after the question.
  EXPECT_EQ(photoColour(swipeTo(*program, 80, 560, kPageY, kRed, "phone-10-own-photo")), kRed);
  EXPECT_EQ(photoColour(openViewer(*program, kPageX, kPageY, kViewerY, kRed, "phone-11-own-viewer"),
                        kViewerY),
            kRed);
  clickAndCapture(*program, kBarButtonX, kBarButtonY, "phone-12-delete-question");
  // The viewer closes by itself; the gallery begins with Rui Costa's photo,
  // its heart filled: "1 / 2".
  const gfx::Image changed = clickUntilGallery(*program, kDeleteX, kDeleteY, kPageX, kPageY, kGreen,
                                               "phone-13-gallery-changed");
  EXPECT_EQ(photoColour(changed), kGreen);
  const gfx::Rgba8 heart = changed.isNull() ? gfx::Rgba8{} : changed.pixel(kHeartX, kHeartY);
  EXPECT_TRUE(heart.r > 200 && heart.g < 110 && heart.b < 110)
      << "the liked photo's heart is not filled";
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from poi_image where poiimagehubid=950"),
            0);
  EXPECT_EQ(orvtest::hubValue(storage_,
                              "select count(*) from poi_image where poiimagehubid=901 and "
                              "poilikedbymyself=1 and poi_image_persistState=0"),
            1);

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

TEST_F(PhotosDesktopTest, OnATabletTheGalleryShowsOwnAndHubPhotosAndSendsALikeAndADeletion) {
  ASSERT_NO_FATAL_FAILURE(installPortoWithAPhoto());
  auto peer = orvtest::HubPeerProgram::start(kPhotosSource + "/tests/data/hub/photos-desktop.json");
  ASSERT_TRUE(peer) << peer.error();
  std::string problem;
  auto program = orvtest::DesktopProgram::start(
      *server_, "orvane",
      {"--storage", storage_, "--resources", orvtest::packageResources(), "--network", "wifi",
       "--hub-url", (*peer)->url(), "--idiom", "tablet", "--window-scale", "1"},
      dir_.file("orvane-tablet.log"), &problem);
  ASSERT_TRUE(program) << problem;
  ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kStartRows; }))
      << (*peer)->output() << program->log();
  steady(*program, "tablet-1-porto");
  ASSERT_TRUE(program->zoomInWithDoubleClicks(384, 560, 3));
  program->click(224, 42);
  program->captureWhenSteady(20, 0.3);
  program->typeText("Bolsa");
  steady(*program, "tablet-2-search");
  clickAndCapture(*program, 240, 104, "tablet-3-result");
  clickAndCapture(*program, 376, 452, "tablet-4-place");
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kStartRows + 1; }))
      << (*peer)->output() << program->log();
  // The popover's gallery, between its title bar and the place's name: the
  // own photo first (red), then Rui Costa's (green).
  EXPECT_EQ(photoColour(steady(*program, "tablet-5-gallery"), kTabletPageY, kTabletPageX), kRed);
  EXPECT_EQ(photoColour(swipeTo(*program, kTabletSwipeLeftX, kTabletSwipeRightX, kTabletPageY,
                                kGreen, "tablet-6-hub-photo"),
                        kTabletPageY, kTabletPageX),
            kGreen);
  // Rui Costa's photo full-screen over the whole window, its heart at the
  // bottom right: the like starts a sync, which sends it.
  EXPECT_EQ(
      photoColour(openViewer(*program, kTabletPageX, kTabletPageY, 300, kGreen, "tablet-7-viewer"),
                  300),
      kGreen);
  clickAndCapture(*program, kTabletBarButtonX, kTabletBarButtonY, "tablet-8-liked");
  EXPECT_TRUE(orvtest::pollUntil(30, [&] { return (*peer)->answered() >= kLikeSentRows; }))
      << (*peer)->output() << program->log();
  clickAndCapture(*program, kPageX, 300, "tablet-9-gallery-liked");

  // The own photo full-screen, its delete button where the heart was:
  // deleted after the question.
  EXPECT_EQ(photoColour(swipeTo(*program, kTabletSwipeLeftX, kTabletSwipeRightX, kTabletPageY, kRed,
                                "tablet-10-own-photo"),
                        kTabletPageY, kTabletPageX),
            kRed);
  EXPECT_EQ(
      photoColour(
          openViewer(*program, kTabletPageX, kTabletPageY, 300, kRed, "tablet-11-own-viewer"), 300),
      kRed);
  clickAndCapture(*program, kTabletBarButtonX, kTabletBarButtonY, "tablet-12-delete-question");
  // The viewer closes by itself; back in the popover the gallery begins
  // with Rui Costa's photo, its heart filled: "1 / 2".
  const gfx::Image changed =
      clickUntilGallery(*program, kTabletDeleteX, kTabletDeleteY, kTabletPageX, kTabletPageY,
                        kGreen, "tablet-13-gallery-changed");
  EXPECT_EQ(photoColour(changed, kTabletPageY, kTabletPageX), kGreen);
  const gfx::Rgba8 heart =
      changed.isNull() ? gfx::Rgba8{} : changed.pixel(kTabletHeartX, kTabletHeartY);
  EXPECT_TRUE(heart.r > 200 && heart.g < 110 && heart.b < 110)
      << "the liked photo's heart is not filled";
  // The deletion's sync sends it: "POST user/delete/poiImage/950", the
  // table's last row.
  EXPECT_TRUE((*peer)->waitUntilAllAnswered(30))
      << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
      << (*peer)->output() << program->log();
  EXPECT_EQ(orvtest::hubValue(storage_, "select count(*) from poi_image where poiimagehubid=950"),
            0);
  EXPECT_EQ(orvtest::hubValue(storage_,
                              "select count(*) from poi_image where poiimagehubid=901 and "
                              "poilikedbymyself=1 and poi_image_persistState=0"),
            1);

  program->close();
  EXPECT_EQ(program->waitForExit(60), 0) << program->log();
  (*peer)->stop();
  EXPECT_EQ((*peer)->answered(), (*peer)->rowCount()) << (*peer)->output();
  for (const std::string& failure : (*peer)->failures()) {
    EXPECT_EQ(failure.find("FAILED: row"), std::string::npos) << (*peer)->output();
  }
}

}  // namespace
