#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "citygen/Status.h"
#include "platform/device/Location.h"

// Generated city maps for the tile road: each a map database with its
// MAP_CONFIG row, a binary map (one landuse polygon over the whole map, a
// grid of named streets and a scatter of places with icons) and the shared
// style "orvane" (directory "orvane_1373637631" in the maps directory), so
// the real renderer draws fills, strokes, icons and labels.
namespace tiletest {

struct TestMap {
  std::int64_t mapId = 0;
  std::string baseName;
  device::Coordinate northWest;
  device::Coordinate southEast;
  std::int64_t version = 44;
  // Without it the style's background shows wherever no street or place is.
  bool landuse = true;
};

// Two maps of Vienna that overlap in a band of about 2 km: tiles there are
// drawn from both.
TestMap viennaWest();
TestMap viennaEast();
// A map of Graz without landuse: its tiles show the style's background.
TestMap grazBare();

// Writes "<baseName>.orvdb" and "<baseName>.orvbin" into the maps directory.
citygen::Status writeMapFiles(const std::string& mapsDirectory, const TestMap& map);
// Writes the style-sheet directory "orvane_1373637631" with its database and icons.
citygen::Status writeStyle(const std::string& mapsDirectory);

// With the shell configured: writes the style and the maps into the maps
// directory, opens the local maps list in the storage directory, registers
// the maps and gives the installed-map pool the list. Fails with what went
// wrong.
citygen::Status installMaps(const std::vector<TestMap>& maps);

// A tile of zoom `zoom` inside the map that lies wholly inside it, and one
// in the overlap of the two Vienna maps.
struct TileXYZ {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  int zoom = 0;
};
TileXYZ tileAt(const device::Coordinate& coordinate, int zoom);
device::Coordinate centreOf(const TestMap& map);
device::Coordinate overlapCentre();

}  // namespace tiletest
