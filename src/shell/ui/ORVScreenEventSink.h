#pragma once

#include <string>

// Where tracked screens send their appearance events ("open_screen: <name>",
// "close_screen: <name>"): the analytics facade, which the program installs
// at start-up with ORVScreenAppearanceTracking::setEventSink(). Main thread.
class ORVScreenEventSink {
 public:
  virtual ~ORVScreenEventSink() = default;
  // Records one screen event, as a Hub-only event without location or
  // properties of its own.
  virtual void trackScreenEvent(const std::string& eventName) = 0;
};
