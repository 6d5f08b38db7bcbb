#include "platform/base/Json.h"

#include <nlohmann/json.hpp>

namespace base {

std::optional<nlohmann::json> parseJson(std::string_view text) {
  nlohmann::json j = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  return j;
}

}  // namespace base
