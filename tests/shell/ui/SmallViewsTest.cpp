// Cells, the drawn accessory, the rectangle button, the top-aligned label,
// the two loading indicators and the platform-class extensions.
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellUiTestSupport.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/RecordingContext.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageNamed.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Nib.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"
#include "platform/ui/testing/UITesting.h"
#include "shell/ui/ORVActivityIndicator.h"
#include "shell/ui/ORVCustomAccessory.h"
#include "shell/ui/ORVPlatformExtensions.h"
#include "shell/ui/ORVRectButton.h"
#include "shell/ui/ORVTableViewCellWithCenteredImage.h"
#include "shell/ui/ORVTableViewCellWithLeftButtonAndDetailText.h"
#include "shell/ui/ORVTableViewCellWithLeftSidedButton.h"
#include "shell/ui/ORVTableViewCellWithTwoRightSidedButtons.h"
#include "shell/ui/ORVUIActivityIndicatorView.h"
#include "shell/ui/ORVUILabel.h"
#include "shell/ui/ORVUIViewController.h"

namespace shelluitest {
namespace {

namespace t = ui::testing;
using Kind = gfx::RecordingContext::Kind;

// Points of a path's elements, in order.
std::vector<ui::Point> pathPoints(const gfx::Path& path) {
  // Only the first stored point of an element is kept, which is enough for paths made of moves and
  // straight lines; a curve would show just one of its points. Close is left out because it adds
  // no position of its own.
  std::vector<ui::Point> out;
  for (const auto& e : path.elements()) {
    if (e.op != gfx::Path::Op::Close) out.push_back(e.p[0]);
  }
  return out;
}

// A table whose rows are made by a factory.
class CellTable : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  // The factory runs each time the table asks for a cell and no reuse is attempted, so a factory
  // that records what it makes adds an entry per request.
  explicit CellTable(std::function<std::shared_ptr<ui::TableViewCell>(int row)> make)
      : make_(std::move(make)) {}
  // The section is ignored, so every section would report the same number of rows.
  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return rows; }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView&, const ui::IndexPath& ip) override {
    return make_(ip.row);
  }
  // The tests that use this table count on four: one asserts that four buttons were collected,
  // another sizes its vector to four and writes to it by row.
  int rows = 4;

 private:
  std::function<std::shared_ptr<ui::TableViewCell>(int row)> make_;
};

// Puts a table on a visible screen. The screen and its window are kept in the fixture, not in
// locals of the helper, so that they are still alive when the test body works with the returned
// table.
class CellsTest : public ShellUiTest {
 protected:
  std::shared_ptr<ui::TableView> showTable(const std::shared_ptr<CellTable>& source) {
    screen = std::make_shared<ORVUIViewController>();
    window = showInWindow(screen);
    // The bounds are read after the screen has been put into its window, so the table takes the
    // size the view has there.
    auto table = std::make_shared<ui::TableView>(screen->view()->bounds());
    table->setDataSource(source);
    table->setDelegate(source);
    screen->view()->addSubview(table);
    table->reloadData();
    // Runs the pending work, so that the rows have been requested from the factory before the
    // caller looks at what it collected.
    t::pump();
    return table;
  }
  std::shared_ptr<ORVUIViewController> screen;
  std::shared_ptr<ui::Window> window;
};

// Both cells get the same frame, picture and text and differ only in their class, so a difference
// in the frames comes from the subclass. It moves the picture down by one point and leaves the
// title alone.
TEST_F(CellsTest, CenteredImageSitsOnePointLower) {
  const ui::Image image = ui::imageWithColor(ui::Color::black(), {20, 20}, 1);
  ui::TableViewCell plain(ui::TableViewCellStyle::Default, "plain");
  ORVTableViewCellWithCenteredImage centred(ui::TableViewCellStyle::Default, "centred");
  // The cast gives both list elements the same pointer type; a braced list of two different
  // pointer types would not compile in a range-based loop.
  for (ui::TableViewCell* cell : {&plain, static_cast<ui::TableViewCell*>(&centred)}) {
    cell->setFrame({0, 0, 320, 44});
    cell->imageView()->setImage(image);
    cell->textLabel()->setText("Trams");
    // The frames compared below are results of layout, so it has to run after the picture and the
    // text are set.
    cell->layoutIfNeeded();
  }
  EXPECT_EQ(centred.imageView()->frame(), plain.imageView()->frame().offsetBy(0, 1));
  EXPECT_EQ(centred.textLabel()->frame(), plain.textLabel()->frame());
}

TEST_F(CellsTest, LayoutsConnectTheOutletsOfTheirCells) {
  auto left = ui::Nib::loadFirst<ORVTableViewCellWithLeftSidedButton>(
      ORVTableViewCellWithLeftSidedButton::kLayoutName, nullptr);
  ASSERT_TRUE(left);
  EXPECT_EQ(left->reuseIdentifier(), "ORVTableViewCellWithLeftSidedButton");
  // Plain base-class pointers let labels, a button and a view share one list. The cell `left` owns
  // the objects and outlives the list's use.
  const std::vector<const ui::View*> outlets = {
      left->textLabel().get(), left->headTextLabel().get(), left->leftSidedButton().get(),
      left->leftSidedView().get()};
  for (const ui::View* outlet : outlets) {
    ASSERT_NE(outlet, nullptr);
    // Being set is not enough: an outlet must also hang somewhere below the content view, or it
    // would not be part of the cell that is shown.
    EXPECT_TRUE(outlet->isDescendantOfView(left->contentView().get()));
  }
  // The qualified call reaches the base class's label even though the subclass has a method of the
  // same name. The two must differ, so code that holds only a base-class reference needs care
  // about which label it gets.
  EXPECT_NE(left->textLabel(), left->ui::TableViewCell::textLabel())
      << "its own label, not the platform's";

  auto two = ui::Nib::loadFirst<ORVTableViewCellWithTwoRightSidedButtons>(
      ORVTableViewCellWithTwoRightSidedButtons::kLayoutName, nullptr);
  ASSERT_TRUE(two);
  ASSERT_TRUE(two->notificationSettingDescriptionLabel());
  ASSERT_TRUE(two->innerRightSidedButton());
  ASSERT_TRUE(two->outerRightSidedButton());
  // "Inner" is the button nearer to the cell's middle: of the two on the right side, it starts
  // further left.
  EXPECT_LT(two->innerRightSidedButton()->frame().x, two->outerRightSidedButton()->frame().x);

  auto detail = ui::Nib::loadFirst<ORVTableViewCellWithLeftButtonAndDetailText>(
      ORVTableViewCellWithLeftButtonAndDetailText::kLayoutName, nullptr);
  ASSERT_TRUE(detail);
  ASSERT_TRUE(detail->leftSidedButton());
  ASSERT_TRUE(detail->detailTextLabel());
}

// Highlighting or selecting a row spreads to its labels, but the button on the left must stay as
// it is drawn normally. Both cell classes with such a button are tried, through a real table.
TEST_F(CellsTest, LeftButtonsNeverTakeOnTheRowsHighlight) {
  std::vector<std::shared_ptr<ui::Button>> buttons;
  std::vector<std::shared_ptr<ui::Label>> labels;
  // Even rows: the pinned-place cell; odd rows: the list cell.
  auto keep = [&](auto cell, int row) -> std::shared_ptr<ui::TableViewCell> {
    // Buttons and labels are stored in the order the cells are made, so using the row as an index
    // holds only if the table asks once for each row, from the top. The check for exactly four
    // buttons after loading guards the count.
    cell->textLabel()->setText("Row " + std::to_string(row));
    buttons.push_back(cell->leftSidedButton());
    labels.push_back(cell->textLabel());
    return cell;
  };
  auto source = std::make_shared<CellTable>([&](int row) {
    return row % 2 == 0
               ? keep(ui::Nib::loadFirst<ORVTableViewCellWithLeftSidedButton>(
                          ORVTableViewCellWithLeftSidedButton::kLayoutName, nullptr),
                      row)
               : keep(ui::Nib::loadFirst<ORVTableViewCellWithLeftButtonAndDetailText>(
                          ORVTableViewCellWithLeftButtonAndDetailText::kLayoutName, nullptr),
                      row);
  });
  auto table = showTable(source);
  ASSERT_EQ(buttons.size(), 4u);
  // Row 0 is the pinned-place cell and row 1 the list cell, so two rows cover both classes.
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    auto cell = table->cellForRowAtIndexPath({0, row});
    ASSERT_TRUE(cell);
    cell->setHighlightedAnimated(true, true);
    EXPECT_TRUE(labels[row]->isHighlighted()) << "the row's highlight reaches its labels";
    EXPECT_FALSE(buttons[row]->isHighlighted());
    // Ends the highlight first, so that the selection below starts from an ordinary row.
    cell->setHighlightedAnimated(false, false);

    // The button is selected beforehand on purpose. Without this, the last check of the loop would
    // pass even if selecting the row did nothing to the button; this way it shows that the
    // button's selected state is cleared.
    buttons[row]->setSelected(true);
    ASSERT_TRUE(t::selectRow(*table, {0, row}));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(buttons[row]->isHighlighted());
    EXPECT_FALSE(buttons[row]->isSelected());
  }
}

// Without a detail text the second label is hidden and the title moves to the middle. In a cell 60
// points high the expected centre is 29, one point above the exact half of 30.
TEST_F(CellsTest, DetailCellCentresItsTitleWithoutADetail) {
  auto cell = ui::Nib::loadFirst<ORVTableViewCellWithLeftButtonAndDetailText>(
      ORVTableViewCellWithLeftButtonAndDetailText::kLayoutName, nullptr);
  ASSERT_TRUE(cell);
  cell->setFrame({0, 0, 320, 60});
  cell->textLabel()->setText("Favourites");
  cell->layoutIfNeeded();
  EXPECT_TRUE(cell->detailTextLabel()->isHidden());
  EXPECT_EQ(cell->textLabel()->center().y, 29);
  EXPECT_GE(cell->textLabel()->frame().x, cell->leftSidedButton()->frame().maxX())
      << "the title starts right of the button";

  // Reused for a row with a detail: both labels take the layout's places again.
  cell->detailTextLabel()->setText("12 places");
  // Asks for a new layout explicitly, since layoutIfNeeded() does nothing while no layout is
  // pending and the test should not depend on the label's text change requesting one from the
  // cell.
  cell->setNeedsLayout();
  cell->layoutIfNeeded();
  EXPECT_FALSE(cell->detailTextLabel()->isHidden());
  // With a detail the title has to leave the centred place at 29 and move up, making room for the
  // second label, which starts no higher than the title's lower edge.
  EXPECT_LT(cell->textLabel()->center().y, 29);
  EXPECT_GE(cell->detailTextLabel()->frame().y, cell->textLabel()->frame().maxY());
}

using AccessoryTest = ShellUiTest;

// The points are given with y growing downwards. Type 0 runs from (7.5, 3) out to (12, 7.5) and
// back to (7.5, 12), so it points right; type 1 has its tip at y 5 above ends at 9.5 and points
// up; type 2 has its tip at y 10 and points down. Type 3 draws nothing.
TEST_F(AccessoryTest, ChevronsByTypeInTheirColours) {
  const ui::Color grey = ui::Color::white(0.5);
  const struct {
    int type;
    std::vector<ui::Point> points;
  } cases[] = {
      {0, {{7.5, 3}, {12, 7.5}, {7.5, 12}}},
      {1, {{3.5, 9.5}, {8, 5}, {12.5, 9.5}}},
      {2, {{3.5, 5.5}, {8, 10}, {12.5, 5.5}}},
      {3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto accessory = ORVCustomAccessory::accessoryWithColorType(grey, c.type);
    EXPECT_EQ(accessory->frame(), ui::Rect(0, 0, 15, 15));
    EXPECT_EQ(accessory->backgroundColor(), ui::Color::clear());
    // The same accessory is drawn first normal and then highlighted, so the second pass also shows
    // that the colour follows the current state and is not fixed at creation.
    for (const bool highlighted : {false, true}) {
      accessory->setHighlighted(highlighted);
      gfx::RecordingContext context(15, 15);
      accessory->drawRect(context, accessory->bounds());
      const auto strokes = context.callsOf(Kind::Stroke);
      if (c.points.empty()) {
        // For the type without a chevron no drawing call of any kind is accepted, not merely no
        // stroke, and there is then no stroke to examine.
        EXPECT_TRUE(context.calls().empty());
        continue;
      }
      ASSERT_EQ(strokes.size(), 1u);
      EXPECT_EQ(pathPoints(strokes[0].path), c.points);
      EXPECT_EQ(strokes[0].lineWidth, 3);
      EXPECT_EQ(strokes[0].cap, gfx::LineCap::Square);
      EXPECT_EQ(strokes[0].join, gfx::LineJoin::Miter);
      // The highlight replaces the given colour with white; shape and line stay the same.
      EXPECT_EQ(strokes[0].color, highlighted ? ui::Color::white(1) : grey);
    }
  }
  auto plain = ORVCustomAccessory::accessoryWithColor(ui::Color::black());
  EXPECT_EQ(plain->type(), 0);
  // Only the increase is compared, because creating the accessory may already have requested a
  // drawing.
  const int before = plain->displayRequestCount();
  plain->setHighlighted(true);
  EXPECT_GT(plain->displayRequestCount(), before) << "a highlight redraws";
}

// Draws the button into a recording context to read its current colours, which shows the pressed
// look without depending on private state. Time is under the test's control because the look
// outlasts the touch for a moment.
class RectButtonTest : public ShellUiTest {
 protected:
  // The colours the button draws now: its fill and its stroke.
  std::pair<ui::Color, ui::Color> drawnColours(ORVRectButton& button) {
    gfx::RecordingContext context(static_cast<int>(button.bounds().width),
                                  static_cast<int>(button.bounds().height));
    button.drawRect(context, button.bounds());
    const auto fills = context.callsOf(Kind::Fill);
    const auto strokes = context.callsOf(Kind::Stroke);
    EXPECT_FALSE(fills.empty());
    EXPECT_FALSE(strokes.empty());
    // The expectations above only record a failure and go on, so this return keeps back() from
    // being called on an empty list.
    if (fills.empty() || strokes.empty()) return {};
    // The last fill and the last stroke are taken because later drawing lies on top of earlier
    // drawing.
    return {fills.back().color, strokes.back().color};
  }

  // Must be declared before the guard that refers to it: members are built in this order and
  // destroyed in reverse, so the clock exists for as long as the override does.
  base::VirtualClock clock_{1'750'000'000};
  base::ScopedClockOverride clockGuard_{clock_};
};

// Follows one touch from press through several moves to the lift. The pressed look depends on the
// finger's distance from the button while it is down, and on the clock once it is up.
TEST_F(RectButtonTest, FingerKeepsThePressedLookWithin70PointsAndAShortWhileAfterLifting) {
  auto screen = std::make_shared<ORVUIViewController>();
  auto window = showInWindow(screen);
  auto button = std::make_shared<ORVRectButton>(ui::Rect(100, 200, 120, 40));
  button->setStrokeColor(ui::Color::black().withAlpha(0.5));
  screen->view()->addSubview(button);
  const ui::Color normal = ui::Color::white(1);
  const ui::Color pressed = ui::Color::white(0.8);
  const ui::Color stroke = ui::Color::black().withAlpha(0.5);

  EXPECT_EQ(drawnColours(*button).first, normal);
  ASSERT_TRUE(window->injectTouchesBegan({{160, 220}}, 1));
  EXPECT_EQ(drawnColours(*button), std::make_pair(pressed, stroke)) << "tap stroke = stroke";

  // The button covers x 100 to 220 and y 200 to 240. To the right the limit is 290, so 289 keeps
  // the look and 291 loses it; above it is 130, below it 310. The point (40, 300) lies 60 outside
  // on both axes, about 85 in a straight line, and still counts, so the axes are measured
  // separately and the zone is a rectangle.
  const struct {
    ui::Point finger;
    bool pressedLook;
  } moves[] = {
      {{220 + 69, 220}, true},   // right of the button, within the slop
      {{220 + 71, 220}, false},  // beyond it
      {{160, 200 - 69}, true},   // above
      {{160, 240 + 71}, false},  // below
      {{100 - 60, 240 + 60}, true}, {{170, 225}, true},
  };
  // All moves belong to one touch, so the cases also show that the look comes back when the finger
  // returns after having left the zone.
  for (const auto& m : moves) {
    window->injectTouchesMoved({m.finger}, 1.1);
    EXPECT_EQ(drawnColours(*button).first, m.pressedLook ? pressed : normal)
        << m.finger.x << ", " << m.finger.y;
  }

  // The finger is lifted at the last position of the table, (170, 225), which is inside the
  // button.
  window->injectTouchesEnded(1.2);
  EXPECT_EQ(drawnColours(*button).first, pressed) << "still pressed right after the lift";
  // The two steps add up to 0.051 seconds and stand on either side of 0.05: the look is still
  // there after 0.049 and gone after 0.051. Each step is followed by a pump, so that work that has
  // become due can run.
  clock_.advance(0.049);
  t::pump();
  EXPECT_EQ(drawnColours(*button).first, pressed);
  clock_.advance(0.002);
  t::pump();
  EXPECT_EQ(drawnColours(*button).first, normal);
}

TEST_F(RectButtonTest, CancelledTouchClearsThePressedLookAndTheHighlight) {
  auto screen = std::make_shared<ORVUIViewController>();
  auto window = showInWindow(screen);
  auto button = std::make_shared<ORVRectButton>(ui::Rect(100, 200, 120, 40));
  screen->view()->addSubview(button);
  ASSERT_TRUE(window->injectTouchesBegan({{160, 220}}, 1));
  EXPECT_TRUE(button->isHighlighted());
  // Neither the clock nor the run loop is moved after this, so a cancelled touch must drop the
  // look at once, without the short delay that follows a lift.
  window->injectTouchesCancelled();
  EXPECT_FALSE(button->isHighlighted());
  EXPECT_EQ(drawnColours(*button).first, ui::Color::white(1));
}

TEST_F(RectButtonTest, DrawsTheInsetOutlineWithGlossUnlessFlat) {
  ORVRectButton button(ui::Rect(0, 0, 100, 40));
  gfx::RecordingContext glossy(100, 40);
  button.drawRect(glossy, button.bounds());
  // Defaults: a line of 0.3 in single precision, so the outline is inset by
  // about 0.65 on every side.
  const double inset = 0.3f / 2.0 + 0.5;
  // For the button of 100 by 40 this gives an outline of about 98.7 by 38.7, starting at 0.65.
  const ui::Rect outline(inset, inset, 100 - 2 * inset, 40 - 2 * inset);
  const auto fills = glossy.callsOf(Kind::Fill);
  ASSERT_FALSE(fills.empty());
  EXPECT_EQ(fills.back().bounds, outline);
  EXPECT_EQ(fills.back().color, ui::Color::white(1));
  const auto gloss = glossy.callsOf(Kind::Image);
  ASSERT_EQ(gloss.size(), 1u);
  // The gloss starts at the outline's upper edge, about 0.65, and ends at about 38.7. The outline
  // itself ends at about 39.35, so the gloss stops one inset above its lower edge.
  EXPECT_DOUBLE_EQ(gloss[0].bounds.y, inset);
  EXPECT_DOUBLE_EQ(gloss[0].bounds.maxY(), 40 - 2 * inset);
  const auto strokes = glossy.callsOf(Kind::Stroke);
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0].bounds, outline);
  EXPECT_FLOAT_EQ(strokes[0].lineWidth, 0.3f);
  EXPECT_EQ(strokes[0].color, ui::Color::white(0.8));
  EXPECT_EQ(button.radius(), 10.0f);

  // Flat, and a line too wide for the button's height is limited to half of it.
  ORVRectButton flat(ui::Rect(0, 0, 100, 20));
  flat.setNoGradient(true);
  // Half of the button's height of 20 is 10, so the requested 30 comes out as 10.
  flat.setLineWidth(30);
  flat.setFillColor(ui::Color::rgb(1, 0, 0));
  gfx::RecordingContext plain(100, 20);
  flat.drawRect(plain, flat.bounds());
  EXPECT_TRUE(plain.callsOf(Kind::Image).empty());
  EXPECT_EQ(plain.callsOf(Kind::Fill).back().color, ui::Color::rgb(1, 0, 0));
  EXPECT_FLOAT_EQ(plain.callsOf(Kind::Stroke).back().lineWidth, 10.0f);
  // The limit is not confined to the drawing: after it, the property itself reports 10 and the
  // requested 30 is no longer visible.
  EXPECT_EQ(flat.lineWidth(), 10.0f);
}

using TopLabelTest = ShellUiTest;

TEST_F(TopLabelTest, TextStartsAtTheTopInsteadOfTheMiddle) {
  ui::Label centred(ui::Rect(0, 0, 200, 100));
  ORVUILabel top(ui::Rect(0, 0, 200, 100));
  for (ui::Label* label : {&centred, static_cast<ui::Label*>(&top)}) {
    label->setText("Opening hours");
  }
  // Returns the y at which the label places its text when drawn, measured in the label's own
  // coordinates.
  auto drawnTop = [](ui::Label& label) {
    gfx::RecordingContext context(200, 100);
    label.drawRect(context, label.bounds());
    const auto texts = context.callsOf(Kind::Text);
    EXPECT_EQ(texts.size(), 1u);
    // The value -1 stands for "no text drawn" and satisfies neither of the two checks below, so a
    // missing text cannot pass as text at the top.
    return texts.empty() ? -1.0 : texts[0].textRect.y;
  };
  EXPECT_GT(drawnTop(centred), 30);
  EXPECT_EQ(drawnTop(top), 0);
  // Bounds that do not start at zero show that the text keeps their origin instead of jumping to
  // (0, 0), and that the height shrinks to that of the text.
  const ui::Rect rect = top.myTextRectForBoundsLimitedToNumberOfLines({5, 7, 200, 100}, 1);
  EXPECT_EQ(rect.x, 5);
  EXPECT_EQ(rect.y, 7);
  EXPECT_GT(rect.height, 0);
  EXPECT_LT(rect.height, 100);
}

using LoadingIndicatorTest = ShellUiTest;

TEST_F(LoadingIndicatorTest, ImageByKindAndEndlessTurn) {
  // The two files are filled with opposite colours, so a single pixel tells which one an indicator
  // has loaded. They must be in the package before the first indicator is made.
  writeImage("loading_indicator_white.png", {8, 8}, ui::Color::white(1));
  writeImage("loading_indicator.png", {8, 8}, ui::Color::black());
  EXPECT_EQ(ORVActivityIndicator({}, 1).image().pixel(0, 0), (gfx::Rgba8{255, 255, 255, 255}));
  // Only kind 1 selects the white picture. The value 7 stands for a kind without a meaning of its
  // own and gets the dark one, like 0 and 2.
  for (int kind : {0, 2, 7}) {
    EXPECT_EQ(ORVActivityIndicator({}, kind).image().pixel(0, 0), (gfx::Rgba8{0, 0, 0, 255}))
        << kind;
  }
  EXPECT_EQ(ORVActivityIndicator().image().pixel(0, 0), (gfx::Rgba8{0, 0, 0, 255}))
      << "a layout gives kind 2";

  ORVActivityIndicator indicator({0, 0, 20, 20}, 1);
  // A quarter turn set beforehand makes the starting angle distinguishable from zero: the
  // animation begins at half of pi and its end value stays at two pi, not moved on by the quarter.
  indicator.setTransform(ui::AffineTransform::rotation(std::numbers::pi / 2));
  indicator.startActivityAnimation();
  const ui::LayerAnimation* turn = indicator.layer().animationForKey("rotationAnimation");
  ASSERT_NE(turn, nullptr);
  EXPECT_EQ(turn->keyPath, "transform.rotation.z");
  EXPECT_NEAR(*turn->fromValue, std::numbers::pi / 2, 1e-12) << "from the present angle";
  EXPECT_DOUBLE_EQ(*turn->toValue, 2 * std::numbers::pi);
  EXPECT_EQ(turn->duration, 1);
  EXPECT_TRUE(turn->cumulative);
  EXPECT_TRUE(std::isinf(turn->repeatCount));
}

// The windows are made by build(), not by SetUp(), so that a test can switch to the tablet idiom
// before any of them exists.
class ProgressOverlayTest : public ShellUiTest {
 protected:
  // The main window with a button in its top-left corner, and a second
  // window in front of it.
  void build() {
    screen = std::make_shared<ORVUIViewController>();
    window = showInWindow(screen);
    button = std::make_shared<ui::Button>(ui::Rect(10, 30, 80, 40));
    // The counter records what reaches the action, independently of what the tap helper returns.
    button->addTargetActionForControlEvents(
        ui::makeAction("tapped:", [this](ui::Object*) { ++taps; }), ui::kControlEventTouchUpInside);
    screen->view()->addSubview(button);
    front = std::make_shared<ui::Window>(ui::Rect(0, 0, 320, 100));
    front->setHidden(false);
    frontButton = std::make_shared<ui::Button>(ui::Rect(0, 0, 60, 40));
    front->addSubview(frontButton);
  }

  std::shared_ptr<ORVUIViewController> screen;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::Window> front;
  std::shared_ptr<ui::Button> button;
  std::shared_ptr<ui::Button> frontButton;
  int taps = 0;
};

// Blocking works on whole windows, not on the area the overlay covers: both windows refuse touches
// although the overlay lies on just one. One call to enableUserInteraction() undoes everything,
// and the same object can then be shown again.
TEST_F(ProgressOverlayTest, BlocksTouchesOnEveryWindowUntilEnabledAgain) {
  build();
  auto host = std::make_shared<ui::View>(ui::Rect(0, 64, 320, 400));
  screen->view()->addSubview(host);
  auto overlay = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
      {}, *host, false);
  ASSERT_TRUE(overlay);
  ASSERT_TRUE(overlay->activityIndicator());
  ASSERT_TRUE(overlay->progressText());
  overlay->progressText()->setText("downloading ...");

  // Keeps its own hold on the view, which is examined further on after it has been taken out of
  // its window.
  const auto view = overlay->view();
  EXPECT_EQ(view->superview(), front.get()) << "a phone puts it on the front window";
  EXPECT_EQ(view->center(), (ui::Point{160, (64 + 400) / 2.0}));
  EXPECT_EQ(view->layer().cornerRadius(), 10);
  EXPECT_TRUE(overlay->activityIndicator()->isAnimating());
  EXPECT_FALSE(window->isUserInteractionEnabled());
  EXPECT_FALSE(front->isUserInteractionEnabled());
  // The helper reports whether the tap got through. Both buttons are tried, since each belongs to
  // a different window.
  EXPECT_FALSE(t::tap(*button));
  EXPECT_FALSE(t::tap(*frontButton));
  EXPECT_EQ(taps, 0);

  overlay->enableUserInteraction();
  EXPECT_EQ(view->superview(), nullptr);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  EXPECT_TRUE(front->isUserInteractionEnabled());
  EXPECT_TRUE(t::tap(*button));
  EXPECT_EQ(taps, 1);

  // Shown again later, the same way.
  overlay->showActivityViewUserInteraction(*host, false);
  EXPECT_EQ(view->superview(), front.get());
  EXPECT_FALSE(window->isUserInteractionEnabled());
  overlay->enableUserInteraction();
}

// Here the overlay is only something to look at. The size given is kept, and
// enableUserInteraction() is still needed at the end, because it is also what removes the overlay
// from its parent.
TEST_F(ProgressOverlayTest, WithUserInteractionNothingIsBlocked) {
  build();
  auto overlay = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
      {0, 0, 100, 80}, *screen->view(), true);
  EXPECT_EQ(overlay->view()->frame().width, 100);
  EXPECT_EQ(overlay->view()->frame().height, 80);
  EXPECT_TRUE(window->isUserInteractionEnabled());
  EXPECT_TRUE(t::tap(*button));
  EXPECT_EQ(taps, 1);
  overlay->enableUserInteraction();
  EXPECT_EQ(overlay->view()->superview(), nullptr);
}

TEST_F(ProgressOverlayTest, TabletPutsItIntoTheHostView) {
  // Has to come before build(), so that the windows and the overlay are all made under the tablet
  // idiom.
  useTablet();
  build();
  auto host = std::make_shared<ui::View>(ui::Rect(0, 0, 400, 300));
  screen->view()->addSubview(host);
  auto overlay = ORVUIActivityIndicatorView::initActivityIndicatorWithFrameAddToViewUserInteraction(
      {}, *host, false);
  EXPECT_EQ(overlay->view()->superview(), host.get());
  // The host is the parent here, so the centre is in the host's coordinates: half of 400 by 300.
  // The main window is blocked all the same, although the overlay sits inside it.
  EXPECT_EQ(overlay->view()->center(), (ui::Point{200, 150}));
  EXPECT_FALSE(window->isUserInteractionEnabled());
  overlay->enableUserInteraction();
  EXPECT_TRUE(window->isUserInteractionEnabled());
}

using PlatformExtensionsTest = ShellUiTest;

TEST_F(PlatformExtensionsTest, BoldingSetsARangeOfTheLabelInBold) {
  ui::Label label(ui::Rect(0, 0, 300, 30));
  label.setText("Öffnet heute bis 18:00");
  label.setFont(ui::Font::system(15));
  // Measures how much is drawn by adding up the opacity of all pixels. Each call uses a new
  // bitmap, so nothing carries over, and the largest possible sum, 300 * 30 * 255 or about 2.3
  // million, fits an int.
  const auto inkOf = [&] {
    auto context = gfx::BitmapContext::create(300, 30, gfx::BitmapFormat::PremultipliedRGBA);
    label.drawHierarchy(*context);
    int ink = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 300; ++x) ink += context->pixel(x, y).a;
    return ink;
  };
  const int plain = inkOf();

  ORVPlatformExtensions::boldSubstring(label, "morgen");
  EXPECT_TRUE(label.textAttributes().empty()) << "not in the text: unchanged";
  // The text is 22 UTF-16 units long, so a range starting at 40 lies wholly outside it.
  ORVPlatformExtensions::boldRange(label, {40, 3});
  EXPECT_TRUE(label.textAttributes().empty()) << "outside the text: unchanged";

  // "heute" begins at UTF-16 unit 7, byte 8 (after the two-byte "Ö").
  ORVPlatformExtensions::boldSubstring(label, "heute");
  ASSERT_EQ(label.textAttributes().size(), 1u);
  EXPECT_EQ(label.textAttributes()[0].start, 8u);
  EXPECT_EQ(label.textAttributes()[0].length, 5u);
  EXPECT_TRUE(label.textAttributes()[0].bold);
  // The boldness lives only in the attributes; the label's text and its base font must come out
  // unchanged.
  EXPECT_EQ(label.text(), "Öffnet heute bis 18:00");
  EXPECT_EQ(label.font(), ui::Font::system(15));
  const int bolder = inkOf();
  EXPECT_GT(bolder, plain) << "the bold range draws more ink";

  // "Öffnet" has six UTF-16 units, so this range ends before the space and does not touch the one
  // set for "heute". Two separate attributes are therefore expected.
  ORVPlatformExtensions::boldRange(label, {0, 6});
  EXPECT_EQ(label.textAttributes().size(), 2u) << "added to the range set before";
  EXPECT_GT(inkOf(), bolder);
  label.setText("Geschlossen");
  EXPECT_TRUE(label.textAttributes().empty()) << "plain text drops the ranges";
}

TEST_F(PlatformExtensionsTest, GestureBlockRunsWithTheRecognisersState) {
  auto screen = std::make_shared<ORVUIViewController>();
  auto window = showInWindow(screen);
  auto target = std::make_shared<ui::View>(ui::Rect(50, 50, 100, 100));
  screen->view()->addSubview(target);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  target->addGestureRecognizer(tap);

  std::vector<std::string> seen;
  // The block writes to the local `seen` by reference, so it may run only while this test is
  // active.
  ORVPlatformExtensions::setGestureHandlingBlock(*tap, [&](ui::GestureRecognizerState state) {
    seen.push_back("first " + std::to_string(static_cast<int>(state)));
  });
  EXPECT_TRUE(ORVPlatformExtensions::gestureHandlingBlock(*tap));
  ASSERT_TRUE(t::tapWithGesture(*target, 1, 1));
  EXPECT_EQ(seen, std::vector<std::string>{"first 3"});

  // A new block replaces the old one; an empty block removes it.
  ORVPlatformExtensions::setGestureHandlingBlock(*tap, [&](ui::GestureRecognizerState state) {
    seen.push_back("second " + std::to_string(static_cast<int>(state)));
  });
  ASSERT_TRUE(t::tapWithGesture(*target, 1, 1));
  // Only one entry is added by the second tap, which shows that the first block was replaced and
  // not kept beside the new one.
  EXPECT_EQ(seen, (std::vector<std::string>{"first 3", "second 3"}));
  ORVPlatformExtensions::setGestureHandlingBlock(*tap, nullptr);
  EXPECT_FALSE(ORVPlatformExtensions::gestureHandlingBlock(*tap));
  // Removing the block also takes its action off the recogniser, so no empty action is left behind
  // to be called.
  EXPECT_TRUE(tap->actions().empty());
  t::tapWithGesture(*target, 1, 1);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CellsTest, RowOfASubviewIsFoundByItsCentre) {
  // Sized in advance and filled by row, so the order in which the table asks for its cells does
  // not matter, and a repeated request overwrites the same slot.
  std::vector<std::shared_ptr<ui::Button>> buttons(4);
  auto source = std::make_shared<CellTable>([&](int row) {
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "row");
    cell->setFrame({0, 0, 320, 44});
    // The button's centre is at y 22, the middle of a cell 44 points high, so it falls clearly
    // inside its own row.
    auto button = std::make_shared<ui::Button>(ui::Rect(260, 7, 44, 30));
    cell->contentView()->addSubview(button);
    buttons[row] = button;
    return cell;
  });
  auto table = showTable(source);
  for (int row = 0; row < 4; ++row) {
    ASSERT_TRUE(buttons[row]);
    EXPECT_EQ(ORVPlatformExtensions::indexPathForCellWithSubview(*table, *buttons[row]),
              ui::IndexPath::forRow(row, 0));
  }
  // Below the last row, and a view in no tree.
  auto below = std::make_shared<ui::View>(ui::Rect(10, 400, 20, 20));
  // The view is a child of the table like the cells are, so its position alone decides that it
  // belongs to no row.
  table->addSubview(below);
  EXPECT_EQ(ORVPlatformExtensions::indexPathForCellWithSubview(*table, *below), std::nullopt);
  ui::View loose(ui::Rect(0, 0, 10, 10));
  EXPECT_EQ(ORVPlatformExtensions::indexPathForCellWithSubview(*table, loose), std::nullopt);
}

}  // namespace
}  // namespace shelluitest
