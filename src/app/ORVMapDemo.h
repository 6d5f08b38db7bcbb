#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/Status.h"
#include "platform/device/Location.h"

namespace ui {
class Window;
}

// What the program does with a city map from its command line: installs a
// map package that lies in the maps directory as the active map, and draws
// mosaics of the active map's densest part through the tile source, so that a
// person can look at the map the program renders.
//
// Call on the main thread after the shell is configured (ORVShellSetup).
namespace orvapp {

struct MapToInstall {
  // The map database's file name in the maps directory ("porto.orvdb").
  std::string fileName;
  std::int64_t mapId = 0;
  std::string name;
  std::string country;
  std::int64_t version = 44;
};

// Opens the local maps list, checks the map (its files belong to no other
// installed map, its database opens and has a MAP_CONFIG, each of its files
// opens whole with its own reader, its style sheet is in the maps
// directory), then registers it
// (bounds and style sheet from its MAP_CONFIG) and makes it the persisted
// active map in one transaction, and adds it to the installed-map pool. A map
// searched through its database (version below 40) gets its database's
// indexes and is registered without becoming the persisted active map, which
// start-up would not restore; it is the pool's active map of this run. A
// failure names the cause when a check fails or the list cannot be written;
// then the list and its active map are as they were.
base::Status installActiveMap(const MapToInstall& map);

// The middle of the densest part of a map: the places of the map database
// that lie in the zoom-15 tile holding the most of them, averaged; `fallback`
// when the database lists no place or cannot be read.
device::Coordinate densestPart(const std::string& mapDatabasePath,
                               const device::Coordinate& fallback);

// Writes, for each zoom, "<directory>/<base name>-<zoom>.png": the 3 x 3
// tiles around the densest part of the active map (the middle of its places
// in the zoom-15 tile that holds the most of them; the map's centre when it
// lists none) as the tile source serves them (from the tile cache or drawn),
// side by side; tiles that no map covers are grey.
// A non-empty `attribution` (the data's licence notice) is written in the
// bottom right corner of every mosaic.
// Prints a line per mosaic, then how many tiles it drew (not taken from the
// cache) in how much processor time, and the tiles per second. Fails when
// there is no active map, no tile of a mosaic has an image or a file cannot
// be written.
base::Status writeMosaics(const std::string& directory, const std::vector<int>& zooms,
                          const std::string& attribution);

// Draws the window's frames headless, as the desktop window draws them, until
// a frame shows the active map with every tile in sight drawn (the tiles are
// drawn on the map view's drawing threads meanwhile, or come from the tile
// cache): the program's first map frame. Answers the tiles that frame shows.
// Fails while the first-run tutorial is shown, when no map is installed, no
// map view is shown or its tiles are not all drawn within `timeoutSeconds`.
base::Result<int> drawFirstMapFrame(ui::Window& window, double timeoutSeconds);

}  // namespace orvapp
