#include "social/screens/ORVNotificationTableViewCell.h"

ORVNotificationTableViewCell::~ORVNotificationTableViewCell() = default;
