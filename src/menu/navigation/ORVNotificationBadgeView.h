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
  static constexpr const char* kWhiteBackground = "Notification_badge_white";
  static constexpr const char* kRedBackground = "Notification_badge_red";
  static constexpr double kHeight = 20;
  // The pill keeps its round ends: only the middle stretches.
  static constexpr double kCapInset = 10;
  // The count's colour on the white pill; on the red pill it is white.
  static constexpr int kTextRed = 247, kTextGreen = 70, kTextBlue = 61;

  using ui::View::View;
  ~ORVNotificationBadgeView() override;

  // The badge from its layout (registered on first use): a 20 x 20 view
  // that takes no touches, the background image view filling it and the
  // centred count label (bold, 12 points) over it.
  static std::shared_ptr<ORVNotificationBadgeView> loadFromNib();
  // Registers the layout "ORVNotificationBadgeView".
  static void registerLayout();
  // The badge showing `count` ("%li") over `backgroundImage`
  // ("Notification_badge_white" or "Notification_badge_red") stretched
  // with cap insets of 10 left and right; as wide as the count needs, at
  // least as wide as high.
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
