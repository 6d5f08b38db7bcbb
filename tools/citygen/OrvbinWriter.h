#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "citygen/BaseTileGrid.h"
#include "citygen/Status.h"

namespace citygen {

// One drawable feature of the binary map, in spherical-mercator metres.
struct MapFeature {
  enum class Type { Point, Line, Polygon };

  std::int32_t fid = 0;
  std::uint32_t ruleGroupId = 0;
  // First key of the drawing order from zoom 13 on.
  std::uint8_t kind = 0;
  // The lowest zoom at which it is drawn; the file's lowest zoom when unset.
  std::optional<int> minZoom;
  // Read for every sub-tile of its base tiles (mask 0x00FF), whatever it
  // touches.
  bool everySubTile = false;
  std::optional<std::string> name;
  std::optional<std::string> nameEn;
  std::optional<std::string> nameDe;
  std::optional<std::string> nameFr;
  std::optional<std::string> nameEs;
  std::optional<std::string> nameIt;
  std::optional<std::string> ref;
  std::optional<std::string> houseNumber;
  Type type = Type::Point;
  // Point: one part of one position. Line: one part per line (each becomes
  // a record of its own). Polygon: its rings.
  std::vector<std::vector<grid::MercatorPoint>> parts;
};

// The columns and rows of base tiles (zoom 13) a map covers.
struct BaseTileRange {
  int firstColumn = 0;
  int firstRow = 0;
  int lastColumn = 0;
  int lastRow = 0;
};

struct BinaryMapInput {
  std::uint32_t version = 32;    // 31: coordinates in centimetres
  float coordinateUnit = 0.01f;  // metres per coordinate step (version 32 and above)
  std::uint8_t minZoom = 13;
  std::uint8_t maxZoom = 18;
  // The map's base tiles; the tiles under the features when unset.
  std::optional<BaseTileRange> tiles;
  // Metres added around each feature when it is assigned to base tiles and
  // sub-tiles, so that icons and labels near an edge are read by the
  // neighbouring tiles too.
  double margin = 0;
  // The rule groups of the style that the features use, in file order.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> ruleGroups;
  std::vector<MapFeature> features;
};

// Writes the binary map of a city from features in mercator metres: it cuts
// them into the base tiles they touch (each tile's record holds the whole
// geometry, in steps from that tile's south-west corner), computes each
// record's 4 x 4 sub-tile mask from the parts it touches, orders every
// block's records by the zoom from which they are drawn and writes the zoom
// end tables. Lines of more than 65535 vertices are split into records of at
// most that many; texts longer than 255 bytes are cut at a character
// boundary.
class OrvbinWriter {
 public:
  // The file's bytes, or nothing with `status` set.
  static std::optional<std::string> build(const BinaryMapInput& input, Status& status);
  // Builds and writes the file atomically.
  static Status write(const std::string& path, const BinaryMapInput& input);
};

}  // namespace citygen
