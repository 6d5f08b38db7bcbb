// The pin colour chooser: five pins from x 15 to 299, the chosen one on light
// grey, taps reported (also of the chosen pin), and each pin's two stars: the
// outer one at 80 % of the colour's brightness around the colour itself.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"
#include "userdata/ui/ORVPinColorChooser.h"

namespace {

// Appends every report instead of keeping the last one, so that the order of the taps and a
// repeated colour can both be checked.
class RecordingChooserDelegate : public ORVPinColorChooserDelegate {
 public:
  std::vector<ui::Color> colors;
  void pinColorChanged(const ui::Color& color) override { colors.push_back(color); }
};

// The place screen's five colours (its default colour first).
std::vector<ui::Color> fiveColors() {
  // The order counts: a colour's index is also the tag and the position of its pin, so yellow is
  // pin 2 and blue pin 4. The purple's 0.49803922 is 127/255.
  return {ui::Color::rgb(1, 0, 0), ui::Color::rgb(0, 1, 0), ui::Color::rgb(1, 1, 0),
          ui::Color::rgb(0.49803922, 0, 0.49803922), ui::Color::rgb(0, 0, 1)};
}

const ui::Color kMarked = ui::Color::rgb255(217, 217, 217);

// The chooser is not a view itself; it adds its pin buttons to a view it is given, here row_.
// Colours and delegate are set in SetUp, and each test sets the selected colour before it adds the
// pins.
class PinColorChooserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::Font::setFontTablePath(std::string(ORV_SOURCE_DIR) + "/resources/fonts.json");
    ui::testing::resetForTesting();
    row_ = std::make_shared<ui::View>(ui::Rect(0, 0, 320, 50));
    chooser_->setPinColorArray(fiveColors());
    chooser_->setDelegate(delegate_);
  }
  void TearDown() override {
    window_.reset();
    ui::testing::resetForTesting();
  }
  // Subviews stand in the order they were added, so the index is that of the colour. at() throws
  // if the pins have not been added yet.
  std::shared_ptr<ORVPinObjectChooserPinButton> pin(int index) {
    return std::dynamic_pointer_cast<ORVPinObjectChooserPinButton>(
        row_->subviews().at(static_cast<std::size_t>(index)));
  }
  // The pins in a window, so that taps reach them.
  void show() {
    auto screen = std::make_shared<ui::ViewController>();
    window_ = ui::testing::showInWindow(screen);
    screen->view()->setBackgroundColor(ui::Color::white(1));
    // Moves the whole row down in the window; the frames of the pins are relative to the row and
    // stay as they are.
    row_->setFrame({0, 100, 320, 50});
    screen->view()->addSubview(row_);
    ui::testing::pump();
  }

  std::shared_ptr<ORVPinColorChooser> chooser_ = std::make_shared<ORVPinColorChooser>();
  std::shared_ptr<RecordingChooserDelegate> delegate_ =
      std::make_shared<RecordingChooserDelegate>();
  std::shared_ptr<ui::View> row_;
  std::shared_ptr<ui::Window> window_;
};

TEST_F(PinColorChooserTest, FivePinsFromX15To299WithTheChosenOneOnGrey) {
  chooser_->setSelectedColor(ui::Color::rgb(1, 1, 0));
  chooser_->addColoredPinsToView(*row_);
  ASSERT_EQ(row_->subviews().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const ui::Rect frame = pin(i)->frame();
    // A pin is 44 wide and the next one starts 60 further on, which leaves a gap of 16: the pins
    // start at 15, 75, 135, 195 and 255, and the last ends at 255 + 44 = 299.
    EXPECT_DOUBLE_EQ(frame.x, 15 + 60 * i);
    EXPECT_DOUBLE_EQ(frame.y, 0);
    EXPECT_DOUBLE_EQ(frame.width, 44);
    EXPECT_DOUBLE_EQ(frame.height, 50);
    EXPECT_EQ(pin(i)->tag(), i);
    // Compares two truth values, so it fails both when the yellow pin lacks the grey and when
    // another pin has it.
    EXPECT_EQ(pin(i)->backgroundColor() == kMarked, i == 2);
  }
  EXPECT_DOUBLE_EQ(pin(4)->frame().x + pin(4)->frame().width, 299);
  EXPECT_EQ(chooser_->selectedButton(), pin(2));
  show();
  ASSERT_TRUE(
      window_->writeSnapshot(orvtest::outputDirectory("userdata") + "/pin_colour_chooser.png"));
}

TEST_F(PinColorChooserTest, TapsMoveTheMarkAndReportEveryTap) {
  chooser_->setSelectedColor(ui::Color::rgb(0.2, 0.2, 0.2));
  chooser_->addColoredPinsToView(*row_);
  EXPECT_FALSE(chooser_->selectedButton()) << "a colour not offered marks nothing";
  show();
  ASSERT_TRUE(ui::testing::tap(*pin(4)));
  EXPECT_EQ(chooser_->selectedButton(), pin(4));
  EXPECT_EQ(pin(4)->backgroundColor(), kMarked);
  EXPECT_EQ(chooser_->selectedButtonIndex(), 4);
  ASSERT_TRUE(ui::testing::tap(*pin(1)));
  EXPECT_EQ(chooser_->selectedButton(), pin(1));
  EXPECT_NE(pin(4)->backgroundColor(), kMarked);
  // A tap on the pin already chosen must neither clear the mark nor go unreported, so green stands
  // twice in the expected colours.
  ASSERT_TRUE(ui::testing::tap(*pin(1)));
  EXPECT_EQ(chooser_->selectedButton(), pin(1)) << "tapped again: still marked";
  EXPECT_EQ(pin(1)->backgroundColor(), kMarked);
  EXPECT_EQ(delegate_->colors,
            (std::vector<ui::Color>{fiveColors()[4], fiveColors()[1], fiveColors()[1]}));
}

TEST_F(PinColorChooserTest, TheBluePinIsAnOuterStarAtBrightness08AroundTheFullBlue) {
  auto blue =
      ORVPinObjectChooserPinButton::pinButtonWithColorOrigin(ui::Color::rgb(0, 0, 1), {0, 0});
  // The outline is the colour at 0.8 of its brightness. In bytes that is 0.8 * 255 = 204, the blue
  // of the outer star below.
  EXPECT_EQ(blue->outlineColor(), ui::Color::rgb(0, 0, 0.8));
  auto bitmap = gfx::BitmapContext::create(44, 50, gfx::BitmapFormat::PremultipliedRGBA);
  ASSERT_TRUE(bitmap);
  // Draws straight into a bitmap of the pin's size, so neither a window nor the view's background
  // takes part, and untouched pixels stay fully transparent.
  blue->drawRect(*bitmap, blue->bounds());
  const gfx::Rgba8 outer{0, 0, 204, 255};
  const gfx::Rgba8 inner{0, 0, 255, 255};
  struct Sample {
    int x, y;
    gfx::Rgba8 expected;
    const char* where;
  };
  // Colours are compared exactly, so each point has to lie well inside one area, away from blended
  // edges. At x 22 the points go down from the outer star at y 7 to the inner one at y 12 and 25,
  // and to nothing at y 46.
  const Sample points[] = {
      {22, 7, outer, "top tip, above the inner star"},
      {5, 19, outer, "left tip"},
      {39, 19, outer, "right tip"},
      {11, 40, outer, "lower left tip"},
      {32, 39, outer, "lower right tip"},
      {22, 25, inner, "centre"},
      {22, 12, inner, "inner top tip"},
      {2, 2, {0, 0, 0, 0}, "outside both"},
      {22, 46, {0, 0, 0, 0}, "below the stars"},
  };
  for (const auto& p : points) {
    EXPECT_EQ(bitmap->pixel(p.x, p.y), p.expected) << p.where;
  }
}

}  // namespace
