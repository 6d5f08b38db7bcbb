/*
 * Passes the call and its result straight through to the app delegate.
 */
#include "common/InstalledMaps.h"

#include "app/ORVCommonAppDelegate.h"

namespace orvtools {

bool openInstalledMaps(const char* program) {
  return ORVCommonAppDelegate::openInstalledMaps(program);
}

}  // namespace orvtools
