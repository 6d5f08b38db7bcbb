/*
 * Gives list entries a fallback sort order, a logged -1.
 */
#include "places/ORVGenericDataEntry.h"

#include "platform/base/Log.h"

std::int64_t ORVGenericDataEntry::sortOrder() const {
  base::logWarning("places") << "ATTENTION OVERRIDDE THIS METHOD";
  return -1;
}
