#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "citygen/Status.h"

namespace citygen {

// The booking partner's data of the hotels of imported cities
// (data/osm/hotels.json; test values): per city (the import's name) a list of
// hotels, each named by its local name, with its price range, currency,
// review score (0 to 10) and count, and its page on the partner's site:
//
//   {"cities": {"Porto": [
//      {"hotel": "Hotel da Bolsa", "priceMin": 79, "priceMax": 165, "currency": "EUR",
//       "reviewsScore": 8.6, "reviewsNumber": 2144, "url": "pt/hotel-da-bolsa.html"},
//      {"hotel": "...", ..., "overlaps": "Café ..."},
//      {"hotel": "...", ..., "replaces": "..."}]}}
//
// Every value but "hotel" is optional. "overlaps" ties the hotel to the main
// place of that name (the same real place, shown once); "replaces" makes the
// hotel take that main place's id, its own id kept as the id before the
// match. A hotel has one tie at most.
class OsmHotelTable {
 public:
  struct Entry {
    std::string hotel;
    std::optional<std::int64_t> priceMin;
    std::optional<std::int64_t> priceMax;
    std::optional<std::string> currency;
    std::optional<double> reviewsScore;
    std::optional<std::int64_t> reviewsNumber;
    std::optional<std::string> url;
    std::optional<std::string> overlaps;
    std::optional<std::string> replaces;
  };

  static std::optional<OsmHotelTable> parse(const std::string& jsonText, Status& status);
  static std::optional<OsmHotelTable> load(const std::string& path, Status& status);

  // The hotels of a city in file order; empty for a city the table does not name.
  const std::vector<Entry>& entries(const std::string& city) const;

 private:
  std::map<std::string, std::vector<Entry>> cities_;
};

}  // namespace citygen
