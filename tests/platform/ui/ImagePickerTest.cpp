// The kit's image picker: the library's albums, an album's grid and the pick;
// Cancel; the screen of a library that cannot be read; the camera source.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "UiTestSupport.h"
#include "platform/base/SerialQueue.h"
#include "platform/device/Camera.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/RecordingCamera.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/ImagePickerController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/PhotoLibraryFixture.h"
#include "support/TempDir.h"

namespace uitest {
namespace {

using namespace ui;
namespace t = ui::testing;

// One object plays both delegate roles, since makePicker installs the same recorder as the
// picker's delegate and as its navigation delegate. Picks and their metadata go to parallel
// vectors, so index i in one belongs to index i in the other. Titles are read at the moment of the
// will-show call, so a screen has to have its title before it is shown to match the expected list.
struct PickerRecorder : ImagePickerControllerDelegate, NavigationControllerDelegate {
  void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                          const Image& image,
                                                          const nlohmann::json& metadata) override {
    picked.push_back(image);
    metadatas.push_back(metadata);
  }
  void imagePickerControllerDidCancel(ImagePickerController&) override { ++cancels; }
  void navigationControllerWillShowViewControllerAnimated(NavigationController&, ViewController& vc,
                                                          bool) override {
    willShow.push_back(vc.title());
  }
  std::vector<Image> picked;
  std::vector<nlohmann::json> metadatas;
  int cancels = 0;
  std::vector<std::string> willShow;
};

class ImagePickerTest : public UiTest {
 protected:
  // Writes five photos in three albums: three in Camera Roll, one each in Trip and Beach. The
  // sizes differ so that a test can tell from a width which photo it was given; within Camera Roll
  // the order is first.jpg, turned.jpg, last.jpg, which the item indexes 0, 1 and 2 below rely on.
  void SetUp() override {
    UiTest::SetUp();
    phototest::writePhotoLibrary(dir.path(),
                                 {
                                     {"Camera Roll", "first.jpg", 640, 480},
                                     {"Trip", "bridge.png", 800, 600},
                                     {"Camera Roll", "turned.jpg", 1024, 768, {{"Orientation", 6}}},
                                     {"Beach", "waves.jpg", 480, 640},
                                     {"Camera Roll", "last.jpg", 900, 600},
                                 });
    device::PhotoLibrary::install(std::make_shared<device::PhotoLibrary>(dir.path()));
  }
  void TearDown() override {
    // The order matters: work on the global queues is finished first, then the pump runs what it
    // left for the main loop, and only then are the library and the camera taken away. Both are
    // installed process-wide, so leaving them set would carry them into the next test.
    base::drainGlobalQueues();
    t::pump();
    device::PhotoLibrary::install(nullptr);
    device::Camera::install(nullptr);
    UiTest::TearDown();
  }

  // Hands over the recorder that is current at the time of the call. A test that wants a fresh
  // recorder for each pass must replace the member before calling this, or the picker reports to
  // the old one.
  std::shared_ptr<ImagePickerController> makePicker(ImagePickerSourceType source) {
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(source);
    picker->setPickerDelegate(recorder);
    picker->setDelegate(recorder);
    return picker;
  }
  // Looks only in the screen on top of the stack, so the result changes as the picker navigates.
  // Callers that poll check for null, because the table may not be there yet.
  std::shared_ptr<TableView> albumTable(ImagePickerController& picker) {
    return t::findView<TableView>(*picker.topViewController()->view());
  }
  std::shared_ptr<CollectionView> grid(ImagePickerController& picker) {
    return t::findView<CollectionView>(*picker.topViewController()->view());
  }
  // Waits until the grid on top shows a thumbnail in each of its cells.
  bool waitForGrid(ImagePickerController& picker, int items) {
    // The grid is looked up anew on each round, because the top screen can change while the loop
    // is pumped. Cells outside the visible area are not checked.
    return t::pumpUntil([&] {
      auto collection = grid(picker);
      if (!collection || collection->numberOfItemsInSection(0) != items) return false;
      for (const auto& cell : collection->visibleCells()) {
        auto image = t::findView<ImageView>(*cell);
        if (!image || image->image().isNull()) return false;
      }
      return true;
    });
  }
  // Cancel is expected as the right bar item of whichever screen is on top. A screen without such
  // an item gives false, which fails the caller's assertion.
  bool tapCancel(ImagePickerController& picker) {
    auto item = picker.topViewController()->navigationItem()->rightBarButtonItem();
    return item && t::tapBarItem(*item);
  }

  orvtest::TempDir dir;
  // Tests that loop over cases replace this before each picker, so counts and lists start from
  // zero in every pass.
  std::shared_ptr<PickerRecorder> recorder = std::make_shared<PickerRecorder>();
};

TEST_F(ImagePickerTest, PicksAPhotoFromAnAlbumThroughTheAlbumList) {
  // The phone pass comes first because nothing in the loop switches back from the tablet.
  for (bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    if (tablet) useTablet();
    recorder = std::make_shared<PickerRecorder>();
    auto picker = makePicker(ImagePickerSourceType::PhotoLibrary);
    auto window = showInWindow(picker);
    // Waiting for the row count alone would not do: the first row's thumbnail must have arrived
    // too, as the snapshot below shows it. The cell is tested before its image view is used, since
    // the table may have no cell for the row yet.
    ASSERT_TRUE(t::pumpUntil([&] {
      auto table = albumTable(*picker);
      return table && table->numberOfRowsInSection(0) == 3 &&
             table->cellForRowAtIndexPath({0, 0}) &&
             table->cellForRowAtIndexPath({0, 0})->imageView()->image();
    }));
    auto table = albumTable(*picker);
    // The fixture writes Trip before Beach, yet Beach is expected first, so the rows do not simply
    // follow the order of writing. The second column is the album's photo count as text.
    struct Row {
      std::string name, count;
    } rows[] = {{"Camera Roll", "3"}, {"Beach", "1"}, {"Trip", "1"}};
    for (int i = 0; i < 3; ++i) {
      auto cell = table->cellForRowAtIndexPath(IndexPath::forRow(i, 0));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->textLabel()->text(), rows[i].name);
      EXPECT_EQ(cell->detailTextLabel()->text(), rows[i].count);
    }
    const std::string device = tablet ? "tablet" : "phone";
    ASSERT_TRUE(window->writeSnapshot(outputFile("image-picker-albums-" + device + ".png")));

    ASSERT_TRUE(t::selectRow(*table, IndexPath::forRow(0, 0)));
    ASSERT_TRUE(waitForGrid(*picker, 3));
    EXPECT_EQ(picker->topViewController()->title(), "Camera Roll");
    ASSERT_TRUE(window->writeSnapshot(outputFile("image-picker-grid-" + device + ".png")));
    // The delegate set on the picker's navigation still hears of each screen.
    EXPECT_EQ(recorder->willShow, (std::vector<std::string>{"Albums", "Camera Roll"}));

    // Oldest first: the second photo is the turned one, delivered turned.
    ASSERT_TRUE(t::selectItem(*grid(*picker), IndexPath::forItem(1, 0)));
    // Nothing is pumped here between the tap and this check, so the pick has to be reported by the
    // time selectItem returns.
    ASSERT_EQ(recorder->picked.size(), 1u);
    const Image& image = recorder->picked[0];
    // The size is that of the stored pixels: EXIF orientation 6 means a quarter turn, but the
    // width stays 1024 and is not swapped with 768. The turn is carried by the orientation value
    // alone.
    EXPECT_EQ(image.width(), 1024);
    EXPECT_EQ(image.height(), 768);
    EXPECT_EQ(image.orientation(), gfx::orientationFromExif(6));
    // A library pick delivers an empty JSON object, not null, even though this photo was written
    // with an Orientation tag. The camera test below expects real metadata instead.
    EXPECT_EQ(recorder->metadatas[0], nlohmann::json::object());
    EXPECT_EQ(recorder->cancels, 0);
    window->setHidden(true);
  }
}

TEST_F(ImagePickerTest, TheSavedPhotosSourceOpensOnTheCameraRoll) {
  auto picker = makePicker(ImagePickerSourceType::SavedPhotosAlbum);
  auto window = showInWindow(picker);
  ASSERT_TRUE(waitForGrid(*picker, 3));
  // A single controller on the stack shows that the grid is the root, with no album list beneath
  // it to go back to.
  EXPECT_EQ(picker->viewControllers().size(), 1u);
  EXPECT_EQ(picker->topViewController()->title(), "Camera Roll");
  // Item 2 is last.jpg, the only photo in the fixture that is 900 wide, so the width alone
  // identifies it.
  ASSERT_TRUE(t::selectItem(*grid(*picker), IndexPath::forItem(2, 0)));
  ASSERT_EQ(recorder->picked.size(), 1u);
  EXPECT_EQ(recorder->picked[0].width(), 900);
}

TEST_F(ImagePickerTest, CancelIsReportedFromEveryScreen) {
  // Each case has two hooks: prepare changes the installed library before the picker is created,
  // and reach brings the shown picker to the screen under test, returning false if it does not get
  // there.
  struct Case {
    std::string name;
    std::function<void()> prepare;
    std::function<bool(ImagePickerController&)> reach;
  } cases[] = {
      {"album list", [] {},
       [&](ImagePickerController& picker) {
         return t::pumpUntil([&] {
           auto table = albumTable(picker);
           return table && table->numberOfRowsInSection(0) == 3;
         });
       }},
      {"album grid", [] {},
       [&](ImagePickerController& picker) {
         if (!t::pumpUntil([&] {
               auto table = albumTable(picker);
               return table && table->numberOfRowsInSection(0) == 3;
             }))
           return false;
         // Row 2 is Trip, which holds one photo, hence the wait for a grid of exactly one item.
         return t::selectRow(*albumTable(picker), IndexPath::forRow(2, 0)) &&
                waitForGrid(picker, 1);
       }},
      {"missing library",
       [&] {
         // The fixture writes nothing at this path, so a library object is installed but has no
         // folder to read. The next case differs in having no library object at all; both must end
         // on the same message.
         device::PhotoLibrary::install(std::make_shared<device::PhotoLibrary>(dir.file("gone")));
       },
       [](ImagePickerController& picker) {
         // There is no polling here, unlike the cases above: the message has to be in place as
         // soon as the picker has been shown.
         return t::findViewWithText(*picker.topViewController()->view(),
                                    "This program has no access to your photos.") != nullptr;
       }},
      {"no library installed", [] { device::PhotoLibrary::install(nullptr); },
       [](ImagePickerController& picker) {
         return t::findViewWithText(*picker.topViewController()->view(),
                                    "This program has no access to your photos.") != nullptr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The full library is put back at the start of each pass, because prepare in the last two
    // cases replaces or removes it.
    device::PhotoLibrary::install(std::make_shared<device::PhotoLibrary>(dir.path()));
    c.prepare();
    recorder = std::make_shared<PickerRecorder>();
    auto picker = makePicker(ImagePickerSourceType::PhotoLibrary);
    auto window = showInWindow(picker);
    ASSERT_TRUE(c.reach(*picker));
    if (c.name == "missing library") {
      ASSERT_TRUE(window->writeSnapshot(outputFile("image-picker-denied-phone.png")));
    }
    ASSERT_TRUE(tapCancel(*picker));
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_TRUE(recorder->picked.empty());
    window->setHidden(true);
  }
}

TEST_F(ImagePickerTest, TheCameraSourceAsksTheCameraOnceItHasAppeared) {
  device::CapturedPhoto photo{
      phototest::testPicture(320, 240).withScaleAndOrientation(1, gfx::ImageOrientation::Right),
      {{"{GPS}", {{"Latitude", 33.86}, {"LatitudeRef", "S"}}}}};
  struct Case {
    std::string name;
    bool cancels;
    ImagePickerCameraDevice device;
  } cases[] = {
      {"photo, front camera", false, ImagePickerCameraDevice::Front},
      {"photo, rear camera", false, ImagePickerCameraDevice::Rear},
      {"cancelled", true, ImagePickerCameraDevice::Rear},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new camera for each case keeps its capture list free of entries from earlier passes.
    auto camera = std::make_shared<device::RecordingCamera>(photo);
    camera->setCancels(c.cancels);
    device::Camera::install(camera);
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
    recorder = std::make_shared<PickerRecorder>();
    auto picker = makePicker(ImagePickerSourceType::Camera);
    picker->setCameraDevice(c.device);
    // Loads the view without a window, to prove that loading by itself does not start a capture.
    picker->view();
    EXPECT_TRUE(camera->captures().empty()) << "not before the picker is on screen";
    auto window = showInWindow(picker);
    // Either outcome ends the wait, so a wrong one is caught by the exact checks below and not by
    // a timeout.
    ASSERT_TRUE(t::pumpUntil([&] { return !recorder->picked.empty() || recorder->cancels > 0; }));
    // One more pump gives a second capture or a second report the chance to turn up before the
    // counts are checked.
    t::pump();
    // The camera logs one bool per capture, true for the front camera. The braces build a
    // one-element list, so Front expects {true} and Rear {false}; the cancelled case also counts
    // as one capture.
    EXPECT_EQ(camera->captures(), std::vector<bool>{c.device == ImagePickerCameraDevice::Front});
    if (c.cancels) {
      EXPECT_EQ(recorder->cancels, 1);
      EXPECT_TRUE(recorder->picked.empty());
    } else {
      ASSERT_EQ(recorder->picked.size(), 1u);
      // Pixels and orientation are compared separately, so a picker that turned the pixels and
      // reset the orientation would fail.
      EXPECT_TRUE(recorder->picked[0].samePixels(photo.image));
      EXPECT_EQ(recorder->picked[0].orientation(), gfx::ImageOrientation::Right);
      EXPECT_EQ(recorder->metadatas[0], photo.metadata);
      EXPECT_EQ(recorder->cancels, 0);
    }
    window->setHidden(true);
  }
}

TEST_F(ImagePickerTest, WithoutACameraOnlyTheLibraryIsAvailable) {
  device::Camera::install(nullptr);
  EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::PhotoLibrary));
  EXPECT_TRUE(
      ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::SavedPhotosAlbum));
  // This camera is built without a photo, and installing it is still enough for the source to
  // count as available.
  auto unavailable = std::make_shared<device::RecordingCamera>();
  device::Camera::install(unavailable);
  EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera));
}

}  // namespace
}  // namespace uitest
