/*
 * Turns a screen's appearing and disappearing into named events for one sink shared by all
 * screens. The two hooks differ only in their prefix and meet in one method, which asks the
 * virtual name first.
 */
#include "shell/ui/ORVScreenAppearanceTracking.h"

#include "platform/base/InstalledService.h"
#include "shell/ui/ORVScreenEventSink.h"

namespace {

base::InstalledService<ORVScreenEventSink> installedSink;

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
  // Unnamed screens stop here, before the sink is looked up. A screen named "Map" sends
  // "open_screen: Map".
  if (!name) return;
  if (auto sink = installedSink.get()) sink->trackScreenEvent(prefix + ": " + *name);
}

void ORVScreenAppearanceTracking::setEventSink(std::shared_ptr<ORVScreenEventSink> sink) {
  installedSink.install(std::move(sink));
}
