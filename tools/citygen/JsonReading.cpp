/*
 * Reads typed members out of a JSON object, checking the type before the conversion so that a
 * mismatch becomes a message and not an exception. The typed readers look the key up through
 * member() and report through setError(), so a caller can make several reads with one error string
 * and test the results afterwards.
 */
#include "citygen/JsonReading.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/base/Files.h"

namespace citygen::json {

namespace {

// Keeps the first message; later failures leave it as it is.
void setError(std::string& error, const std::string& where, const char* key, const char* what) {
  if (error.empty()) error = where + ": \"" + key + "\" " + what;
}

}  // namespace

// The pointer refers into `object` and is valid only while that value lives unchanged. A member
// holding null is found, not treated as absent.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<double> number(const nlohmann::json& object, const char* key,
                             const std::string& where, std::string& error) {
  const auto* value = member(object, key);
  if (!value || !value->is_number()) {
    setError(error, where, key, "must be a number");
    return std::nullopt;
  }
  const double d = value->get<double>();
  if (!std::isfinite(d)) {
    setError(error, where, key, "must be finite");
    return std::nullopt;
  }
  return d;
}

std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key,
                                    const std::string& where, std::string& error) {
  const auto* value = member(object, key);
  // The library keeps large positive integers as unsigned. 9223372036854775808 is one above
  // INT64_MAX and is refused here, where the conversion could not hold it. A number written as 5.0
  // is a floating-point value and is refused too.
  if (!value || !value->is_number_integer() ||
      (value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX)) {
    setError(error, where, key, "must be a 64-bit integer");
    return std::nullopt;
  }
  return value->get<std::int64_t>();
}

std::optional<std::string> text(const nlohmann::json& object, const char* key,
                                const std::string& where, std::string& error) {
  const auto* value = member(object, key);
  if (!value || !value->is_string()) {
    setError(error, where, key, "must be a string");
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<std::string> readFile(const std::string& path, Status& status) {
  auto text = base::files::readFile(path);
  if (!text) status = Status::failure("cannot read " + path);
  return text;
}

}  // namespace citygen::json
