/*
 * Holds what usage records share: the tap time, taken at construction, the optional distance, and
 * the building of their JSON text. uploadObject() picks an uploadText() overload by each value's
 * held type and joins the results.
 */
#include "menu/usage/ORVDataCollection.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "places/ORVGenericMapObject.h"
#include "platform/base/Clock.h"
#include "shell/ORVCLLocation.h"

namespace {

std::string uploadText(const std::monostate&) {
  return "null";
}

std::string uploadText(std::int64_t value) {
  return std::to_string(value);
}

std::string uploadText(double value) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(value)) return "null";
  // "%.17g", independent of the process's locale.
  char buffer[40];
  // 17 significant digits let a double be read back exactly; 0.1 becomes 0.10000000000000001.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  return std::string(buffer, result.ptr);
}

std::string uploadText(const std::string& value) {
  // dump() adds the quotes and escapes; it throws on invalid UTF-8.
  return nlohmann::json(value).dump();
}

}  // namespace

ORVDataCollection::ORVDataCollection() : tappedTimeStamp_(base::clock().now()) {}

void ORVDataCollection::setDistanceForMapObject(const ORVGenericMapObject& place) {
  if (ORVCLLocation::sharedInstance()->currentLocation()) {
    distance_ = place.distanceFromCurrentLocation();
  }
}

std::optional<std::string> ORVDataCollection::serializeObject() {
  return std::nullopt;
}

std::string ORVDataCollection::uploadObject(
    const std::vector<std::pair<std::string, UploadValue>>& members) {
  std::string out = "{";
  for (const auto& [key, value] : members) {
    // Only the opening brace is there before the first member, so no comma leads.
    if (out.size() > 1) out += ",";
    out += uploadText(key) + ":";
    out += std::visit([](const auto& v) { return uploadText(v); }, value);
  }
  return out + "}";
}
