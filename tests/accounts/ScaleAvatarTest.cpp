// The avatar scaling screen: the smallest zoom of a photo behind the 266-point
// window, the window centred in the view, the cut at the window for the
// scroll offsets, a photo smaller than the window, Save and Cancel on phone
// and tablet, and a snapshot of the screen with its veil.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "accounts/screens/ORVScaleAvatarViewController.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/ImageIO.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/BuildPaths.h"
#include "support/PhotoLibraryFixture.h"
#include "support/TempDir.h"

namespace {

// Records what the screen hands back.
class RecordingScaleDelegate : public ORVScaleAvatarViewControllerDelegate {
 public:
  void avatarScaleFinishedWithImg(const ui::Image& image) override { images.push_back(image); }
  void closeScaleAvatarPopoverView() override { ++closes; }
  std::vector<ui::Image> images;
  int closes = 0;
};

class ScaleAvatarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    delegate_ = std::make_shared<RecordingScaleDelegate>();
  }
  void TearDown() override {
    window_.reset();
    nav_.reset();
    ui::testing::resetForTesting();
    ui::testing::pump();
    ui::clearImageCache();
  }

  // A phone of 320 × 480 points, or a tablet.
  static void useIdiom(bool tablet) {
    auto& app = ui::Application::sharedApplication();
    app.setUserInterfaceIdiom(tablet ? ui::UserInterfaceIdiom::Pad : ui::UserInterfaceIdiom::Phone);
    if (!tablet) ui::Screen::mainScreen().setBounds({0, 0, 320, 480});
  }

  // The scaling screen for a photo, pushed above a plain root as the
  // importer pushes it on a phone.
  std::shared_ptr<ORVScaleAvatarViewController> push(const ui::Image& photo) {
    auto root = std::make_shared<ui::ViewController>();
    root->setTitle("Edit Profile");
    nav_ = std::make_shared<ui::NavigationController>(root);
    window_ = ui::testing::showInWindow(nav_);
    auto screen = std::make_shared<ORVScaleAvatarViewController>();
    screen->setCurrentImage(photo);
    screen->setDelegate(delegate_);
    nav_->pushViewControllerAnimated(screen, false);
    ui::testing::pump();
    ui::testing::pump();
    return screen;
  }

  // The scaling screen in a 320 × 480 page, as in the tablet's popover.
  std::shared_ptr<ORVScaleAvatarViewController> showInPage(const ui::Image& photo) {
    auto screen = std::make_shared<ORVScaleAvatarViewController>();
    screen->setCurrentImage(photo);
    screen->setDelegate(delegate_);
    nav_ = std::make_shared<ui::NavigationController>(screen);
    window_ = ui::testing::showInWindow(nav_);
    nav_->view()->setFrame({0, 0, 320, 480});
    ui::testing::pump();
    return screen;
  }

  std::shared_ptr<RecordingScaleDelegate> delegate_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(ScaleAvatarTest, TheSmallestZoomLetsThePhotoJustCoverTheWindow) {
  struct Case {
    double width, height;
    float zoom;
  };
  const Case cases[] = {
      {1000, 2000, 266.0f / 1000},  // the width fills the window: moved vertically only
      {3000, 2000, 266.0f / 2000},  // the height fills it
      {266, 266, 1},
      {160, 400, 266.0f / 160},  // smaller than the window: zoomed in
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    EXPECT_FLOAT_EQ(
        static_cast<float>(ORVScaleAvatarViewController::calcMinZoom({c.width, c.height})), c.zoom);
  }
  EXPECT_NEAR(ORVScaleAvatarViewController::calcMinZoom({1000, 2000}), 0.266, 1e-6);
  EXPECT_NEAR(ORVScaleAvatarViewController::calcMinZoom({3000, 2000}), 0.133, 1e-6);
}

TEST_F(ScaleAvatarTest, ThePhotoStartsAtItsSmallestZoomBehindTheCentredWindow) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    useIdiom(tablet);
    auto screen = tablet ? showInPage(phototest::testPicture(1000, 2000))
                         : push(phototest::testPicture(1000, 2000));
    ASSERT_EQ(screen->view()->bounds().size(), (ui::Size{320, 480}));
    EXPECT_EQ(ORVScaleAvatarViewController::windowRectInViewOfSize({320, 480}),
              (ui::Rect{27, 107, 266, 266}));
    auto scroll = screen->scalePhotoScrollView();
    EXPECT_EQ(scroll->frame(), (ui::Rect{0, 0, 320, 480}));
    const ui::EdgeInsets insets = scroll->contentInset();
    EXPECT_EQ(insets.top, 107);
    EXPECT_EQ(insets.bottom, 107);
    EXPECT_EQ(insets.left, 27);
    EXPECT_EQ(insets.right, 27);
    EXPECT_NEAR(scroll->zoomScale(), 0.266, 1e-6);
    EXPECT_NEAR(scroll->minimumZoomScale(), 0.266, 1e-6);
    EXPECT_EQ(scroll->maximumZoomScale(), 1);
    // The zoomed photo is 266 wide: only vertical moves are left.
    EXPECT_NEAR(scroll->contentSize().width, 266, 1e-3);
    EXPECT_NEAR(scroll->contentSize().height, 532, 1e-3);
    // The veil covers the view and is masked by the view's bounds plus the
    // window, filled even-odd.
    auto veil = screen->avatarOverlayBoxImageView();
    EXPECT_EQ(veil->frame(), (ui::Rect{0, 0, 320, 480}));
    EXPECT_EQ(screen->view()->subviews().back(), veil);
    ASSERT_TRUE(veil->layer().mask());
    EXPECT_EQ(veil->layer().mask()->fillRule, gfx::FillRule::EvenOdd);
    EXPECT_EQ(veil->layer().mask()->path.controlBounds(), (ui::Rect{0, 0, 320, 480}));
    // The toolbar: Cancel, "Move and Scale", Save; no navigation bar.
    EXPECT_TRUE(nav_->isNavigationBarHidden());
    EXPECT_FALSE(nav_->isToolbarHidden());
    const auto& items = screen->toolbarItems();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(ui::testing::textOf(*items[2]->customView()), "Move and Scale");
    EXPECT_EQ(items[4]->title(), "Save");
  }
}

TEST_F(ScaleAvatarTest, TheMaskPathOpensTheRoundedWindow) {
  const gfx::Path path = ORVScaleAvatarViewController::veilMaskPath({320, 480});
  // The window's subpath starts at its left edge 30 points below the top
  // and stays within the window.
  bool inWindow = false;
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const auto& e : path.elements()) {
    if (e.op == gfx::Path::Op::Move) {
      inWindow = e.p[0] == ui::Point{27, 137};
      continue;
    }
    if (!inWindow || e.op == gfx::Path::Op::Close) continue;
    const ui::Point end = e.op == gfx::Path::Op::Curve ? e.p[2] : e.p[0];
    EXPECT_GE(end.x, 27 - 1e-9);
    EXPECT_LE(end.x, 293 + 1e-9);
    EXPECT_GE(end.y, 107 - 1e-9);
    EXPECT_LE(end.y, 373 + 1e-9);
    minX = std::min(minX, end.x);
    minY = std::min(minY, end.y);
    maxX = std::max(maxX, end.x);
    maxY = std::max(maxY, end.y);
  }
  EXPECT_NEAR(minX, 27, 1e-6);
  EXPECT_NEAR(minY, 107, 1e-6);
  EXPECT_NEAR(maxX, 293, 1e-6);
  EXPECT_NEAR(maxY, 373, 1e-6);
}

TEST_F(ScaleAvatarTest, SaveCutsTheWindowOutOfTheZoomedPhoto) {
  useIdiom(false);
  // A 1000 × 2000 photo, zoomed to 0.266: 266 × 532 on screen.
  const ui::Image photo = phototest::testPicture(1000, 2000);
  struct Case {
    const char* name;
    ui::Point offset;
    ui::Rect cut;
  };
  const Case cases[] = {
      // At (0, 0) the window starts at ((W - 266) / 2, (H - 266) / 2) of the
      // zoomed photo.
      {"offset 0", {0, 0}, {27, 107, 266, 266}},
      // At minus the insets it starts at the photo's top-left corner.
      {"offset -inset", {-27, -107}, {0, 0, 266, 266}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::testing::resetForTesting();
    useIdiom(false);
    delegate_->images.clear();
    auto screen = push(photo);
    screen->scalePhotoScrollView()->setContentOffset(c.offset);
    EXPECT_EQ(screen->calcRectForImageCrop(), c.cut);
    ASSERT_TRUE(ui::testing::tapBarItem(*screen->toolbarItems()[4]));
    ui::testing::pump();
    ASSERT_EQ(delegate_->images.size(), 1u);
    const ui::Image& square = delegate_->images[0];
    // Clipped to the zoomed photo (266 wide).
    EXPECT_EQ(square.width(), 266 - static_cast<int>(c.cut.x));
    EXPECT_EQ(square.height(), 266);
    EXPECT_EQ(square.scale(), 1);
    // The photo has a dark frame: the cut at the corner begins with it, the
    // one in the middle does not.
    const auto corner = square.pixel(0, 0);
    const bool dark = corner.r < 80 && corner.g < 80 && corner.b < 80;
    EXPECT_EQ(dark, c.offset.x < 0);
    // The phone's screen leaves: the navigation bar is back.
    EXPECT_EQ(nav_->topViewController(), nav_->viewControllers().front());
    EXPECT_FALSE(nav_->isNavigationBarHidden());
    EXPECT_TRUE(nav_->isToolbarHidden());
  }
}

TEST_F(ScaleAvatarTest, APhotoSmallerThanTheWindowStillCoversItAndTheCutStaysInsideIt) {
  useIdiom(false);
  auto screen = push(phototest::testPicture(160, 400));
  auto scroll = screen->scalePhotoScrollView();
  const double zoom = 266.0 / 160;
  EXPECT_NEAR(scroll->minimumZoomScale(), zoom, 1e-5);
  EXPECT_NEAR(scroll->maximumZoomScale(), zoom, 1e-5);
  EXPECT_NEAR(scroll->zoomScale(), zoom, 1e-5);
  // The window pushed half beyond the photo's left edge: the cut is only
  // the part inside the photo.
  scroll->setContentOffset({-27 - 100, -107});
  ASSERT_TRUE(ui::testing::tapBarItem(*screen->toolbarItems()[4]));
  ui::testing::pump();
  ASSERT_EQ(delegate_->images.size(), 1u);
  EXPECT_EQ(delegate_->images[0].width(), 166);
  EXPECT_EQ(delegate_->images[0].height(), 266);
}

TEST_F(ScaleAvatarTest, CancelReturnsNothing) {
  for (const bool tablet : {false, true}) {
    SCOPED_TRACE(tablet ? "tablet" : "phone");
    ui::testing::resetForTesting();
    useIdiom(tablet);
    delegate_->images.clear();
    delegate_->closes = 0;
    auto screen = tablet ? showInPage(phototest::testPicture(640, 480))
                         : push(phototest::testPicture(640, 480));
    ASSERT_TRUE(ui::testing::tapBarItem(*screen->toolbarItems()[0]));
    ui::testing::pump();
    EXPECT_TRUE(delegate_->images.empty());
    EXPECT_TRUE(nav_->isToolbarHidden());
    if (tablet) {
      // The popover closes through the importer.
      EXPECT_EQ(delegate_->closes, 1);
    } else {
      EXPECT_EQ(delegate_->closes, 0);
      EXPECT_EQ(nav_->viewControllers().size(), 1u);
      EXPECT_FALSE(nav_->isNavigationBarHidden());
    }
  }
}

TEST_F(ScaleAvatarTest, SnapshotOfTheScreenWithItsVeil) {
  useIdiom(false);
  auto screen = push(phototest::testPicture(1000, 1400, 0.55));
  // Zoomed in and centred, so that the veil shows photo all round the window.
  screen->scalePhotoScrollView()->setZoomScale(0.4);
  screen->scalePhotoScrollView()->setContentOffset({40, 40});
  ui::testing::pump();
  const std::string path = orvtest::outputDirectory("accounts") + "/scale_avatar_phone.png";
  ASSERT_TRUE(window_->writeSnapshot(path)) << path;
}

}  // namespace
