#pragma once

#include <optional>
#include <string>

// A usage record that has an upload form: a JSON object as text.
class ORVDataCollectionSerializer {
 public:
  virtual ~ORVDataCollectionSerializer() = default;
  // The record's upload form, or nothing when it has none.
  virtual std::optional<std::string> serializeObject() = 0;
};
