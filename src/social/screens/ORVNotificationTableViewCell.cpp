/*
 * Passes highlight and selection on to the table cell first, then takes them back from the right
 * button, so that it keeps its normal image.
 */
#include "social/screens/ORVNotificationTableViewCell.h"

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ORVNotificationTableViewCell::~ORVNotificationTableViewCell() = default;

void ORVNotificationTableViewCell::setHighlightedAnimated(bool highlighted, bool animated) {
  ui::TableViewCell::setHighlightedAnimated(highlighted, animated);
  if (notificationRightSidedButton_) notificationRightSidedButton_->setHighlighted(false);
}

void ORVNotificationTableViewCell::setSelectedAnimated(bool selected, bool animated) {
  ui::TableViewCell::setSelectedAnimated(selected, animated);
  // A cell made without the layout has no button, hence the test.
  if (notificationRightSidedButton_) {
    notificationRightSidedButton_->setSelected(false);
    notificationRightSidedButton_->setHighlighted(false);
  }
}
