#pragma once

#include <optional>
#include <string>

#include "catalogue/model/ORVGenericMapGroup.h"

// A country of the downloadable-maps catalogue, as the map store lists it.
// Any thread: the fields are read and written under the record's lock.
class ORVMapCountry : public ORVGenericMapGroup {
 public:
  ORVMapCountry() = default;
  // A country whose English name is `name`; everything else empty.
  explicit ORVMapCountry(std::optional<std::string> name);

  // The ISO code (the store shows a flag image named after it in lower case).
  std::optional<std::string> isocode() const;
  void setIsocode(std::optional<std::string> isocode);
  // The catalogue's country id, bound to every query by country.
  std::optional<std::string> countryID() const;
  void setCountryID(std::optional<std::string> countryID);

 private:
  std::optional<std::string> isocode_;
  std::optional<std::string> countryID_;
};
