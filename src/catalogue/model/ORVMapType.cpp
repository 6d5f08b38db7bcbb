/*
 * Holds a category's id, map count and wildcard mark behind the inherited record lock; each
 * accessor covers one field, so an id and a count read in turn may come from different updates.
 */
#include "catalogue/model/ORVMapType.h"

#include "platform/base/Mutex.h"

std::int64_t ORVMapType::database_id() const {
  base::LockGuard lock(fieldsMutex_);
  return databaseId_;
}

void ORVMapType::setDatabase_id(std::int64_t databaseId) {
  base::LockGuard lock(fieldsMutex_);
  databaseId_ = databaseId;
}

std::int64_t ORVMapType::mapcount() const {
  base::LockGuard lock(fieldsMutex_);
  return mapcount_;
}

void ORVMapType::setMapcount(std::int64_t mapcount) {
  base::LockGuard lock(fieldsMutex_);
  mapcount_ = mapcount;
}

bool ORVMapType::isWildcard() const {
  base::LockGuard lock(fieldsMutex_);
  return isWildcard_;
}

void ORVMapType::setIsWildcard(bool isWildcard) {
  base::LockGuard lock(fieldsMutex_);
  isWildcard_ = isWildcard;
}
