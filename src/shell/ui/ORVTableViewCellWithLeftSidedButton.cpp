/*
 * Lets the platform apply a row's highlight or selection, then clears both states on the left
 * button as needed. The order matters: clearing first would let the platform's call mark the
 * button again.
 */
#include "shell/ui/ORVTableViewCellWithLeftSidedButton.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

ORVTableViewCellWithLeftSidedButton::~ORVTableViewCellWithLeftSidedButton() = default;

void ORVTableViewCellWithLeftSidedButton::setHighlightedAnimated(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlightedAnimated(highlighted, animated);
  if (leftSidedButton_) leftSidedButton_->setHighlighted(false);
}

void ORVTableViewCellWithLeftSidedButton::setSelectedAnimated(bool selected, bool animated) {
  ui::TableViewCell::setSelectedAnimated(selected, animated);
  if (leftSidedButton_) {
    leftSidedButton_->setSelected(false);
    leftSidedButton_->setHighlighted(false);
  }
}
