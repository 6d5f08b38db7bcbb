/*
 * Builds the views of a form for rating a place: a fixed table, a two-line title, a header with a
 * segmented mark control, and a text row with placeholder and counter. The functions keep no state
 * and return newly made views, so the caller holds them and fills in what changes. The control
 * from markControl is meant to be passed to header, which sizes and places it. Row height and row
 * contents follow the same screen-height test, so they switch between tall and short sizes
 * together.
 */
#include "ratings/recommendations/ORVWriteRecommendationLayouts.h"

#include "platform/ui/ImageNamed.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextView.h"
#include "shell/ui/ORVBarColors.h"

namespace {

// The limit is inclusive: a screen exactly kTallScreen high gets the tall sizes.
bool writeLayoutsTallScreen() {
  return ui::Screen::mainScreen().bounds().height >= ORVWriteRecommendationLayouts::kTallScreen;
}

// The light grey of the platform's colour list.
const ui::Color kWriteLayoutsLightGrey = ui::Color::white(2.0 / 3);

}  // namespace

// The frame starts empty and only the height is flexible, so the caller must set the width. With
// scrolling off, rows beyond the frame can't be reached.
std::shared_ptr<ui::TableView> ORVWriteRecommendationLayouts::table() {
  auto table = std::make_shared<ui::TableView>(ui::Rect(0, 0, 0, 0), ui::TableViewStyle::Grouped);
  table->setBounces(false);
  table->setScrollEnabled(false);
  table->setAutoresizingMask(ui::kAutoresizingFlexibleHeight);
  return table;
}

// The line break puts the place name on the second line. With a limit of two lines, a rate text
// that wraps would push the name out.
std::shared_ptr<ui::Label> ORVWriteRecommendationLayouts::titleView(const std::string& rate,
                                                                    const std::string& placeName,
                                                                    bool tablet) {
  auto label = std::make_shared<ui::Label>(ui::Rect(0, 0, 360, 44));
  label->setTextAlignment(ui::TextAlignment::Center);
  label->setNumberOfLines(2);
  label->setFont(ui::Font::boldSystem(15));
  label->setBackgroundColor(std::nullopt);
  label->setTextColor(tablet ? ui::Color::black() : ORVBarColors::inkOnRedBar());
  label->setText(rate + "\n" + placeName);
  label->setAccessibilityIdentifier("rating.title");
  return label;
}

// Segment i shows kMarkImages[i], so a selected index is also an image index. It starts at
// kNoSegment, which readers must treat as no mark chosen.
std::shared_ptr<ui::SegmentedControl> ORVWriteRecommendationLayouts::markControl() {
  auto control = std::make_shared<ui::SegmentedControl>();
  for (int i = 0; i < 4; ++i) {
    control->insertSegmentWithImageAtIndexAnimated(ui::imageNamed(kMarkImages[i]), i, false);
  }
  control->setSelectedSegmentIndex(ui::SegmentedControl::kNoSegment);
  return control;
}

std::shared_ptr<ui::View> ORVWriteRecommendationLayouts::header(
    double width, const std::shared_ptr<ui::SegmentedControl>& control) {
  auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kHeaderHeight));
  header->setBackgroundColor(std::nullopt);
  // Equal margins centre the control, and the flexible margins keep it centred when the header's
  // width changes.
  control->setFrame({(width - kControlWidth) / 2, kControlTop, kControlWidth, kControlHeight});
  control->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin |
                               ui::kAutoresizingFlexibleRightMargin);
  header->addSubview(control);
  return header;
}

double ORVWriteRecommendationLayouts::rowHeight() {
  return writeLayoutsTallScreen() ? kRowHeight : kShortRowHeight;
}

// The cell's content view holds the text view and counter, while the placeholder sits inside the
// text view. Frames are computed once from width, so pass the final row width.
ORVWriteRecommendationLayouts::Row ORVWriteRecommendationLayouts::row(
    double width, const std::string& placeholderText) {
  const bool tall = writeLayoutsTallScreen();
  Row r;
  r.cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default);
  r.cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);

  r.textView = std::make_shared<ui::TextView>(
      ui::Rect(0, 0, width, tall ? kTextViewHeight : kShortTextViewHeight));
  r.textView->setFont(ui::Font::system(15));
  r.textView->setBounces(false);
  r.textView->setBackgroundColor(std::nullopt);
  const ui::Size content = r.textView->contentSize();
  r.textView->setContentSize({content.width, content.height - 10});
  r.cell->contentView()->addSubview(r.textView);

  // Room for four lines of 19 points, 76 in all. Nothing here hides it when text is entered; that
  // is left to the caller.
  r.placeholder = std::make_shared<ui::Label>(ui::Rect(5, 6, width, 4 * 19));
  r.placeholder->setText(placeholderText);
  r.placeholder->setNumberOfLines(4);
  r.placeholder->setTextColor(kWriteLayoutsLightGrey);
  r.placeholder->setFont(ui::Font::system(15));
  r.placeholder->setBackgroundColor(std::nullopt);
  r.textView->addSubview(r.placeholder);

  // Placed from the right edge: a width of 320 puts its left side at 282. Being outside the text
  // view, it stays put when the text scrolls.
  r.counter = std::make_shared<ui::Label>(
      ui::Rect(width - 38, tall ? kCounterTop : kShortCounterTop, kCounterWidth, kCounterHeight));
  r.counter->setFont(ui::Font::system(12));
  r.counter->setTextColor(kWriteLayoutsLightGrey);
  r.counter->setTextAlignment(ui::TextAlignment::Right);
  r.counter->setBackgroundColor(std::nullopt);
  r.cell->contentView()->addSubview(r.counter);
  return r;
}
