#pragma once

#include <memory>
#include <optional>
#include <string>

class ORVScreenEventSink;

// Screen-appearance tracking, mixed into the screen base classes
// (ORVUIViewController, ORVUITableViewController,
// ORVUICollectionViewController): a screen with a tracking name sends the
// Hub-only event "open_screen: <name>" each time it has appeared and
// "close_screen: <name>" each time it has disappeared, through the installed
// event sink (the analytics facade). A screen without a name sends nothing;
// without a sink nothing is sent. Main thread.
class ORVScreenAppearanceTracking {
 public:
  virtual ~ORVScreenAppearanceTracking();

  // The screen's name for tracking; nothing by default. Every tracked screen
  // answers its own name.
  virtual std::optional<std::string> orv_nameForScreenTracking() const;

  // Called by the base classes after the platform's did-appear and
  // did-disappear handling.
  void orv_trackViewDidAppearEvent();
  void orv_trackViewDidDisAppearEvent();
  // Sends "<prefix>: <name>" when the screen has a name.
  void trackScreenAppearanceEventWithActionPrefix(const std::string& prefix);

  // The sink of every screen's events; nothing clears it.
  static void setEventSink(std::shared_ptr<ORVScreenEventSink> sink);
};
