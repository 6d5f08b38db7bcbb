/*
 * Reads the JSON description of one city package into a CityDescription, or reports the first
 * fault through a Status. parseCityDescription gathers the required values as optionals beside one
 * shared `error` string and unwraps them only after that string has proved empty. The optional
 * ratings section goes to its own parser, which reports straight into the Status.
 */
#include "citygen/CityDescription.h"

#include <nlohmann/json.hpp>

#include "citygen/JsonReading.h"
#include "platform/base/Json.h"

namespace citygen {

namespace {

std::optional<Coordinate> coordinate(const nlohmann::json& object, const char* key,
                                     const std::string& where, std::string& error) {
  const auto* value = json::member(object, key);
  if (!value || !value->is_object()) {
    if (error.empty()) error = where + ": \"" + key + "\" must be an object";
    return std::nullopt;
  }
  // Extends the path for messages, so a bad latitude is reported under "mapConfig.center".
  const std::string inner = where + "." + key;
  const auto latitude = json::number(*value, "latitude", inner, error);
  const auto longitude = json::number(*value, "longitude", inner, error);
  if (!latitude || !longitude) return std::nullopt;
  // The limits themselves are allowed: latitude 90 passes, 90.5 does not.
  if (*latitude < -90 || *latitude > 90 || *longitude < -180 || *longitude > 180) {
    if (error.empty()) error = inner + ": outside the range of WGS84 degrees";
    return std::nullopt;
  }
  return Coordinate{*latitude, *longitude};
}

std::optional<MapConfig> mapConfig(const nlohmann::json& object, std::string& error) {
  const std::string where = "mapConfig";
  MapConfig config;
  const auto center = coordinate(object, "center", where, error);
  const auto northWest = coordinate(object, "northWest", where, error);
  const auto southEast = coordinate(object, "southEast", where, error);
  const auto minZoom = json::number(object, "minZoom", where, error);
  const auto maxZoom = json::number(object, "maxZoom", where, error);
  if (!center || !northWest || !southEast || !minZoom || !maxZoom) return std::nullopt;
  config.center = *center;
  config.northWest = *northWest;
  config.southEast = *southEast;
  config.minZoom = *minZoom;
  config.maxZoom = *maxZoom;
  // Presence is tested first so that an absent key leaves the optional empty, while a key with an
  // unusable value fails the whole configuration.
  if (json::member(object, "stylesheetName")) {
    config.stylesheetName = json::text(object, "stylesheetName", where, error);
    if (!config.stylesheetName) return std::nullopt;
    // The name also becomes a directory name, so path separators and dots must not get in.
    if (!isPlainName(*config.stylesheetName)) {
      error = where + ": \"stylesheetName\" may hold only letters, digits, '_' and '-'";
      return std::nullopt;
    }
  }
  if (json::member(object, "stylesheetCreatedAt")) {
    config.stylesheetCreatedAt = json::integer(object, "stylesheetCreatedAt", where, error);
    if (!config.stylesheetCreatedAt) return std::nullopt;
  }
  return config;
}

}  // namespace

// Compares against ASCII ranges, so the answer does not depend on the locale and accented letters
// are refused. "vienna-2" passes; "st.poelten" fails at the dot, and an empty name fails at once.
bool isPlainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::optional<CityDescription> parseCityDescription(const std::string& jsonText, Status& status) {
  const auto document = base::parseJson(jsonText);
  if (!document || !document->is_object()) {
    status = Status::failure("the city description is not a JSON object");
    return std::nullopt;
  }
  std::string error;
  const std::string where = "city";
  CityDescription city;
  // Reading goes on after a fault, so any of these optionals may be empty until the `error` check
  // below. Dereferencing one above that check would be undefined behaviour.
  const auto mapId = json::integer(*document, "mapId", where, error);
  const auto name = json::text(*document, "name", where, error);
  const auto country = json::text(*document, "country", where, error);
  const auto version = json::integer(*document, "version", where, error);
  const auto baseName = json::text(*document, "baseName", where, error);
  const auto* config = json::member(*document, "mapConfig");
  if (!config && error.empty()) error = "city: \"mapConfig\" is missing";
  std::optional<MapConfig> parsedConfig;
  // Skipped once something has failed. mapConfig can thus start with an empty `error`, and some of
  // its messages are assigned without testing for an earlier one.
  if (config && error.empty()) parsedConfig = mapConfig(*config, error);
  if (const auto* addon = json::member(*document, "addon")) {
    if (!addon->is_boolean()) {
      if (error.empty()) error = "city: \"addon\" must be true or false";
    } else {
      city.addon = addon->get<bool>();
    }
  }
  if (!error.empty()) {
    status = Status::failure(error);
    return std::nullopt;
  }
  // Has to follow the `error` check, because this parser writes to `status` itself. It takes text,
  // so the section is serialised again with dump; on failure its message is passed on unchanged.
  if (const auto* featured = json::member(*document, "featuredRatings")) {
    city.featuredRatings = parseFeaturedRatings(featured->dump(), status);
    if (!city.featuredRatings) return std::nullopt;
  }
  // The base name starts the package's file names, "vienna" giving "vienna.orvdb", so it must pass
  // before a description is returned.
  if (!isPlainName(*baseName)) {
    status = Status::failure("city: \"baseName\" may hold only letters, digits, '_' and '-'");
    return std::nullopt;
  }
  city.mapId = *mapId;
  city.name = *name;
  city.country = *country;
  city.version = *version;
  city.baseName = *baseName;
  city.mapConfig = *parsedConfig;
  // Clears any failure left in the caller's Status from an earlier use.
  status = Status();
  return city;
}

std::optional<CityDescription> loadCityDescription(const std::string& path, Status& status) {
  return json::loadFile(path, status, parseCityDescription);
}

}  // namespace citygen
