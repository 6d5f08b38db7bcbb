#pragma once

#include <string>
#include <vector>

namespace orvhubtool {

// "notifications", "notifications read all|ID", "notifications push" and
// "promos".
bool isNotificationsCommand(const std::vector<std::string>& words);
bool notificationsCommandWellFormed(const std::vector<std::string>& words);
// notifications: marks read (read) or pushes the read marks (push), then
// prints the stored notifications, newest first, with their read state and
// sender, and the badge of unread ones. promos: refreshes the two promotion
// windows from the Hub and prints the stored ones. 0 done, 1 a push the Hub
// refused.
int runNotificationsCommand(const std::vector<std::string>& words);

}  // namespace orvhubtool
