#pragma once

namespace net {

// The "network activity" mark of the interface: shown while at least one
// transfer that asked for it runs. Each show() is paired with one hide().
// Any thread.
class NetworkActivityIndicator {
 public:
  NetworkActivityIndicator() = delete;

  static void show();
  static void hide();
  static bool isVisible();
  // Number of unpaired show() calls (for tests and diagnostics).
  static int count();
};

}  // namespace net
