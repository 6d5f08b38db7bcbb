/*
 * Stores typed values by key and turns them into text only when read; setting a key again replaces
 * both value and type.
 */
#include "renderer/parameters.h"

#include <charconv>

namespace orvane {

void parameters::set(const std::string& key, value_holder value) {
  values_[key] = std::move(value);
}

std::optional<std::string> parameters::get(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
  if (const auto* number = std::get_if<int>(&it->second)) return std::to_string(*number);
  // A double's shortest text needs at most 24 characters, so the conversion always fits.
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, std::get<double>(it->second));
  return std::string(buffer, result.ptr);
}

}  // namespace orvane
