#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

// Typed reads of a JSON object member that never throw. Each reports a
// missing or mistyped member as a message naming `where` and the key.
namespace citygen::json {

std::optional<double> number(const nlohmann::json& object, const char* key,
                             const std::string& where, std::string& error);
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key,
                                    const std::string& where, std::string& error);
std::optional<std::string> text(const nlohmann::json& object, const char* key,
                                const std::string& where, std::string& error);
// The member when present (nothing without an error when absent).
const nlohmann::json* member(const nlohmann::json& object, const char* key);

}  // namespace citygen::json
