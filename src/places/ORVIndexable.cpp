/*
 * Hands parsed JSON values to the converters of ORVGenericMapObject, so index records and places
 * read them alike.
 */
#include "places/ORVIndexable.h"

#include <nlohmann/json.hpp>

#include "places/ORVGenericMapObject.h"

std::optional<std::string> ORVIndexable::cStr(const nlohmann::json& value) {
  return ORVGenericMapObject::cStr(value);
}

std::optional<std::int64_t> ORVIndexable::cNumber(const nlohmann::json& value) {
  return ORVGenericMapObject::cNumber(value);
}
