#include "shell/ui/ORVScreenAppearanceTracking.h"

#include <mutex>

#include "platform/base/Mutex.h"
#include "shell/ui/ORVScreenEventSink.h"

namespace {

base::Mutex sinkMutex;
std::shared_ptr<ORVScreenEventSink> installedSink ORV_GUARDED_BY(sinkMutex);

std::shared_ptr<ORVScreenEventSink> eventSink() {
  base::LockGuard lock(sinkMutex);
  return installedSink;
}

}  // namespace

ORVScreenAppearanceTracking::~ORVScreenAppearanceTracking() = default;

std::optional<std::string> ORVScreenAppearanceTracking::orv_nameForScreenTracking() const {
  return std::nullopt;
}

void ORVScreenAppearanceTracking::orv_trackViewDidAppearEvent() {
  trackScreenAppearanceEventWithActionPrefix("open_screen");
}

void ORVScreenAppearanceTracking::orv_trackViewDidDisAppearEvent() {
  trackScreenAppearanceEventWithActionPrefix("close_screen");
}

void ORVScreenAppearanceTracking::trackScreenAppearanceEventWithActionPrefix(
    const std::string& prefix) {
  const auto name = orv_nameForScreenTracking();
  if (!name) return;
  if (auto sink = eventSink()) sink->trackScreenEvent(prefix + ": " + *name);
}

void ORVScreenAppearanceTracking::setEventSink(std::shared_ptr<ORVScreenEventSink> sink) {
  base::LockGuard lock(sinkMutex);
  installedSink = std::move(sink);
}
