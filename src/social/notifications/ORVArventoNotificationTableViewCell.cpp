#include "social/notifications/ORVArventoNotificationTableViewCell.h"

ORVArventoNotificationTableViewCell::~ORVArventoNotificationTableViewCell() = default;

std::shared_ptr<ORVArventoNotificationTableViewCell>
ORVArventoNotificationTableViewCell::cellFromNibNamed(const std::string&) {
  return nullptr;
}

void ORVArventoNotificationTableViewCell::bind(const ORVHubNotification&) {}

void ORVArventoNotificationTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
}
