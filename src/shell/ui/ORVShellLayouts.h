#pragma once

// The layout files of the shared interface kit, registered with ui::Nib:
//   "ORVLockedView", "ORVLockedViewController", "ORVUIActivityIndicatorView",
//   "ORVTableViewCellWithLeftSidedButton",
//   "ORVTableViewCellWithTwoRightSidedButtons",
//   "ORVTableViewCellWithLeftButtonAndDetailText", and the browser's
//   "ORVWebBrowserViewController" and "ORVWebBrowserViewController_iPad".
// Each builds its objects and connects the outlets named by its class. The
// program registers them once at start-up (tests before using the classes);
// registering again replaces them. Main thread.
class ORVShellLayouts {
 public:
  ORVShellLayouts() = delete;

  static void registerLayouts();
};
