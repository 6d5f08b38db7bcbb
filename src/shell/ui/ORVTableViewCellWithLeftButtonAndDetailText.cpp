/*
 * Keeps the left button's look independent of the row's and adapts the labels to a missing detail
 * text. Each override runs the platform's version first, then adjusts the state or positions it
 * left.
 */
#include "shell/ui/ORVTableViewCellWithLeftButtonAndDetailText.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

ORVTableViewCellWithLeftButtonAndDetailText::ORVTableViewCellWithLeftButtonAndDetailText(
    std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Subtitle, std::move(reuseIdentifier)) {}

ORVTableViewCellWithLeftButtonAndDetailText::~ORVTableViewCellWithLeftButtonAndDetailText() =
    default;

void ORVTableViewCellWithLeftButtonAndDetailText::setHighlightedAnimated(bool highlighted,
                                                                         bool animated) {
  ui::TableViewCell::setHighlightedAnimated(highlighted, animated);
  // Must follow the platform's call, so that any highlight it passes on to the button is undone.
  if (leftSidedButton_) leftSidedButton_->setHighlighted(false);
}

void ORVTableViewCellWithLeftButtonAndDetailText::setSelectedAnimated(bool selected,
                                                                      bool animated) {
  ui::TableViewCell::setSelectedAnimated(selected, animated);
  if (leftSidedButton_) {
    leftSidedButton_->setSelected(false);
    leftSidedButton_->setHighlighted(false);
  }
}

void ORVTableViewCellWithLeftButtonAndDetailText::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto detail = detailTextLabel();
  // A reused cell shows the detail label again once it has a text.
  detail->setHidden(detail->text().empty());
  if (!detail->text().empty()) return;
  auto main = textLabel();
  // Half the height less 1: in a 44-point cell the label's centre lies at y = 21, while x stays
  // where the platform put it.
  main->setCenter({main->center().x, bounds().height / 2 - 1});
}
