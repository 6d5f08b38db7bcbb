#include "catalogue/model/ORVMapType.h"

std::int64_t ORVMapType::database_id() const {
  std::lock_guard lock(fieldsMutex_);
  return databaseId_;
}

void ORVMapType::setDatabase_id(std::int64_t databaseId) {
  std::lock_guard lock(fieldsMutex_);
  databaseId_ = databaseId;
}

std::int64_t ORVMapType::mapcount() const {
  std::lock_guard lock(fieldsMutex_);
  return mapcount_;
}

void ORVMapType::setMapcount(std::int64_t mapcount) {
  std::lock_guard lock(fieldsMutex_);
  mapcount_ = mapcount;
}

bool ORVMapType::isWildcard() const {
  std::lock_guard lock(fieldsMutex_);
  return isWildcard_;
}

void ORVMapType::setIsWildcard(bool isWildcard) {
  std::lock_guard lock(fieldsMutex_);
  isWildcard_ = isWildcard;
}
