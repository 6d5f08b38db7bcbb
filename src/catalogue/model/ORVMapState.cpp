/*
 * Builds a state record and guards its two fields with the inherited record lock, one field per
 * call.
 */
#include "catalogue/model/ORVMapState.h"

#include "platform/base/Mutex.h"

ORVMapState::ORVMapState(std::optional<std::string> stateid, std::optional<std::string> name,
                         std::optional<std::string> nameLocalized) {
  if (name) {
    setName(std::move(name));
    setName_localized(std::move(nameLocalized));
  } else {
    // Copied, not moved: the id is needed again for the localised name and for setStateid() at the
    // end. Without an id, both names are set to nothing.
    setName(stateid);
    setName_localized(stateid);
  }
  setStateid(std::move(stateid));
}

std::optional<std::string> ORVMapState::stateid() const {
  base::LockGuard lock(fieldsMutex_);
  return stateid_;
}

void ORVMapState::setStateid(std::optional<std::string> stateid) {
  base::LockGuard lock(fieldsMutex_);
  stateid_ = std::move(stateid);
}

bool ORVMapState::isWildcard() const {
  base::LockGuard lock(fieldsMutex_);
  return isWildcard_;
}

void ORVMapState::setIsWildcard(bool isWildcard) {
  base::LockGuard lock(fieldsMutex_);
  isWildcard_ = isWildcard;
}
