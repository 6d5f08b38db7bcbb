#include "menu/navigation/ORVNotificationBadgeView.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

ORVNotificationBadgeView::~ORVNotificationBadgeView() = default;

std::shared_ptr<ORVNotificationBadgeView> ORVNotificationBadgeView::loadFromNib() {
  return std::make_shared<ORVNotificationBadgeView>();
}

std::shared_ptr<ORVNotificationBadgeView> ORVNotificationBadgeView::badgeWithCount(std::int64_t,
                                                                                   const char*) {
  return loadFromNib();
}
