#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "citygen/Status.h"

// The binary map file (".orvbin") assembled from records that are already
// cut into base tiles, with every field under the caller's control. The
// format is described in the renderer's reader (renderer/orvbin_featureset.h);
// OrvbinWriter builds these records from features in mercator metres.
namespace citygen {

// A vertex in coordinate steps from its base tile's south-west corner.
struct StepPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

// One feature record of a tile block.
struct OrvbinRecord {
  std::int32_t fid = 0;
  std::uint16_t subTileMask = 0xFFFF;
  std::uint32_t ruleGroupId = 0;
  std::uint8_t kind = 0;
  // Texts by their bit of stringFlags: 7 name, 0 English, 1 German, 2
  // French, 3 Spanish, 4 Italian, 5 ref, 6 house number. At most 255 bytes.
  std::array<std::optional<std::string>, 8> strings;
  // The encoded geometry (see the encode functions); empty: none.
  std::string geometry;
  // The lowest zoom at which the record is drawn; records are ordered by it
  // so that the records of every zoom form a prefix of the block.
  int minZoom = 0;
};

struct OrvbinTile {
  // false: the tile table gives the tile a negative block size.
  bool hasBlock = true;
  std::vector<OrvbinRecord> records;
};

struct OrvbinFile {
  std::uint32_t version = 32;    // 31 or above
  float coordinateUnit = 0.01f;  // metres per step; written from version 32 on
  std::uint8_t baseZoom = 13;
  std::uint8_t minZoom = 13;
  std::uint8_t maxZoom = 18;
  std::uint16_t firstTileX = 0;
  std::uint16_t firstTileY = 0;
  std::uint16_t lastTileX = 0;
  std::uint16_t lastTileY = 0;
  // Grid records; those after the first repeat it (readers use the first).
  int gridCount = 1;
  // The rule section in order; a group of more than 255 rules is written as
  // several entries of the same id.
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> ruleGroups;
  // By tile index; the header's lastTileIndex is the last index.
  std::vector<OrvbinTile> tiles;
};

// Geometries: a type byte, then signed varints; the first vertex of a line
// or ring and a point are steps from the origin, later vertices steps from
// the previous one.
std::string encodePointGeometry(StepPoint p);
// `declaredCount` replaces the stored vertex count (for files whose count
// exceeds 16 bits); the vertices are written as given.
std::string encodeLineGeometry(const std::vector<StepPoint>& vertices,
                               std::optional<std::uint32_t> declaredCount = std::nullopt);
std::string encodePolygonGeometry(const std::vector<std::vector<StepPoint>>& rings);

// Assembles the file: header with its grid records, rule section, tile
// table, tile blocks with their zoom end tables. Fails (nothing in `out`)
// on a zoom range, string, zoom or size that the format cannot hold.
Status buildOrvbin(const OrvbinFile& file, std::string& out);

}  // namespace citygen
