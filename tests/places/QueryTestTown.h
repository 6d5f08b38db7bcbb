#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "places/ORVMapObjectFactoryReturnObject.h"
#include "places/PlacesTestTown.h"
#include "platform/device/Location.h"

namespace placestest {

// "Neustadt", a town made for the place queries, imported by citygen from
// OpenStreetMap data written by the test (map 4343):
//  - around kCentre: the restaurants "Krone" and "Gasthof Krone", the
//    pharmacy "Kronen-Apotheke", the post office "Post" (replaced by the hotel
//    "Hotel Post"), the pub "Posthorn", the café "Marktcafé" (replaced by the
//    hotel "Markt"), the hotel "Hotel Stern", the museum "Μουσείο Τέχνης"
//    (English "Museum of Art"), the top place "Stadtmuseum", the town place
//    "Neustadt" (type 20100, the city article), the hidden street
//    "Kronengasse", and places whose names hold characters that SQL treats
//    specially: "Bar 100%", "Bar 1000", "A_B Imbiss", "AxB Imbiss",
//    'Bistro "Mond"', "Wein; Bier", "Back\Stube", "Zum 'Anker'";
//  - articles: the city article (7), Stadtmuseum (6), Krone, Gasthof Krone and
//    Zum 'Anker' (2), the last with the German title `Zum 'Anker' "alt"`;
//  - 60 shops "Laden 1" .. "Laden 60" within 0.0022 degrees of kDense (the
//    nearest "Laden 28"), and the hidden street "Dichtgasse" there;
//  - near kSparse only the café "Einsiedelei" (0.002 degrees north) and the
//    viewpoint "Fernblick" (0.02 degrees north);
//  - the streets "Hauptstraße" (house numbers 1, 10, 12a, 2), "Hauptplatz"
//    (1, 3) and "Nebengasse" (11).
class QueryTownTest : public TownTest {
 public:
  static constexpr std::int64_t kQueryTownId = 4343;
  static constexpr device::Coordinate kCentre{48.2500, 16.4000};
  static constexpr device::Coordinate kDense{48.2200, 16.3600};
  static constexpr device::Coordinate kSparse{48.2800, 16.3600};

 protected:
  const TownSource& townSource() const override;

  static device::Location at(const device::Coordinate& coordinate);
  // The names of a result's places, in result order ("?" for none).
  static std::vector<std::string> names(const ORVMapObjectFactoryReturnObject* result);
  static std::vector<std::string> names(const ORVPlaceList& places);
};

// The names in alphabetical order, for results whose order is not defined.
inline std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace placestest
