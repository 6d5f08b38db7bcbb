/*
 * Carries a country's two extra text fields beside the group's own; each accessor holds the
 * record's lock for its single copy or move, so two fields read in turn are not one consistent
 * snapshot.
 */
#include "catalogue/model/ORVMapCountry.h"

#include "platform/base/Mutex.h"

ORVMapCountry::ORVMapCountry(std::optional<std::string> name) {
  setName(std::move(name));
}

std::optional<std::string> ORVMapCountry::isocode() const {
  base::LockGuard lock(fieldsMutex_);
  return isocode_;
}

void ORVMapCountry::setIsocode(std::optional<std::string> isocode) {
  base::LockGuard lock(fieldsMutex_);
  isocode_ = std::move(isocode);
}

std::optional<std::string> ORVMapCountry::countryID() const {
  base::LockGuard lock(fieldsMutex_);
  return countryID_;
}

void ORVMapCountry::setCountryID(std::optional<std::string> countryID) {
  base::LockGuard lock(fieldsMutex_);
  countryID_ = std::move(countryID);
}
