#pragma once

#include <string>

#include "mapview/TileTestCity.h"

// The small town of the tile tests that the desktop tests install where a
// real city is not needed: quick to write and to draw.
namespace desktoptown {

// North Town, map 101.
tiletest::TestMap town();

// The town's files and the map style written into the maps directory of
// `storage` (made if missing), then installed by orvane as the active map,
// its output in `logPath`. What went wrong, or empty.
std::string install(const std::string& storage, const std::string& logPath);

}  // namespace desktoptown
