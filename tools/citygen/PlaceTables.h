#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "citygen/Status.h"

namespace base {
class Database;
}

namespace citygen {

// One place: a row of the map database's table mm_object or, for hotels, of
// the add-on database's MM_OBJECT.
struct PlaceRow {
  std::int64_t id = 0;
  std::int32_t type = 0;
  std::string name;
  // By content language.
  std::optional<std::string> nameEn, nameDe, nameFr, nameIt, nameEs;
  double latitude = 0;
  double longitude = 0;
  std::int64_t boundaryId = 0;
  std::optional<std::string> phone, website, openingHours, houseNumber, street, cuisine,
      denomination, operatorName;
  // Add-on places only: the hotel's stars and the booking partner's data
  // (price range, currency, review score 0 to 10 and count, the page on the
  // partner's site), and the main place it overlaps or replaces: OVERLAP_ID
  // names an overlapped place; a hotel that replaces a place carries that
  // place's id and keeps its own as the id before the match (0: none).
  std::optional<double> rating;
  std::optional<std::int64_t> priceMin, priceMax;
  std::optional<std::string> currency;
  std::optional<double> reviewsScore;
  std::optional<std::int64_t> reviewsNumber;
  std::optional<std::string> url;
  std::optional<std::int64_t> overlapId;
  std::int64_t origIdBeforeMatch = 0;
};

// The Wikipedia entry of a place: titles and abstracts by content language
// (en, de, fr, it, es) and the article score (2 an article, 6 a top place, 7
// the city article).
struct ArticleRow {
  std::int64_t placeId = 0;
  std::array<std::optional<std::string>, 5> titles;
  std::array<std::optional<std::string>, 5> abstracts;
  std::int32_t score = 2;
};

// The names of the administrative areas around places, by level (index 0 is
// level 3, index 8 level 11), and a name without a level.
struct BoundaryRow {
  std::int64_t id = 0;
  std::array<std::optional<std::string>, 9> levels;
  std::optional<std::string> unlevelled;
};

// A house number of a street place.
struct AddressRow {
  std::int64_t streetId = 0;
  std::string houseNumber;
  double latitude = 0;
  double longitude = 0;
};

// A metro station (a place of the metro-station type) and the lines that
// serve stations. `mapx` and `mapy` of the table carry longitude and latitude.
struct StationRow {
  std::int64_t id = 0;
  std::string name;
  double longitude = 0;
  double latitude = 0;
  std::int64_t placeId = 0;
};
struct LineRow {
  std::int64_t id = 0;
  std::string name;
  std::string sorting;
  std::optional<std::string> logo;
  std::vector<std::int64_t> stations;  // station ids
};

struct PlaceTables {
  std::vector<PlaceRow> places;
  std::vector<PlaceRow> addonPlaces;
  std::vector<BoundaryRow> boundaries;
  std::vector<AddressRow> addresses;
  std::vector<ArticleRow> articles;
  std::vector<StationRow> stations;
  std::vector<LineRow> lines;
};

// Writes the place tables of a map database into an open database (inside the
// caller's transaction): mm_object (MM_OBJECT_ID, obj_type, OBJECT_NAME and
// OBJECT_NAME_EN/DE/FR/IT/ES, LATITUDE, LONGITUDE, BOUNDARY_ID, the folded
// names SEARCHTEXTNORM and SEARCHTEXTNORM_EN/DE/FR/IT/ES, PHONE, WEBSITE,
// OPENING_HOURS, ADDRHOUSENO, ADDRSTREET, cuisine, denomination, operator),
// an empty wikipedia (orvane_id, title_xx, abstract_xx, score),
// orv_aggregated_boundaries (BOUNDARY_ID, BOUNDARY_3 to BOUNDARY_11,
// BOUNDARY_empty), ORV_ADDRESSES (MM_OBJECT_ID, addrhouseno, latitude,
// longitude), obj_type_counts (obj_type, obj_count) over the places and
// the add-on places and, when the city has metro stations, metro_station
// (station_id, name, namenormalized, mapx, mapy, MM_OBJECT_ID), metro_line
// (line_id, name, namenormalized, namesorting, logo) and metro_line_station
// (line_id, station_id), the normalized names folded as search texts.
Status writePlaceTables(base::Database& db, const PlaceTables& tables);

// Writes the add-on database's MM_OBJECT: the columns of mm_object and
// OVERLAP_ID, ORIG_ID_BEFORE_MATCH, PRICE_MIN, PRICE_MAX, CURRENCY, RATING,
// REVIEWS_SCORE, REVIEWS_NUMBER and URL.
Status writeAddonPlaces(base::Database& db, const std::vector<PlaceRow>& places);

}  // namespace citygen
