#pragma once

#include <memory>
#include <string>

class ORVMapObject;

// One house number of a road, from the road's house-number list.
struct ORVAddressEntry {
  std::string houseNumber;  // as written, for example "12a"
  double latitude = 0;      // degrees
  double longitude = 0;
  std::weak_ptr<ORVMapObject> mapObj;  // the road; not owned

  // "HouseNumber: <number>, lat: <latitude>, lon: <longitude>" (six decimals).
  std::string description() const;
};
