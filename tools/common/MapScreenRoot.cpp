/*
 * Forwards to the app delegate's static functions and keeps no state of its own.
 */
#include "common/MapScreenRoot.h"

namespace orvtools {

void applyAppearance() {
  ORVCommonAppDelegate::applyProgramAppearance();
}

base::Result<MapScreenRoot> showMapScreen(const std::shared_ptr<ORVSearchThread>& searchThread) {
  return ORVCommonAppDelegate::showMapScreen(searchThread);
}

}  // namespace orvtools
