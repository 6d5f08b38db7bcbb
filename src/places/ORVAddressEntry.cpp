/*
 * Formats a house number and its coordinates as one line of text.
 */
#include "places/ORVAddressEntry.h"

#include <cstdio>

std::string ORVAddressEntry::description() const {
  char degrees[96];
  std::snprintf(degrees, sizeof degrees, ", lat: %f, lon: %f", latitude, longitude);
  return "HouseNumber: " + houseNumber + degrees;
}
