#include "catalogue/model/ORVMapCountry.h"

ORVMapCountry::ORVMapCountry(std::optional<std::string> name) {
  setName(std::move(name));
}

std::optional<std::string> ORVMapCountry::isocode() const {
  std::lock_guard lock(fieldsMutex_);
  return isocode_;
}

void ORVMapCountry::setIsocode(std::optional<std::string> isocode) {
  std::lock_guard lock(fieldsMutex_);
  isocode_ = std::move(isocode);
}

std::optional<std::string> ORVMapCountry::countryID() const {
  std::lock_guard lock(fieldsMutex_);
  return countryID_;
}

void ORVMapCountry::setCountryID(std::optional<std::string> countryID) {
  std::lock_guard lock(fieldsMutex_);
  countryID_ = std::move(countryID);
}
