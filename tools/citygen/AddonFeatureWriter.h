#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "citygen/BaseTileGrid.h"
#include "citygen/Status.h"

namespace citygen {

// One row of the add-on database's table `renderer`: a feature drawn on top
// of the binary map from zoom 13 on, in spherical-mercator metres.
struct AddonFeature {
  // 1 point, 2 line, 3 polygon, 4 multipoint, 5 multiline, 6 multipolygon.
  enum class Type { Point = 1, Line, Polygon, MultiPoint, MultiLine, MultiPolygon };

  std::int64_t orvaneId = 0;
  std::optional<std::string> name;
  std::optional<std::int64_t> ruleGroupId;
  // Below 2: replaces the icon and label of the binary feature it matches;
  // 2 and above: not drawn, and the matched feature loses its icon and label.
  std::optional<std::int64_t> status;
  // The fid of the binary feature it matches; NULL or 0: its own id.
  std::optional<std::int64_t> matchOverlapId;
  // Drawing-order key (the feature's kind); NULL draws first.
  std::optional<std::int64_t> level;
  // The base tile (zoom 13 column, row) it lies in; unset: the tile of the
  // centre of its bounding box.
  std::optional<std::pair<int, int>> indexTile;
  // Row order; unset: its position in the list, from 1.
  std::optional<std::int64_t> fid;

  Type type = Type::Point;
  // Point and line: one part of one run. Polygon: one part whose runs are
  // its rings. Multipoint and multiline: one part per point or line, each of
  // one run. Multipolygon: one part per polygon.
  std::vector<std::vector<std::vector<grid::MercatorPoint>>> parts;
  // Stored as the geometry blob instead of `parts` when set.
  std::optional<std::string> rawWay;
};

struct AddonContents {
  std::vector<AddonFeature> features;
  // Rows of table `rule_group`: (rule_group_id, rule_id).
  std::vector<std::pair<std::int64_t, std::int64_t>> ruleGroups;
};

// Writes the renderer's tables of an add-on database (".orvdbAddon"):
// `renderer` with its geometry blobs and `rule_group`. The database is
// created when missing; tables of other writers in it stay, these two are
// replaced, all in one transaction.
class AddonFeatureWriter {
 public:
  static Status write(const std::string& path, const AddonContents& contents);
  // The blob of a geometry (see the renderer's orvwbk.h): coordinates in
  // whole centimetres; multi geometries carry a 5-byte part header (byte
  // order 1 and the part's type as uint32) that readers skip.
  static std::optional<std::string> encodeGeometry(const AddonFeature& feature, Status& status);
};

}  // namespace citygen
