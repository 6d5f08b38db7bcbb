#pragma once

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The count of unread Hub notifications that the menu buttons show: a
// number over a stretchable pill. Main thread.
class ORVNotificationBadgeView : public ui::View {
 public:
  static constexpr const char* kNibName = "ORVNotificationBadgeView";

  using ui::View::View;
  ~ORVNotificationBadgeView() override;

  // The badge from its layout.
  static std::shared_ptr<ORVNotificationBadgeView> loadFromNib();
  // The badge showing `count` ("%li") over `backgroundImage`
  // ("Notification_badge_white" or "Notification_badge_red") stretched
  // with cap insets of 10 left and right.
  static std::shared_ptr<ORVNotificationBadgeView> badgeWithCount(std::int64_t count,
                                                                  const char* backgroundImage);

  const std::shared_ptr<ui::Label>& notificationCountLabel() const {
    return notificationCountLabel_;
  }
  void setNotificationCountLabel(std::shared_ptr<ui::Label> label) {
    notificationCountLabel_ = std::move(label);
  }
  const std::shared_ptr<ui::ImageView>& badgeBackgroundImageView() const {
    return badgeBackgroundImageView_;
  }
  void setBadgeBackgroundImageView(std::shared_ptr<ui::ImageView> view) {
    badgeBackgroundImageView_ = std::move(view);
  }

 private:
  std::shared_ptr<ui::Label> notificationCountLabel_;
  std::shared_ptr<ui::ImageView> badgeBackgroundImageView_;
};
