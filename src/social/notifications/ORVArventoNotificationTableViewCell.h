#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

class ORVHubNotification;
namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The notification list's row of an opt-in programme notification (types
// 10 and 11): its message and an unread badge, over the programme's
// background. Main thread.
class ORVArventoNotificationTableViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kNibName = "ORVArventoNotificationTableViewCell";
  static constexpr const char* kBackgroundImage = "arvento_notification_cell_background";
  static constexpr const char* kUnreadBadgeImage = "arvento_notification_unread_badge";
  // The row's height in the notification list.
  static constexpr double kRowHeight = 105;

  using ui::TableViewCell::TableViewCell;
  ~ORVArventoNotificationTableViewCell() override;

  // The layout's first cell of this class (null when it has none), with
  // "arvento_notification_cell_background" behind it, also when selected.
  // The layout "ORVArventoNotificationTableViewCell" is registered on first
  // use.
  static std::shared_ptr<ORVArventoNotificationTableViewCell> cellFromNibNamed(
      const std::string& nibName);
  // Registers the layout "ORVArventoNotificationTableViewCell": a 320 by 105
  // row with the badge at the left and the title, up to four lines, beside it.
  static void registerLayout();
  // The message; the badge shows while the notification is unread.
  void bind(const ORVHubNotification& notification);
  void prepareForReuse() override;

  const std::shared_ptr<ui::Label>& titleLabel() const { return titleLabel_; }
  void setTitleLabel(std::shared_ptr<ui::Label> label) { titleLabel_ = std::move(label); }
  const std::shared_ptr<ui::ImageView>& unreadBadgeImageView() const {
    return unreadBadgeImageView_;
  }
  void setUnreadBadgeImageView(std::shared_ptr<ui::ImageView> view) {
    unreadBadgeImageView_ = std::move(view);
  }

 private:
  std::shared_ptr<ui::Label> titleLabel_;
  std::shared_ptr<ui::ImageView> unreadBadgeImageView_;
};
