#pragma once

#include <string>

#include "citygen/Status.h"

namespace citygen {

// The optional add-on database "<base>.orvdbAddon" beside the map database.
// Its presence is what the map model checks and attaches (as addondb); the
// hotel and renderer add-on tables are added by their own writers.
class AddonDatabaseWriter {
 public:
  // Writes (replacing) an add-on database without tables at `path`.
  static Status write(const std::string& path);
};

}  // namespace citygen
