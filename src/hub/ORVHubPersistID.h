#pragma once

#include <cstdint>
#include <optional>

// A record with a local row id and an id on the Hub server; each is absent
// until the row, respectively the server's copy, exists.
class ORVHubPersistID {
 public:
  virtual ~ORVHubPersistID() = default;
  virtual std::optional<std::int64_t> id() const = 0;
  virtual void setId(std::optional<std::int64_t> id) = 0;
  virtual std::optional<std::int64_t> hubID() const = 0;
  virtual void setHubID(std::optional<std::int64_t> id) = 0;
};
