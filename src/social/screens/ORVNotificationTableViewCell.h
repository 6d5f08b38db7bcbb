#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ui {
class Button;
class ImageView;
class Label;
}  // namespace ui

// A row of the notification list: the message, its date, a picture and a
// right button (the follow button on rows about another user). The button
// does not light up with the row. Main thread.
class ORVNotificationTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVNotificationTableViewCell";

  using ui::TableViewCell::TableViewCell;
  ~ORVNotificationTableViewCell() override;

  // The row lights up as a table cell does; the right button stays
  // unhighlighted and unselected.
  void setHighlightedAnimated(bool highlighted, bool animated) override;
  void setSelectedAnimated(bool selected, bool animated) override;

  const std::shared_ptr<ui::Label>& notificationLabel() const { return notificationLabel_; }
  void setNotificationLabel(std::shared_ptr<ui::Label> label) {
    notificationLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::Label>& notificationDateLabel() const { return notificationDateLabel_; }
  void setNotificationDateLabel(std::shared_ptr<ui::Label> label) {
    notificationDateLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::ImageView>& notificationImageView() const {
    return notificationImageView_;
  }
  void setNotificationImageView(std::shared_ptr<ui::ImageView> view) {
    notificationImageView_ = std::move(view);
  }
  const std::shared_ptr<ui::Button>& notificationRightSidedButton() const {
    return notificationRightSidedButton_;
  }
  void setNotificationRightSidedButton(std::shared_ptr<ui::Button> button) {
    notificationRightSidedButton_ = std::move(button);
  }

 private:
  std::shared_ptr<ui::Label> notificationLabel_;
  std::shared_ptr<ui::Label> notificationDateLabel_;
  std::shared_ptr<ui::ImageView> notificationImageView_;
  std::shared_ptr<ui::Button> notificationRightSidedButton_;
};
