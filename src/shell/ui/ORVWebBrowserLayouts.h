#pragma once

#include <memory>
#include <vector>

namespace ui {
class Object;
}

// The two layouts of the in-app browser, registered with ui::Nib by
// ORVShellLayouts::registerLayouts(). Each builds the browser's view and
// connects its outlets (ORVWebBrowserViewController): the web view and the
// title label; the tablet's adds its toolbar with back, forward,
// open-outside and done items and a loading item tagged 3 that leaves the
// toolbar when the first page has loaded. Main thread.
class ORVWebBrowserLayouts {
 public:
  ORVWebBrowserLayouts() = delete;

  using Objects = std::vector<std::shared_ptr<ui::Object>>;
  // "ORVWebBrowserViewController": phones and devices without an idiom.
  static Objects phoneLayout(ui::Object* owner);
  // "ORVWebBrowserViewController_iPad".
  static Objects tabletLayout(ui::Object* owner);
  static void registerLayouts();
};
