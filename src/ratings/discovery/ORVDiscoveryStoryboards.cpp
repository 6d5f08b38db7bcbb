#include "ratings/discovery/ORVDiscoveryStoryboards.h"

#include "platform/ui/Screen.h"

void ORVDiscoveryStoryboards::registerStoryboards() {}

const char* ORVDiscoveryStoryboards::nameForCurrentIdiom() {
  return ui::isPad() ? kTabletName : kPhoneName;
}
