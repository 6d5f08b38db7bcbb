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
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageIO.h"
#include "support/DesktopProgram.h"
#include "support/HubPeerProgram.h"
#include "support/PhotoLibraryFixture.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/XvfbServer.h"

namespace {

const std::string kImportSource = ORV_SOURCE_DIR;
const std::string kImportExtract = orvtest::portoExtract();

// The rows answered by the account's sync at start, and with the place's
// photo list.
constexpr std::size_t kImportStartRows = 15;
constexpr std::size_t kImportPlaceRows = 16;

// Where the user taps, in window pixels, on each device.
struct Taps {
  const char* device;
  std::vector<std::string> options;      // the program's
  std::vector<std::string> toolOptions;  // orvane-screen's
  int zoomX, zoomY;
  int searchX, searchY;
  int resultX, resultY;
  int calloutX, calloutY;
  int addPhotoX, addPhotoY;
  int backX, backY;
  int portoX, portoY;                // the "Porto" album in the list
  int portoPictureX, portoPictureY;  // its picture
  int photoX, photoY;                // the first photo of the grid
  int useX, useY;
  int previewX, previewY;              // inside the preview
  int galleryX, galleryY;              // the gallery's page on the place screen
  int uploaderWhiteX, uploaderWhiteY;  // white in the uploader's album bar, not before
};

const Taps kPhone{.device = "phone",
                  .options = {},
                  .toolOptions = {},
                  .zoomX = 320,
                  .zoomY = 560,
                  .searchX = 320,
                  .searchY = 84,
                  .resultX = 250,
                  .resultY = 190,
                  .calloutX = 400,
                  .calloutY = 500,
                  .addPhotoX = 320,
                  .addPhotoY = 990,
                  .backX = 60,
                  .backY = 172,
                  .portoX = 320,
                  .portoY = 392,
                  .portoPictureX = 60,
                  .portoPictureY = 370,
                  .photoX = 80,
                  .photoY = 250,
                  .useX = 590,
                  .useY = 84,
                  .previewX = 320,
                  .previewY = 300,
                  .galleryX = 320,
                  .galleryY = 250,
                  .uploaderWhiteX = 600,
                  .uploaderWhiteY = 172};
// The tablet window at scale 1 (768 x 1024): the place opens in a popover
// below its callout.
const Taps kTablet{.device = "tablet",
                   .options = {"--idiom", "tablet", "--window-scale", "1"},
                   .toolOptions = {"--idiom", "tablet"},
                   .zoomX = 384,
                   .zoomY = 560,
                   .searchX = 224,
                   .searchY = 42,
                   .resultX = 240,
                   .resultY = 104,
                   .calloutX = 376,
                   .calloutY = 452,
                   .addPhotoX = 391,
                   .addPhotoY = 986,
                   .backX = 30,
                   .backY = 86,
                   .portoX = 300,
                   .portoY = 180,
                   .portoPictureX = 280,
                   .portoPictureY = 180,
                   .photoX = 80,
                   .photoY = 180,
                   .useX = 735,
                   .useY = 42,
                   .previewX = 384,
                   .previewY = 300,
                   .galleryX = 320,
                   .galleryY = 620,
                   .uploaderWhiteX = 700,
                   .uploaderWhiteY = 86};

bool isWhite(const gfx::Image& shot, int x, int y) {
  if (shot.isNull()) return false;
  const gfx::Rgba8 p = shot.pixel(x, y);
  return p.r > 240 && p.g > 240 && p.b > 240;
}

bool isRed(const gfx::Image& shot, int x, int y) {
  if (shot.isNull()) return false;
  const gfx::Rgba8 p = shot.pixel(x, y);
  return p.r > 150 && p.g < 90 && p.b < 90;
}

class PhotoImportDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!base::files::exists(kImportExtract)) {
      GTEST_SKIP() << "no OpenStreetMap extract at " << kImportExtract;
    }
    auto server = orvtest::XvfbServer::start(1400, 1400);
    ASSERT_TRUE(server) << "the test needs a virtual X server: " << server.error();
    server_ = std::move(*server);
    storage_ = dir_.file("storage");
    ASSERT_TRUE(base::files::createDirectories(storage_ + "/Documents"));
    ASSERT_EQ(orvtest::importAndInstallPorto(storage_, dir_.path()), "");
    ASSERT_EQ(orvtest::answerUsageQuestionBeforehand(storage_), "");
    // The library: the camera roll with a photo large enough and one too
    // small, and the Porto album with the red photo of the Palácio.
    library_ = dir_.file("Pictures");
    phototest::writePhotoLibrary(library_, {{"Camera Roll", "small.jpg", 400, 300},
                                            {"Camera Roll", "street.jpg", 1200, 900},
                                            {
                                                "Porto",
                                                "river.jpg",
                                                1024,
                                                768,
                                            }});
    auto context = gfx::BitmapContext::create(1600, 1200, gfx::BitmapFormat::RGBX);
    context->setFillColor(gfx::Color::rgb255(200, 40, 40));
    context->fillRect({0, 0, 1600, 1200});
    context->setFillColor(gfx::Color::rgb255(250, 250, 250));
    context->fillRect({0, 540, 1600, 120});
    const auto red = gfx::encodeJpeg(context->makeImage());
    ASSERT_TRUE(red);
    ASSERT_TRUE(base::files::writeFileAtomically(library_ + "/Porto/bolsa.jpg", *red));
  }

  gfx::Image steady(orvtest::DesktopProgram& program, const std::string& name) {
    const gfx::Image shot = program.captureWhenSteady(30, 0.5, 3);
    EXPECT_FALSE(shot.isNull()) << "the picture did not settle: " << name;
    if (!shot.isNull()) orvtest::saveScreenshot(shot, "photoimport/" + name);
    return shot;
  }
  gfx::Image clickAndCapture(orvtest::DesktopProgram& program, int x, int y,
                             const std::string& name) {
    // A settled picture taken right after the click may still show the
    // window before it answered, on a busy machine.
    orvtest::clickAndWaitForChange(program, x, y, 20);
    return steady(program, name);
  }
  // Clicks, then waits until the window shows what the click leads to (the
  // program under the sanitizers can take long), and keeps the settled
  // picture. A screen may show it for a moment and then redraw without it
  // while it settles (the gallery is rebuilt when the photo's sync ends and
  // loads its pictures in the background), so the wait goes on until a
  // settled picture shows it.
  template <typename Shows>
  gfx::Image clickUntil(orvtest::DesktopProgram& program, int x, int y, Shows shows,
                        const std::string& name) {
    program.click(x, y);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    for (;;) {
      // Captures twice a second: each takes the X server's time from the
      // program's drawing.
      while (!shows(program.capture()) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
      gfx::Image shot = steady(program, name);
      if (shows(shot) || std::chrono::steady_clock::now() >= end) return shot;
    }
  }

  void addAPhoto(const Taps& taps) {
    auto peer =
        orvtest::HubPeerProgram::start(kImportSource + "/tests/data/hub/photoimport-desktop.json");
    ASSERT_TRUE(peer) << peer.error();
    std::vector<std::string> arguments{
        "--storage", storage_, "--resources", orvtest::packageResources(),
        "--network", "wifi",   "--hub-url",   (*peer)->url(),
        "--photos",  library_};
    arguments.insert(arguments.end(), taps.options.begin(), taps.options.end());
    std::string problem;
    const std::string device = taps.device;
    auto program = orvtest::DesktopProgram::start(*server_, "orvane", arguments,
                                                  dir_.file("orvane-" + device + ".log"), &problem);
    ASSERT_TRUE(program) << problem;
    ASSERT_TRUE(program->waitForWindow("Orvane", 60)) << program->log();
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kImportStartRows; }))
        << (*peer)->output() << program->log();
    steady(*program, device + "-1-porto");
    ASSERT_TRUE(program->zoomInWithDoubleClicks(taps.zoomX, taps.zoomY, 3));
    program->click(taps.searchX, taps.searchY);
    program->captureWhenSteady(20, 0.3);
    program->typeText("Bolsa");
    steady(*program, device + "-2-search");
    clickAndCapture(*program, taps.resultX, taps.resultY, device + "-3-result");
    clickAndCapture(*program, taps.calloutX, taps.calloutY, device + "-4-place");
    // On a loaded machine the place screen can take a minute to ask for its photos.
    EXPECT_TRUE(orvtest::pollUntil(120, [&] { return (*peer)->answered() >= kImportPlaceRows; }))
        << (*peer)->output() << program->log();

    // "Add Photo": the albums are read in the background, then the uploader
    // opens on the camera roll's photo (the small one is not offered).
    const auto albumBar = [&](const gfx::Image& shot) {
      return isWhite(shot, taps.uploaderWhiteX, taps.uploaderWhiteY);
    };
    EXPECT_TRUE(albumBar(
        clickUntil(*program, taps.addPhotoX, taps.addPhotoY, albumBar, device + "-5-uploader")))
        << "the uploader did not open\n"
        << program->log();
    // Back: the album list, the Porto album with the red photo's picture.
    const auto portoRow = [&](const gfx::Image& shot) {
      return isRed(shot, taps.portoPictureX, taps.portoPictureY);
    };
    EXPECT_TRUE(
        portoRow(clickUntil(*program, taps.backX, taps.backY, portoRow, device + "-6-albums")))
        << "no album list";
    // "Porto": its grid, the red photo first (the newest).
    const auto firstCell = [&](const gfx::Image& shot) {
      return isRed(shot, taps.photoX, taps.photoY);
    };
    EXPECT_TRUE(firstCell(
        clickUntil(*program, taps.portoX, taps.portoY, firstCell, device + "-7-porto-grid")))
        << "no Porto grid";
    // The red photo chosen: the preview shows it above the grid.
    const auto preview = [&](const gfx::Image& shot) {
      return isRed(shot, taps.previewX, taps.previewY);
    };
    EXPECT_TRUE(
        preview(clickUntil(*program, taps.photoX, taps.photoY, preview, device + "-8-chosen")))
        << "the preview does not show the photo";
    // "Use": back on the place screen, whose gallery shows the new photo.
    const auto gallery = [&](const gfx::Image& shot) {
      return isRed(shot, taps.galleryX, taps.galleryY);
    };
    EXPECT_TRUE(gallery(clickUntil(*program, taps.useX, taps.useY, gallery, device + "-9-gallery")))
        << "the gallery does not show the photo\n"
        << (*peer)->output() << program->log();

    // The push the photo started sends the place, then uploads the photo.
    EXPECT_TRUE((*peer)->waitUntilAllAnswered(60))
        << (*peer)->answered() << " of " << (*peer)->rowCount() << " rows answered:\n"
        << (*peer)->output() << program->log();
    EXPECT_EQ(orvtest::hubValue(storage_,
                                "select count(*) from poi_image where poiimagehubid=960 and "
                                "poi_image_persistState=0"),
              1);
    program->close();
    EXPECT_EQ(program->waitForExit(60), 0) << program->log();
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
        orvtest::packageResources(),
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
        orvtest::outputDirectory("desktop") + "/photoimport/" + device + "-10-tool.png"};
    words.insert(words.end(), taps.toolOptions.begin(), taps.toolOptions.end());
    const orvtest::ToolRun tool =
        orvtest::runProgram("orvane-screen", words, dir_.file("screen-" + device + ".log"),
                            orvtest::Captured::OutputAndErrors);
    EXPECT_EQ(tool.exitStatus, 0) << tool.output;
    for (const char* line : {"albums:\n  Camera Roll: 2\n  Porto: 2\n", "opened: Porto\n",
                             "chosen: Porto/bolsa.jpg 1600 x 1200\n", "uploader: closed\n",
                             "(2 photos of the place)\n"}) {
      EXPECT_NE(tool.output.find(line), std::string::npos) << line << "\n" << tool.output;
    }
  }

  orvtest::TempDir dir_;
  std::unique_ptr<orvtest::XvfbServer> server_;
  std::string storage_;
  std::string library_;
};

TEST_F(PhotoImportDesktopTest, OnAPhoneAPhotoFromTheLibraryIsAddedToThePlaceAndUploaded) {
  addAPhoto(kPhone);
}

TEST_F(PhotoImportDesktopTest, OnATabletAPhotoFromTheLibraryIsAddedToThePlaceAndUploaded) {
  addAPhoto(kTablet);
}

}  // namespace
