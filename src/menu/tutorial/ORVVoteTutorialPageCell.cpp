/*
 * Places a tutorial page's text block and vote buttons according to how the device is held. An
 * orientation notification rewrites three distances and requests a layout; layoutSubviews() then
 * turns them into frames, limited by the content view's size. The handler itself moves nothing.
 */
#include "menu/tutorial/ORVVoteTutorialPageCell.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"

ORVVoteTutorialPageCell::ORVVoteTutorialPageCell(const ui::Rect& frame)
    : ORVTutorialPageCell(frame) {
  // The observer holds the cell by address: the token ends the observation
  // when the cell goes.
  orientationObserver_ = base::NotificationCenter::defaultCenter().addObserver(
      ui::Device::kOrientationDidChangeNotification, nullptr,
      [this](const base::Notification&) { orientationChanged(); });
}

ORVVoteTutorialPageCell::~ORVVoteTutorialPageCell() = default;

void ORVVoteTutorialPageCell::vote1Pressed(ui::Object*) {}

void ORVVoteTutorialPageCell::vote2Pressed(ui::Object*) {}

void ORVVoteTutorialPageCell::orientationChanged() {
  const auto orientation = ui::Device::currentDevice().orientation();
  const bool landscape = orientation == ui::DeviceOrientation::LandscapeLeft ||
                         orientation == ui::DeviceOrientation::LandscapeRight;
  topConstraint_.constant = landscape ? 80 : 250;
  leftConstraint_.constant = landscape ? 215 : 150;
  rightConstraint_.constant = landscape ? 215 : 150;
  // Frames are computed only in layoutSubviews(), so the new distances would not show without this
  // request.
  setNeedsLayout();
}

void ORVVoteTutorialPageCell::layoutSubviews() {
  ORVTutorialPageCell::layoutSubviews();
  // The texts stand between the side distances from the top distance down;
  // the vote buttons sit side by side below them.
  const ui::Rect bounds = contentView()->bounds();
  // Each side leaves at least 60 points of its half to the text: at width 320, 150 becomes 100 and
  // the text is 120 wide.
  const double left = std::min(leftConstraint_.constant, bounds.width / 2 - 60);
  const double right = std::min(rightConstraint_.constant, bounds.width / 2 - 60);
  const double width = std::max(0.0, bounds.width - left - right);
  // Keeps 260 points for the block, which needs 68 + 104 + 44 = 216: at height 400 a top of 250
  // becomes 140.
  double y = std::min(topConstraint_.constant, std::max(0.0, bounds.height - 260));
  if (auto title = titleLabel()) {
    title->setFrame({left, y, width, 60});
    y += 68;
  }
  // A missing label takes no height, so what follows moves up.
  if (auto text = explanationLabel()) {
    text->setFrame({left, y, width, 90});
    y += 104;
  }
  const double buttonWidth = std::min(120.0, (bounds.width - 48) / 2);
  if (vote1Button_)
    vote1Button_->setFrame({bounds.width / 2 - buttonWidth - 8, y, buttonWidth, 44});
  if (vote2Button_) vote2Button_->setFrame({bounds.width / 2 + 8, y, buttonWidth, 44});
}
