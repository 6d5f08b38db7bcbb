#pragma once

#include <cstdint>
#include <string>

#include "citygen/Status.h"

namespace citygen {

// A style-sheet directory: "<name>_<time stamp>" holding the style database
// "<name>.rsdb" and the icon directories "icons/1x", "icons/2x" and
// "icons/3x". The style database's tables come from their own writer; this
// one lays out the directory with an empty database.
class StyleSheetWriter {
 public:
  // "<name>_<timeStamp>".
  static std::string directoryName(const std::string& name, std::int64_t timeStamp);
  // The time stamp a map's MAP_CONFIG value stands for: the program reads an
  // "orvane" style sheet with time stamp 0 as created at 1373637631.
  static std::int64_t effectiveTimeStamp(const std::string& name, std::int64_t timeStamp);
  // Writes the directory into `parentDirectory` (replacing the database when
  // one is there) and reports its path in `directoryPath`. `name` must be a
  // plain name (letters, digits, "_", "-").
  static Status write(const std::string& parentDirectory, const std::string& name,
                      std::int64_t timeStamp, std::string* directoryPath = nullptr);
};

}  // namespace citygen
