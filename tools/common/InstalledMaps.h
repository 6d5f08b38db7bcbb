#pragma once

namespace orvtools {

// What start-up does before the tile road can serve the maps installed in
// the storage directory of the configured shell: tile caches marked as
// damaged by an earlier run are destroyed, the local maps list and (when it
// is there) the catalogue are opened, and the installed-map pool gets the
// list. False, with a line on standard error naming `program`, when the maps
// list does not open.
bool openInstalledMaps(const char* program);

}  // namespace orvtools
