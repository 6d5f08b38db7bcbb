#pragma once

// The layouts ("nibs") of the notification list: "ORVNotificationTableViewController",
// a plain table filling the screen, and "ORVNotificationTableViewCell", a row
// with the picture at the left (44 by 44 points), the message label at
// (58, 6) 205 wide and 51 high (system font 14, the list sets its width and
// lines), the date label under it (system font 12, grey) and the right
// button (44 by 44 points) at the right edge. Main thread.
class ORVNotificationListLayouts {
 public:
  ORVNotificationListLayouts() = delete;
  // Registers both layouts.
  static void registerLayouts();
  // The same, when they are not registered yet; the list calls it when made.
  static void registerLayoutsOnce();
};
