#pragma once

#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace base {

// Parses JSON from outside the program without exceptions; nothing when the
// text is not JSON.
std::optional<nlohmann::json> parseJson(std::string_view text);

}  // namespace base
