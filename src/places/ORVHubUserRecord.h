#pragma once

#include <cstdint>
#include <optional>

// What the place model reads of a user of the Hub database (the user, the
// users they follow, the authors of ratings); the accounts subsystem's user
// record implements it.
class ORVHubUserRecord {
 public:
  virtual ~ORVHubUserRecord() = default;

  // The user's local id in the Hub database.
  virtual std::optional<std::int64_t> id() const = 0;
  // The user's id on the Hub server; nothing until the server assigned one.
  virtual std::optional<std::int64_t> hubID() const = 0;
};
