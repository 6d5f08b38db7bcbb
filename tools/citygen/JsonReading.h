#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "citygen/Status.h"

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

// The text of the file at `path`; nothing, with `status` failed as
// "cannot read PATH", when it cannot be read.
std::optional<std::string> readFile(const std::string& path, Status& status);

// Reads the file at `path` and parses its text with `parse`. An unreadable
// file fails as readFile() says; a parse failure keeps its message with the
// path in front.
template <typename T>
std::optional<T> loadFile(const std::string& path, Status& status,
                          std::optional<T> (*parse)(const std::string&, Status&)) {
  const auto text = readFile(path, status);
  if (!text) return std::nullopt;
  auto result = parse(*text, status);
  if (!result) status = Status::failure(path + ": " + status.error());
  return result;
}

}  // namespace citygen::json
