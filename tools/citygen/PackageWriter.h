#pragma once

#include <string>

#include "citygen/CityDescription.h"
#include "citygen/Status.h"

namespace citygen {

// Writes the files of one city package into a maps directory:
// "<base>.orvdb" with its MAP_CONFIG row (and the featured ratings when the
// city has some), "<base>.orvdbAddon" when the city
// has one, and the style-sheet directory "<name>_<time stamp>" when the
// MAP_CONFIG row names a style sheet. Files of the same names are replaced.
class PackageWriter {
 public:
  static Status write(const CityDescription& city, const std::string& mapsDirectory);
};

}  // namespace citygen
