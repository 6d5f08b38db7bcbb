/*
 * Turns the JSON hotel table into lists of entries by city and looks them up by city name. Parsing
 * stops at the first error, whose message names the place in the file, and then returns no table
 * at all, so a table that exists has passed all the checks here.
 */
#include "citygen/OsmHotelTable.h"

#include <nlohmann/json.hpp>

#include "citygen/JsonReading.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

// An absent key is fine and leaves `out` empty; false means that the key is there but could not be
// read. T comes from both `out` and `read`, so a field's type must be exactly the one its reader
// returns.
template <typename T>
bool optionalValue(const nlohmann::json& entry, const char* key, const std::string& where,
                   std::string& error, std::optional<T>& out,
                   std::optional<T> (*read)(const nlohmann::json&, const char*, const std::string&,
                                            std::string&)) {
  if (!json::member(entry, key)) return true;
  out = read(entry, key, where, error);
  return out.has_value();
}

std::optional<OsmHotelTable::Entry> parseEntry(const nlohmann::json& value,
                                               const std::string& where, std::string& error) {
  OsmHotelTable::Entry entry;
  const auto hotel = json::text(value, "hotel", where, error);
  if (!hotel) return std::nullopt;
  entry.hotel = *hotel;
  if (!optionalValue(value, "priceMin", where, error, entry.priceMin, json::integer) ||
      !optionalValue(value, "priceMax", where, error, entry.priceMax, json::integer) ||
      !optionalValue(value, "currency", where, error, entry.currency, json::text) ||
      !optionalValue(value, "reviewsScore", where, error, entry.reviewsScore, json::number) ||
      !optionalValue(value, "reviewsNumber", where, error, entry.reviewsNumber, json::integer) ||
      !optionalValue(value, "url", where, error, entry.url, json::text) ||
      !optionalValue(value, "overlaps", where, error, entry.overlaps, json::text) ||
      !optionalValue(value, "replaces", where, error, entry.replaces, json::text)) {
    return std::nullopt;
  }
  if (entry.overlaps && entry.replaces) {
    error = where + ": a hotel either overlaps or replaces a place, not both";
    return std::nullopt;
  }
  // Both limits are allowed: 0 and 10 pass, 10.1 fails.
  if (entry.reviewsScore && (*entry.reviewsScore < 0 || *entry.reviewsScore > 10)) {
    error = where + ": \"reviewsScore\" must lie between 0 and 10";
    return std::nullopt;
  }
  return entry;
}

}  // namespace

std::optional<OsmHotelTable> OsmHotelTable::parse(const std::string& jsonText, Status& status) {
  const auto document = base::parseJson(jsonText);
  const nlohmann::json* cities = document ? json::member(*document, "cities") : nullptr;
  if (!cities || !cities->is_object()) {
    status = Status::failure("the hotel table needs an object \"cities\"");
    return std::nullopt;
  }
  OsmHotelTable table;
  std::string error;
  for (const auto& [city, hotels] : cities->items()) {
    if (!hotels.is_array()) {
      error = "cities." + city + " must be a list of hotels";
      break;
    }
    // Creates the city even when its list is empty; entries() gives an empty list either way.
    std::vector<Entry>& entries = table.cities_[city];
    for (std::size_t i = 0; i < hotels.size() && error.empty(); ++i) {
      // The message's prefix counts from 0: the second hotel of Porto is "cities.Porto[1]". A
      // failed entry sets `error`, which ends both loops.
      auto entry = parseEntry(hotels[i], "cities." + city + "[" + std::to_string(i) + "]", error);
      if (entry) entries.push_back(std::move(*entry));
    }
    if (!error.empty()) break;
  }
  if (!error.empty()) {
    status = Status::failure(error);
    return std::nullopt;
  }
  status = Status();
  return table;
}

std::optional<OsmHotelTable> OsmHotelTable::load(const std::string& path, Status& status) {
  return json::loadFile(path, status, OsmHotelTable::parse);
}

const std::vector<OsmHotelTable::Entry>& OsmHotelTable::entries(const std::string& city) const {
  // Static, so that the reference returned for an unknown city stays valid after the call; other
  // references live only as long as the table.
  static const std::vector<Entry> kNone;
  const auto it = cities_.find(city);
  return it == cities_.end() ? kNone : it->second;
}

}  // namespace citygen
