// A layer's shape mask: the view, its subviews and its border are drawn only
// where the mask's path is filled by its fill rule.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Path.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace uitest {
namespace {

using namespace ui;

const gfx::Rgba8 kRed{255, 0, 0, 255};
const gfx::Rgba8 kBlue{0, 0, 255, 255};
const gfx::Rgba8 kWhite{255, 255, 255, 255};
const gfx::Rgba8 kGreen{0, 255, 0, 255};

class LayerMaskTest : public UiTest {
 protected:
  // A white root of 100 × 100 with a red view at (10, 10, 80, 80) whose
  // right half is covered by a blue subview, and a green border of 2.
  std::shared_ptr<View> makeTree(std::optional<gfx::FillRule> maskRule) {
    auto root = std::make_shared<View>(Rect(0, 0, 100, 100));
    root->setBackgroundColor(Color::white(1));
    masked = std::make_shared<View>(Rect(10, 10, 80, 80));
    masked->setBackgroundColor(Color::rgb(1, 0, 0));
    masked->layer().setBorderWidth(2);
    masked->layer().setBorderColor(Color::rgb(0, 1, 0));
    auto half = std::make_shared<View>(Rect(40, 0, 40, 80));
    half->setBackgroundColor(Color::rgb(0, 0, 1));
    masked->addSubview(half);
    root->addSubview(masked);
    if (maskRule) {
      // The view's box less a rounded hole in its middle.
      ShapeMask mask;
      mask.path.addRect(Rect(0, 0, 80, 80));
      mask.path.addRoundedRect(Rect(20, 20, 40, 40), 8);
      mask.fillRule = *maskRule;
      masked->layer().setMask(mask);
    }
    return root;
  }
  std::shared_ptr<View> masked;
};

TEST_F(LayerMaskTest, AnEvenOddMaskLeavesItsHoleUndrawn) {
  struct Case {
    const char* name;
    std::optional<gfx::FillRule> rule;
    int x, y;  // in the root
    gfx::Rgba8 expected;
  } cases[] = {
      // Even-odd: the ring around the hole shows, the hole shows the root.
      {"ring, background", gfx::FillRule::EvenOdd, 20, 50, kRed},
      {"ring, subview", gfx::FillRule::EvenOdd, 80, 50, kBlue},
      {"ring, border", gfx::FillRule::EvenOdd, 50, 10, kGreen},
      {"hole, background part", gfx::FillRule::EvenOdd, 40, 50, kWhite},
      {"hole, subview part", gfx::FillRule::EvenOdd, 60, 50, kWhite},
      {"hole's rounded corner is drawn", gfx::FillRule::EvenOdd, 31, 31, kRed},
      {"outside the view", gfx::FillRule::EvenOdd, 5, 5, kWhite},
      // Non-zero: both rectangles wind the same way, so nothing is cut out.
      {"non-zero, middle", gfx::FillRule::NonZero, 40, 50, kRed},
      {"non-zero, subview", gfx::FillRule::NonZero, 60, 50, kBlue},
      // Without a mask the view is whole.
      {"no mask, middle", std::nullopt, 40, 50, kRed},
      {"no mask, subview", std::nullopt, 60, 50, kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = makeTree(c.rule);
    auto ctx = gfx::BitmapContext::create(100, 100, gfx::BitmapFormat::RGBX);
    root->drawHierarchy(*ctx);
    EXPECT_EQ(ctx->pixel(c.x, c.y), c.expected);
  }
}

TEST_F(LayerMaskTest, WindowSnapshotsHonourTheMask) {
  auto screen = std::make_shared<ViewController>();
  screen->view()->setBackgroundColor(Color::white(1));
  auto root = makeTree(gfx::FillRule::EvenOdd);
  root->setFrame(Rect(0, 100, 100, 100));
  screen->view()->addSubview(root);
  auto window = showInWindow(screen);
  const Image image = window->snapshot();
  ASSERT_FALSE(image.isNull());
  const double scale = image.scale();
  auto at = [&](double x, double y) {
    return image.pixel(static_cast<int>(x * scale), static_cast<int>((y + 100) * scale));
  };
  EXPECT_EQ(at(20, 50), kRed);
  EXPECT_EQ(at(80, 50), kBlue);
  EXPECT_EQ(at(40, 50), kWhite);
  EXPECT_EQ(at(60, 50), kWhite);
}

}  // namespace
}  // namespace uitest
