#pragma once

#include <optional>

class ORVMap;

// The two writes a map record makes to its row of the local maps list
// ("Lumivo.sqlite", table MAPS) on its own: the bounds once it has brought
// them in from its map database, and the date of the last Hub sync of its
// places. The maps-list code installs the real writer with
// ORVMap::setMapsListWriter() when it opens the list; while none is
// installed these writes are skipped.
//
// Called on the main thread and on tile-drawing threads (the bounds), with no
// lock of the map model held.
class ORVMapsListWriter {
 public:
  virtual ~ORVMapsListWriter() = default;

  // "update maps set COORD1_LATITUDE=?, COORD1_LONGITUDE=?, COORD2_LATITUDE=?,
  // COORD2_LONGITUDE=?, MIN_ZOOM=?, MAX_ZOOM=? where MAP_ID = ?" with the
  // map's corners, zoom range (as floats) and id.
  virtual void saveBoundingCoordinates(const ORVMap& map) = 0;
  // "update maps set LAST_SYNC_DATE=? where MAP_ID = ?" with the date
  // (seconds since 1970, or NULL) and the map's id.
  virtual void saveLastSyncDate(const ORVMap& map, std::optional<double> date) = 0;
};
