/*
 * Turns features in mercator metres into the bytes of a binary map. The input is checked first,
 * then a tile range is taken from the caller or from the features, and TileCutter gives each base
 * tile a feature touches its own record. Geometry is not clipped: every such record holds the
 * whole point, polygon or line piece, in steps from that tile's corner. The filled OrvbinFile then
 * goes to buildOrvbin. The cutter relies on the earlier checks, so their order matters, and the
 * first failure ends the build.
 */
#include "citygen/OrvbinWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "citygen/OrvbinBuilder.h"
#include "platform/base/Files.h"

namespace citygen {

namespace {

using grid::MercatorPoint;

// The largest vertex count that fits 16 bits.
constexpr std::size_t kMaxLineVertices = 65535;
// Coordinates further than this many steps from a tile's corner are refused,
// so that the difference of two always fits the signed 32-bit steps.
constexpr double kMaxSteps = 1 << 30;

// Starts inverted at infinity, so the first point sets all limits and including an empty box
// changes nothing.
struct Box {
  double minX = std::numeric_limits<double>::infinity();
  double minY = std::numeric_limits<double>::infinity();
  double maxX = -std::numeric_limits<double>::infinity();
  double maxY = -std::numeric_limits<double>::infinity();

  void include(const MercatorPoint& p) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  void include(const Box& b) {
    minX = std::min(minX, b.minX);
    minY = std::min(minY, b.minY);
    maxX = std::max(maxX, b.maxX);
    maxY = std::max(maxY, b.maxY);
  }
  bool empty() const { return !(minX <= maxX && minY <= maxY); }
  // An empty box stays empty, as infinity minus a margin is still infinity.
  Box grown(double margin) const {
    return {minX - margin, minY - margin, maxX + margin, maxY + margin};
  }
};

// A base tile's extent in metres, from the corner the reader adds steps to.
struct TileBounds {
  double west;
  double south;
  double east;
  double north;
};

TileBounds boundsOf(int column, int row) {
  // The grid's origins are in centimetres, while everything compared with these bounds is in
  // metres.
  const double west = grid::originX(column) / 100.0;
  const double south = grid::originY(row) / 100.0;
  return {west, south, west + grid::kTileSide, south + grid::kTileSide};
}

// The cells of the tile's 4 x 4 grid that a box touches: the cell in row r
// (from the north) and column c is bit 15 - (4r + c). 0 when the box misses
// the tile.
std::uint16_t cellsTouched(const Box& box, const TileBounds& tile) {
  // A box that only meets the tile's edge still counts, so a feature on a shared border is stored
  // in both tiles.
  if (box.empty() || box.maxX < tile.west || box.minX > tile.east || box.maxY < tile.south ||
      box.minY > tile.north) {
    return 0;
  }
  const double cell = grid::kTileSide / 4;
  // The clamp handles boxes reaching beyond the tile, and a coordinate exactly on the far edge,
  // which would otherwise give index 4.
  auto index = [](double v) { return std::clamp(static_cast<int>(std::floor(v)), 0, 3); };
  const int c0 = index((box.minX - tile.west) / cell);
  const int c1 = index((box.maxX - tile.west) / cell);
  // Rows count from the north, so the box's top gives the first row.
  const int r0 = index((tile.north - box.maxY) / cell);
  const int r1 = index((tile.north - box.minY) / cell);
  std::uint16_t mask = 0;
  for (int r = r0; r <= r1; ++r) {
    // A box over columns 1 and 2 of row 0 sets bits 14 and 13, giving 0x6000.
    for (int c = c0; c <= c1; ++c) mask |= static_cast<std::uint16_t>(1u << (15 - (4 * r + c)));
  }
  return mask;
}

// The boxes whose cells a feature touches: each segment's box for lines (so
// a diagonal line does not claim the cells it passes by), the whole box for
// points and polygons (whose inside counts too).
std::vector<Box> touchBoxes(const MapFeature& f, const std::vector<MercatorPoint>* onlyPart,
                            double margin) {
  std::vector<Box> boxes;
  if (f.type == MapFeature::Type::Line) {
    // Must not be null for a line; other types are passed without a part and use all of the
    // feature's parts.
    const auto& part = *onlyPart;
    for (std::size_t i = 0; i < part.size(); ++i) {
      Box b;
      b.include(part[i]);
      if (i + 1 < part.size()) b.include(part[i + 1]);
      // The last vertex starts no segment and is left out, unless it is the line's only one, which
      // gets a box of its own.
      if (i + 1 < part.size() || part.size() == 1) boxes.push_back(b.grown(margin));
    }
    return boxes;
  }
  Box all;
  for (const auto& part : f.parts) {
    for (const auto& p : part) all.include(p);
  }
  boxes.push_back(all.grown(margin));
  return boxes;
}

// A text cut to at most 255 bytes, at a UTF-8 character boundary.
std::optional<std::string> fitted(const std::optional<std::string>& text) {
  if (!text || text->size() <= 255) return text;
  // Byte n is the first one dropped. If it continues a character (binary 10xxxxxx), cutting there
  // would split it, so n moves back: a two-byte character at bytes 254 and 255 is dropped whole,
  // leaving 254 bytes. Without the cut, buildOrvbin would refuse the text.
  std::size_t n = 255;
  while (n > 0 && (static_cast<unsigned char>((*text)[n]) & 0xC0) == 0x80) --n;
  return text->substr(0, n);
}

// Whether the format can hold the feature.
Status checkFeature(const MapFeature& f, const BinaryMapInput& input) {
  const std::string where = "feature " + std::to_string(f.fid);
  // Single empty parts are accepted as long as another part has a position.
  if (f.parts.empty() ||
      std::all_of(f.parts.begin(), f.parts.end(), [](const auto& p) { return p.empty(); })) {
    return Status::failure(where + ": no coordinates");
  }
  if (f.type == MapFeature::Type::Point && (f.parts.size() != 1 || f.parts[0].size() != 1)) {
    return Status::failure(where + ": a point has exactly one position");
  }
  for (const auto& part : f.parts) {
    for (const auto& p : part) {
      // Such a value could not be turned into a tile number or a step.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        return Status::failure(where + ": a coordinate is not a finite number");
      }
    }
  }
  // A feature without its own zoom takes the map's lowest. One below that is accepted, since the
  // block encoder raises it.
  if (f.minZoom.value_or(input.minZoom) > input.maxZoom) {
    return Status::failure(where + ": drawn from zoom " +
                           std::to_string(f.minZoom.value_or(input.minZoom)) +
                           ", above the map's highest zoom");
  }
  return Status();
}

// Collects the records of all tiles in one OrvbinFile. Call add for each feature, then read
// file(). Within a tile, records stand in the order the features were added.
class TileCutter {
 public:
  TileCutter(const BinaryMapInput& input, const BaseTileRange& range)
      : input_(input),
        range_(range),
        perRow_(range.lastColumn - range.firstColumn + 1),
        unitCm_(input.version >= 32 ? static_cast<double>(input.coordinateUnit) * 100.0 : 1.0),
        file_() {
    file_.version = input.version;
    file_.coordinateUnit = input.coordinateUnit;
    file_.baseZoom = grid::kBaseZoom;
    file_.minZoom = input.minZoom;
    file_.maxZoom = input.maxZoom;
    file_.firstTileX = static_cast<std::uint16_t>(range.firstColumn);
    file_.firstTileY = static_cast<std::uint16_t>(range.firstRow);
    file_.lastTileX = static_cast<std::uint16_t>(range.lastColumn);
    file_.lastTileY = static_cast<std::uint16_t>(range.lastRow);
    file_.ruleGroups = input.ruleGroups;
    // One entry per tile of the range, row by row. Tiles that no feature touches keep an empty
    // record list and still get a block.
    file_.tiles.resize(static_cast<std::size_t>(perRow_) *
                       static_cast<std::size_t>(range.lastRow - range.firstRow + 1));
  }

  // Adds a feature that checkFeature accepted.
  Status add(const MapFeature& f) {
    const int minZoom = f.minZoom.value_or(input_.minZoom);
    if (f.type == MapFeature::Type::Line) {
      for (const auto& part : f.parts) {
        if (part.empty()) continue;
        // Longer lines go into several records that share their end vertices.
        for (std::size_t start = 0; start == 0 || start + 1 < part.size();
             start += kMaxLineVertices - 1) {
          // The next piece starts at this one's last vertex, so no segment is lost. A line of
          // 100000 vertices gives vertices 0 to 65534 and 65534 to 99999.
          const std::size_t end = std::min(part.size(), start + kMaxLineVertices);
          const std::vector<MercatorPoint> piece(part.begin() + start, part.begin() + end);
          if (Status s = addPiece(f, minZoom, &piece); !s.ok()) return s;
          if (end == part.size()) break;
        }
      }
      return Status();
    }
    // Points and polygons are never split; the null part tells the helpers to read the feature
    // itself.
    return addPiece(f, minZoom, nullptr);
  }

  const OrvbinFile& file() const { return file_; }

 private:
  Status addPiece(const MapFeature& f, int minZoom, const std::vector<MercatorPoint>* part) {
    const std::vector<Box> boxes = touchBoxes(f, part, input_.margin);
    Box all;
    for (const Box& b : boxes) all.include(b);
    // Tiles outside the range are left out without an error, so a feature may end up with no
    // record at all.
    const int c0 = std::max(range_.firstColumn, grid::tileColumn(all.minX));
    const int c1 = std::min(range_.lastColumn, grid::tileColumn(all.maxX));
    // Tile rows grow southwards, so the northern edge gives the first row.
    const int r0 = std::max(range_.firstRow, grid::tileRow(all.maxY));
    const int r1 = std::min(range_.lastRow, grid::tileRow(all.minY));
    for (int row = r0; row <= r1; ++row) {
      for (int column = c0; column <= c1; ++column) {
        const TileBounds bounds = boundsOf(column, row);
        std::uint16_t mask = 0;
        for (const Box& b : boxes) mask |= cellsTouched(b, bounds);
        // The loops cover the bounding rectangle of the whole piece; a diagonal line misses many
        // of its tiles, and those get no record.
        if (mask == 0) continue;
        OrvbinRecord record;
        record.fid = f.fid;
        record.subTileMask = f.everySubTile ? 0x00FF : mask;
        record.ruleGroupId = f.ruleGroupId;
        record.kind = f.kind;
        record.minZoom = minZoom;
        // The index is the text's bit in the record's string flags, so it must follow the
        // numbering in OrvbinRecord.
        record.strings[7] = fitted(f.name);
        record.strings[0] = fitted(f.nameEn);
        record.strings[1] = fitted(f.nameDe);
        record.strings[2] = fitted(f.nameFr);
        record.strings[3] = fitted(f.nameEs);
        record.strings[4] = fitted(f.nameIt);
        record.strings[5] = fitted(f.ref);
        record.strings[6] = fitted(f.houseNumber);
        // Encoded anew for each tile, because the steps are counted from that tile's own corner.
        if (Status s = encode(f, part, column, row, record.geometry); !s.ok()) return s;
        // Row by row from the north-west, the order in which the constructor sized the list and
        // the tile table is written.
        const std::size_t index = static_cast<std::size_t>(column - range_.firstColumn) +
                                  static_cast<std::size_t>(row - range_.firstRow) * perRow_;
        file_.tiles[index].records.push_back(std::move(record));
      }
    }
    return Status();
  }

  Status steps(const std::vector<MercatorPoint>& points, int column, int row,
               std::vector<StepPoint>& out, int fid) const {
    // In centimetres, which is why the metres below are multiplied by 100.
    const double ox = grid::originX(column);
    const double oy = grid::originY(row);
    out.clear();
    for (const MercatorPoint& p : points) {
      // A point 12.34 m east of the corner is 1234 steps at a unit of 0.01 m and 123 at 0.1 m.
      // Points west or south of the corner give negative steps.
      const double sx = std::round((p.x * 100.0 - ox) / unitCm_);
      const double sy = std::round((p.y * 100.0 - oy) / unitCm_);
      // Tested while still floating-point, since casting a value outside the 32-bit range is
      // undefined.
      if (std::abs(sx) > kMaxSteps || std::abs(sy) > kMaxSteps) {
        return Status::failure("feature " + std::to_string(fid) +
                               ": too far from its base tile for the coordinate unit");
      }
      out.push_back({static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)});
    }
    return Status();
  }

  Status encode(const MapFeature& f, const std::vector<MercatorPoint>* part, int column, int row,
                std::string& geometry) const {
    std::vector<StepPoint> run;
    switch (f.type) {
      case MapFeature::Type::Point:
        if (Status s = steps(f.parts[0], column, row, run, f.fid); !s.ok()) return s;
        // checkFeature made sure that there is exactly one position.
        geometry = encodePointGeometry(run[0]);
        return Status();
      case MapFeature::Type::Line:
        if (Status s = steps(*part, column, row, run, f.fid); !s.ok()) return s;
        geometry = encodeLineGeometry(run);
        return Status();
      case MapFeature::Type::Polygon: {
        std::vector<std::vector<StepPoint>> rings;
        for (const auto& ring : f.parts) {
          if (Status s = steps(ring, column, row, run, f.fid); !s.ok()) return s;
          // Copied, because `run` is refilled for the next ring.
          rings.push_back(run);
        }
        geometry = encodePolygonGeometry(rings);
        return Status();
      }
    }
    return Status::failure("feature " + std::to_string(f.fid) + ": unknown geometry type");
  }

  // Only a reference: the input must outlive the cutter.
  const BinaryMapInput& input_;
  BaseTileRange range_;
  int perRow_;
  // Centimetres per step. Files before version 32 store no unit, and their step is 1 cm whatever
  // the input says.
  double unitCm_;
  OrvbinFile file_;
};

std::optional<BaseTileRange> rangeOf(const BinaryMapInput& input, Status& status) {
  // A range given by the caller wins over the features' extent, but must lie within the grid and
  // not be reversed.
  if (input.tiles) {
    const BaseTileRange& r = *input.tiles;
    const auto inGrid = [](int v) { return v >= 0 && v < grid::kTilesPerSide; };
    if (!inGrid(r.firstColumn) || !inGrid(r.lastColumn) || !inGrid(r.firstRow) ||
        !inGrid(r.lastRow) || r.firstColumn > r.lastColumn || r.firstRow > r.lastRow) {
      status = Status::failure("the tile range is not a range of zoom-13 tiles, north-west first");
      return std::nullopt;
    }
    return r;
  }
  Box all;
  for (const MapFeature& f : input.features) {
    for (const auto& part : f.parts) {
      for (const auto& p : part) all.include(p);
    }
  }
  // Grown by the same margin that addPiece uses, so that tiles reached only through the margin
  // belong to the range.
  all = all.grown(input.margin);
  // Without features the box is still inverted and counts as empty.
  if (all.empty() || !std::isfinite(all.minX) || !std::isfinite(all.maxX) ||
      !std::isfinite(all.minY) || !std::isfinite(all.maxY)) {
    status = Status::failure("no tile range given and no feature to take it from");
    return std::nullopt;
  }
  return BaseTileRange{grid::tileColumn(all.minX), grid::tileRow(all.maxY),
                       grid::tileColumn(all.maxX), grid::tileRow(all.minY)};
}

}  // namespace

// On failure returns nothing and leaves the reason in `status`; on success `status` is ok.
std::optional<std::string> OrvbinWriter::build(const BinaryMapInput& input, Status& status) {
  if (input.version < 31) {
    status = Status::failure("binary map versions below 31 are not written");
    return std::nullopt;
  }
  // Checked only where it is used: the cutter divides by the unit from version 32 on.
  if (input.version >= 32 &&
      (!std::isfinite(input.coordinateUnit) || !(input.coordinateUnit > 0))) {
    status = Status::failure("the coordinate unit must be a positive number of metres");
    return std::nullopt;
  }
  if (input.minZoom > input.maxZoom) {
    status = Status::failure("minZoom is above maxZoom");
    return std::nullopt;
  }
  if (!std::isfinite(input.margin) || input.margin < 0) {
    status = Status::failure("the margin must be 0 or more metres");
    return std::nullopt;
  }
  // Every feature is checked before the first is cut, as both the range and the cutter depend on
  // finite coordinates.
  for (const MapFeature& f : input.features) {
    status = checkFeature(f, input);
    if (!status.ok()) return std::nullopt;
  }
  const auto range = rangeOf(input, status);
  if (!range) return std::nullopt;
  TileCutter cutter(input, *range);
  for (const MapFeature& f : input.features) {
    status = cutter.add(f);
    if (!status.ok()) return std::nullopt;
  }
  std::string bytes;
  status = buildOrvbin(cutter.file(), bytes);
  if (!status.ok()) return std::nullopt;
  return bytes;
}

Status OrvbinWriter::write(const std::string& path, const BinaryMapInput& input) {
  Status status;
  // The map is complete in memory before the file is touched, so a failed build leaves the path as
  // it was.
  const auto bytes = build(input, status);
  if (!bytes) return status;
  if (!base::files::writeFileAtomically(path, *bytes)) {
    return Status::failure("cannot write " + path);
  }
  return Status();
}

}  // namespace citygen
