/*
 * Builds the rating row in code and registers the builder under the cell's nib name. Registering
 * only hands over the function; a cell is made when the nib is loaded, with the screen width of
 * that moment. The builder places the views, adds them to the content view and then sets them as
 * the cell's outlets, through which the cell later fills them.
 */
#include "ratings/recommendations/ORVRatingCellLayouts.h"

#include <memory>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Nib.h"
#include "platform/ui/Screen.h"
#include "ratings/recommendations/ORVRatingTableViewCell.h"
#include "shell/ui/ORVUILabel.h"

namespace {

constexpr double kRatingCellSide = 8;
constexpr double kRatingCellPicture = 37;
constexpr double kRatingCellMark = 24;
constexpr double kRatingCellDateWidth = 96;

std::vector<std::shared_ptr<ui::Object>> ratingCellLayout(ui::Object*) {
  const double width = ui::Screen::mainScreen().bounds().width;
  const double height = ORVRatingTableViewCell::kHeightWithText;
  auto cell = std::make_shared<ORVRatingTableViewCell>();
  cell->setFrame({0, 0, width, height});
  auto content = cell->contentView();
  content->setFrame({0, 0, width, height});

  auto picture = std::make_shared<ui::ImageView>(
      ui::Rect(kRatingCellSide, 9, kRatingCellPicture, kRatingCellPicture));
  picture->setContentMode(ui::ContentMode::ScaleAspectFit);

  // Horizontal positions are worked out inwards from both edges. At a width of 320 the text starts
  // at 8 + 37 + 10 = 55, the mark at 320 - 8 - 24 = 288 and the date at 288 - 6 - 96 = 186, which
  // leaves the name 186 - 4 - 55 = 127.
  const double textX = kRatingCellSide + kRatingCellPicture + 10;
  const double markX = width - kRatingCellSide - kRatingCellMark;
  auto mark = std::make_shared<ui::ImageView>(ui::Rect(markX, 5, kRatingCellMark, kRatingCellMark));
  mark->setContentMode(ui::ContentMode::ScaleAspectFit);
  // The flexible left margin keeps mark, overlay and date at their distance from the right edge
  // when the row changes width; name and text stretch instead.
  mark->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  // Exactly over the mark, in front of it.
  auto overlay =
      std::make_shared<ui::ImageView>(ui::Rect(markX, 5, kRatingCellMark, kRatingCellMark));
  overlay->setContentMode(ui::ContentMode::ScaleAspectFit);
  overlay->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  // Hidden until the cell is configured with an agreement.
  overlay->setHidden(true);

  const double dateX = markX - 6 - kRatingCellDateWidth;
  auto date = std::make_shared<ui::Label>(ui::Rect(dateX, 8, kRatingCellDateWidth, 16));
  date->setFont(ui::Font::system(12));
  date->setTextColor(ui::Color::white(0.55));
  date->setTextAlignment(ui::TextAlignment::Right);
  date->setAutoresizingMask(ui::kAutoresizingFlexibleLeftMargin);
  date->setBackgroundColor(std::nullopt);

  auto name = std::make_shared<ui::Label>(ui::Rect(textX, 6, dateX - 4 - textX, 19));
  name->setFont(ui::Font::boldSystem(15));
  name->setTextColor(ui::Color::black());
  name->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  name->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  name->setBackgroundColor(std::nullopt);

  // Spans 26 to 59, inside the height of 62 for rows with a text, and ends at the mark's right
  // edge.
  auto text =
      std::make_shared<ORVUILabel>(ui::Rect(textX, 26, width - kRatingCellSide - textX, 33));
  text->setFont(ui::Font::system(13));
  text->setTextColor(ui::Color::white(0.25));
  text->setNumberOfLines(2);
  text->setLineBreakMode(ui::LineBreakMode::TruncateTail);
  text->setAutoresizingMask(ui::kAutoresizingFlexibleWidth);
  text->setBackgroundColor(std::nullopt);

  // Later subviews lie in front, so the overlay must stay behind the mark in this list.
  for (const auto& view :
       std::vector<std::shared_ptr<ui::View>>{picture, name, date, text, mark, overlay}) {
    content->addSubview(view);
  }
  // configureWithRecommendation skips an outlet that is null, so a view not set here would stay
  // unfilled.
  cell->setUserImageView(picture);
  cell->setUserNameLabel(name);
  cell->setDateLabel(date);
  cell->setRatingTextLabel(text);
  cell->setRatingImageView(mark);
  cell->setRatingOverlayAgreedImageView(overlay);
  return {cell};
}

}  // namespace

void ORVRatingCellLayouts::registerLayouts() {
  ui::Nib::registerNib(ORVRatingTableViewCell::kNibName, &ratingCellLayout);
}

void ORVRatingCellLayouts::registerLayoutsOnce() {
  // Keeps a layout already registered under the name, so the call can be repeated before each
  // load.
  if (!ui::Nib::exists(ORVRatingTableViewCell::kNibName)) registerLayouts();
}
