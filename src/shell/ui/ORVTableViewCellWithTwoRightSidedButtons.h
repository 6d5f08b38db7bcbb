#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class Label;
}  // namespace ui

// A table cell with a description and two buttons at its right (the
// notification settings rows), built from the layout
// "ORVTableViewCellWithTwoRightSidedButtons"; the screen sets the buttons'
// images and the text. Main thread only.
class ORVTableViewCellWithTwoRightSidedButtons : public ui::TableViewCell {
 public:
  static constexpr const char* kLayoutName = "ORVTableViewCellWithTwoRightSidedButtons";

  using ui::TableViewCell::TableViewCell;
  ~ORVTableViewCellWithTwoRightSidedButtons() override;

  const std::shared_ptr<ui::Label>& notificationSettingDescriptionLabel() const {
    return notificationSettingDescriptionLabel_;
  }
  void setNotificationSettingDescriptionLabel(std::shared_ptr<ui::Label> label) {
    notificationSettingDescriptionLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::Button>& innerRightSidedButton() const {
    return innerRightSidedButton_;
  }
  void setInnerRightSidedButton(std::shared_ptr<ui::Button> button) {
    innerRightSidedButton_ = std::move(button);
  }
  const std::shared_ptr<ui::Button>& outerRightSidedButton() const {
    return outerRightSidedButton_;
  }
  void setOuterRightSidedButton(std::shared_ptr<ui::Button> button) {
    outerRightSidedButton_ = std::move(button);
  }

 private:
  std::shared_ptr<ui::Label> notificationSettingDescriptionLabel_;
  std::shared_ptr<ui::Button> innerRightSidedButton_;
  std::shared_ptr<ui::Button> outerRightSidedButton_;
};
