#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "citygen/Status.h"

namespace citygen {

// The first (and only) row of the style's metadata table.
struct StyleMetadata {
  std::int64_t splitLayer = 16;
  std::array<double, 3> background{181 / 255.0, 208 / 255.0, 208 / 255.0};
};

// One row of table rule with the ids of its symbolizers in drawing order.
struct StyleRule {
  std::int64_t id = 0;
  // The lowest and highest zoom at which the rule applies (the columns
  // max_zoom and min_zoom, whose names run opposite); unset: NULL.
  std::optional<double> fromZoom;
  std::optional<double> toZoom;
  std::int64_t layer = 0;
  bool elseFilter = false;
  std::vector<std::int64_t> symbolizers;
};

// One row of table symbolizer; unset columns are NULL.
struct StyleSymbolizer {
  std::int64_t id = 0;
  // 1 line, 2 point, 3 line pattern, 4 polygon pattern, 5 polygon, 6
  // shield, 7 text, 8 wiki icon.
  std::int64_t type = 0;
  std::optional<double> strokeR, strokeG, strokeB, strokeOpacity, strokeWidth;
  std::optional<std::string> strokeLinecap, strokeLinejoin, strokeDasharray;
  std::optional<std::string> filename;
  std::optional<std::int64_t> allowOverlap;
  std::optional<double> fillR, fillG, fillB, fillOpacity;
  std::optional<std::string> textName, faceName;
  std::optional<double> fontSize, wrapWidth, spacing, haloRadius, dx, dy, minDistance;
  std::optional<std::string> placement;
  std::optional<std::int64_t> verticalAlignment;
};

// An icon file drawn by the writer: a shape of `width` x `height` points in
// one colour, written as a PNG at each density n (n times the size in
// pixels) into "icons/<n>x/<file>".
struct StyleIcon {
  enum class Shape { Circle, Square, Hatch };
  std::string file;
  int width = 16;
  int height = 16;
  Shape shape = Shape::Circle;
  std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
  std::vector<int> densities{1, 2, 3};
};

struct StyleDescription {
  // Unset: the database has no metadata table.
  std::optional<StyleMetadata> metadata;
  std::vector<StyleRule> rules;
  std::vector<StyleSymbolizer> symbolizers;
  std::vector<StyleIcon> icons;
};

// Writes a style: the style database "<directory>/<name>.rsdb" with the
// tables metadata, rule, rule_has_symbolizer and symbolizer (replacing any
// database of that name), and its icons below "<directory>/icons/".
class StyleDatabaseWriter {
 public:
  static Status write(const std::string& directory, const std::string& name,
                      const StyleDescription& style);
  // Only the database, at `path`.
  static Status writeDatabase(const std::string& path, const StyleDescription& style);
  // Only the icons, below "<directory>/icons/".
  static Status writeIcons(const std::string& directory, const std::vector<StyleIcon>& icons);
};

}  // namespace citygen
