#pragma once

#include <string>
#include <vector>

namespace orvhubtool {

// "push ID TYPE": ID a positive Hub id, TYPE a whole number.
bool isNotificationPushCommand(const std::vector<std::string>& words);
bool notificationPushCommandWellFormed(const std::vector<std::string>& words);
// Handles the push of notification ID and type TYPE as one the user opened
// from the notification centre, without a window: prints each Hub request
// with its outcome, the alert it shows (message and buttons) or the screen
// it opens, and the funnel steps recorded for ID. 0 done, 1 the
// notification could not be fetched.
int runNotificationPushCommand(const std::vector<std::string>& words);

}  // namespace orvhubtool
