// A window drawn again and again into one kept bitmap, as the desktop window
// draws its frames: every picture is the window as it is now, with nothing
// left of the picture before.
#include <memory>

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Types.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace uitest {
namespace {

using namespace ui;

class WindowSnapshotTest : public UiTest {};

TEST_F(WindowSnapshotTest, PicturesDrawnIntoAKeptBitmapAreTheWindowAsItIsNow) {
  auto screen = std::make_shared<ViewController>();
  screen->view()->setBackgroundColor(Color::white(1));
  auto red = std::make_shared<View>(Rect(10, 100, 80, 80));
  red->setBackgroundColor(Color::rgb255(255, 0, 0));
  screen->view()->addSubview(red);
  auto window = showInWindow(screen);
  const double scale = Screen::mainScreen().scale();
  const auto picture = [&](const gfx::BitmapContext& bitmap) { return bitmap.makeImage(scale); };

  std::unique_ptr<gfx::BitmapContext> frame;
  ASSERT_TRUE(window->drawSnapshotInto(frame));
  ASSERT_TRUE(frame);
  const gfx::BitmapContext* kept = frame.get();
  EXPECT_EQ(frame->width(), static_cast<int>(window->bounds().width * scale));
  EXPECT_TRUE(picture(*frame).samePixels(window->snapshot()));

  // The red view moves and the window is drawn over the same bitmap: no red
  // stays where it was, and the scale is not applied twice.
  red->setFrame(Rect(150, 300, 80, 80));
  ASSERT_TRUE(window->drawSnapshotInto(frame));
  EXPECT_EQ(frame.get(), kept) << "the bitmap was made anew for a picture of the same size";
  EXPECT_TRUE(picture(*frame).samePixels(window->snapshot()));
  EXPECT_EQ(frame->pixel(static_cast<int>(50 * scale), static_cast<int>(140 * scale)),
            (gfx::Rgba8{255, 255, 255, 255}));
  EXPECT_EQ(frame->pixel(static_cast<int>(190 * scale), static_cast<int>(340 * scale)),
            (gfx::Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(frame->gStateDepth(), 0) << "the drawing state is left as it was";

  // A window of another size gets a bitmap of its new size.
  window->setFrame(Rect(0, 0, 200, 300));
  ASSERT_TRUE(window->drawSnapshotInto(frame));
  EXPECT_EQ(frame->width(), static_cast<int>(200 * scale));
  EXPECT_EQ(frame->height(), static_cast<int>(300 * scale));
  EXPECT_TRUE(picture(*frame).samePixels(window->snapshot()));
}

}  // namespace
}  // namespace uitest
