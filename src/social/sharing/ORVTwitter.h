#pragma once

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ViewController;
}

// The platform's tweet sheet. Main thread.
class ORVTwitter {
 public:
  // Whether the tweet sheet can send (an account is set up).
  static bool isTwitterAllowed();
  // Shows the tweet sheet with `text` and `url` (each when given) from
  // `viewController`; does nothing when tweeting is not possible. The
  // sheet's result is sent as a page view.
  static void twitterViewControllerUrl(const std::optional<std::string>& text,
                                       const std::shared_ptr<ui::ViewController>& viewController,
                                       const std::optional<std::string>& url);
  // The page view of a sheet's result: sent, cancelled, any other value.
  static std::string pageViewForResult(int result);
};
