/*
 * Keeps the texts already noted in a set, so that a repeated one ends before logging.
 */
#include "app/ORVMissingFeatureLog.h"

#include <utility>

#include "platform/base/Log.h"

ORVMissingFeatureLog::ORVMissingFeatureLog(std::string component)
    : component_(std::move(component)) {}

void ORVMissingFeatureLog::note(std::string_view feature) {
  {
    base::LockGuard lock(mutex_);
    // `emplace` answers false for a text already held.
    if (!noted_.emplace(feature).second) return;
  }
  base::logInfo(component_) << feature << " is not part of this program";
}
