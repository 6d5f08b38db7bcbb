#pragma once

#include <string>
#include <vector>

#include "platform/base/CommandLine.h"

namespace orvhubtool {

// "photo FILE" with --map ID and --id N.
bool isPhotosCommand(const std::vector<std::string>& words);
bool photosCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine& args);
// Stores the picture FILE (PNG or JPEG; a JPEG's metadata goes with it) as a
// photo of place N of the installed map ID, as the place screen does, then
// prints the two files written with their sizes and the large one's
// metadata, and the photo's row. 0 stored, 1 the file, map or place is not
// there or the photo could not be stored.
int runPhotosCommand(const std::vector<std::string>& words, const base::CommandLine& args);

}  // namespace orvhubtool
