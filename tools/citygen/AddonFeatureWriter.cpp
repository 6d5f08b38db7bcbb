/*
 * Encodes map features as binary geometry blobs and stores them, with their rule groups, in two
 * rebuilt tables of an add-on database. For each feature, write asks encodeGeometry for the blob,
 * which is either ready-made or built by encodeParts through a BlobEncoder, and falls back on
 * centreTile when no tile is given. The encoder keeps the text of a failure while its methods
 * return false, and encodeGeometry turns that text into a Status. The whole write is one
 * transaction, so a single bad feature leaves the earlier tables as they were.
 */
#include "citygen/AddonFeatureWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "citygen/OrvbinEncoding.h"
#include "platform/base/Database.h"
#include "platform/base/Files.h"

namespace citygen {

namespace {

using namespace orvbin;
using grid::MercatorPoint;
using Run = std::vector<MercatorPoint>;

class BlobEncoder {
 public:
  explicit BlobEncoder(std::string where) : where_(std::move(where)) {}

  bool pair(const MercatorPoint& p) {
    // Metres become whole centimetres, so 1234.567 is stored as 123457.
    const double x = std::round(p.x * 100.0);
    const double y = std::round(p.y * 100.0);
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    // The comparisons are negated so that NaN, which compares false with everything, is refused
    // too. The casts below need values that fit 32 bits, about 21474 km either side of zero.
    if (!(std::abs(x) <= kMax) || !(std::abs(y) <= kMax)) {
      return fail("a coordinate lies outside the mercator plane");
    }
    putI32(out_, static_cast<std::int32_t>(x));
    putI32(out_, static_cast<std::int32_t>(y));
    return true;
  }
  bool run(const Run& points) {
    for (const auto& p : points) {
      if (!pair(p)) return false;
    }
    return true;
  }
  bool shortCount(std::size_t n) {
    // Single lines and polygons store their counts in 16 bits, so 65535 still passes; the multi
    // geometries use wideCount instead.
    if (n > 0xFFFF) return fail("more than 65535 vertices or rings in a single geometry");
    putU16(out_, static_cast<std::uint16_t>(n));
    return true;
  }
  bool wideCount(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      return fail("too many parts");
    }
    putI32(out_, static_cast<std::int32_t>(n));
    return true;
  }
  // The part's type takes four bytes here, while the type that opens the whole blob takes one.
  void partHeader(std::uint32_t type) {
    putU8(out_, 1);
    putU32(out_, type);
  }
  void type(std::uint8_t t) { putU8(out_, t); }
  // Returns false so that a caller can record the reason and stop in one statement.
  bool fail(const std::string& what) {
    error_ = where_ + ": " + what;
    return false;
  }

  std::string& out() { return out_; }
  const std::string& error() const { return error_; }

 private:
  std::string where_;
  std::string out_;
  std::string error_;
};

// Writes the type byte and then the body for that type. When it returns false the output may
// already hold part of the geometry and must be dropped, as encodeGeometry does.
bool encodeParts(const AddonFeature& f, BlobEncoder& e) {
  using T = AddonFeature::Type;
  const auto& parts = f.parts;
  auto onlyRun = [&]() -> const Run* {
    if (parts.size() != 1 || parts[0].size() != 1) return nullptr;
    return &parts[0][0];
  };
  e.type(static_cast<std::uint8_t>(f.type));
  switch (f.type) {
    case T::Point: {
      const Run* r = onlyRun();
      if (!r || r->size() != 1) return e.fail("a point has exactly one position");
      return e.pair((*r)[0]);
    }
    case T::Line: {
      const Run* r = onlyRun();
      if (!r) return e.fail("a line has exactly one run of positions");
      // Only the number of runs is checked, so a line without positions is written with a count of
      // 0.
      return e.shortCount(r->size()) && e.run(*r);
    }
    case T::Polygon: {
      if (parts.size() != 1) return e.fail("a polygon has exactly one part");
      // The ring count comes first, then each ring's own count and positions. One ring of 5
      // positions takes 1 + 2 + 2 + 5 * 8 = 45 bytes.
      if (!e.shortCount(parts[0].size())) return false;
      for (const Run& ring : parts[0]) {
        if (!e.shortCount(ring.size()) || !e.run(ring)) return false;
      }
      return true;
    }
    case T::MultiPoint:
      // The part count is followed by a header and a position for each point, so two points take 1
      // + 4 + 2 * (5 + 8) = 31 bytes.
      if (!e.wideCount(parts.size())) return false;
      for (const auto& part : parts) {
        if (part.size() != 1 || part[0].size() != 1) {
          return e.fail("each point of a multipoint has one position");
        }
        e.partHeader(1);
        if (!e.pair(part[0][0])) return false;
      }
      return true;
    case T::MultiLine:
      if (!e.wideCount(parts.size())) return false;
      for (const auto& part : parts) {
        if (part.size() != 1) return e.fail("each line of a multiline has one run");
        e.partHeader(2);
        if (!e.wideCount(part[0].size()) || !e.run(part[0])) return false;
      }
      return true;
    case T::MultiPolygon:
      if (!e.wideCount(parts.size())) return false;
      for (const auto& part : parts) {
        e.partHeader(3);
        if (!e.wideCount(part.size())) return false;
        for (const Run& ring : part) {
          if (!e.wideCount(ring.size()) || !e.run(ring)) return false;
        }
      }
      return true;
  }
  // Reached only when the type holds a number outside the enumeration.
  return e.fail("unknown geometry type");
}

// The base tile of the centre of the feature's bounding box.
std::pair<int, int> centreTile(const AddonFeature& f) {
  // The bounds start inside out, so the first position sets all four of them.
  double minX = std::numeric_limits<double>::infinity();
  double minY = minX;
  double maxX = -minX;
  double maxY = -minX;
  for (const auto& part : f.parts) {
    for (const auto& run : part) {
      for (const auto& p : run) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
      }
    }
  }
  // Without any position the bounds are still inside out, and tile 0, 0 stands in for a centre
  // that does not exist.
  if (!(minX <= maxX)) return {0, 0};
  return {grid::tileColumn((minX + maxX) / 2), grid::tileRow((minY + maxY) / 2)};
}

}  // namespace

std::optional<std::string> AddonFeatureWriter::encodeGeometry(const AddonFeature& feature,
                                                              Status& status) {
  // A ready-made blob is passed on as it is: the parts are not looked at and none of the shape or
  // range checks apply.
  if (feature.rawWay) return feature.rawWay;
  BlobEncoder encoder("add-on feature " + std::to_string(feature.orvaneId));
  if (!encodeParts(feature, encoder)) {
    status = Status::failure(encoder.error());
    return std::nullopt;
  }
  return std::move(encoder.out());
}

Status AddonFeatureWriter::write(const std::string& path, const AddonContents& contents) {
  base::Database db;
  if (!db.open(path, base::OpenMode::ReadWriteCreate)) {
    return Status::failure("cannot open " + path + ": " + db.lastErrorMessage());
  }
  if (!db.beginTransaction()) return Status::failure(path + ": " + db.lastErrorMessage());
  // The message is put together before the rollback, which could itself change the database's last
  // error.
  auto failed = [&](const std::string& what) {
    Status s = Status::failure(path + ": " + what + ": " + db.lastErrorMessage());
    db.rollback();
    return s;
  };
  // SQLite rolls back table changes as well, so a later failure brings back the dropped tables.
  if (!db.execute("DROP TABLE IF EXISTS renderer; DROP TABLE IF EXISTS rule_group;"
                  "CREATE TABLE renderer (fid INTEGER PRIMARY KEY, way BLOB, orvane_id INTEGER, "
                  "name TEXT, rule_group_id INTEGER, status INTEGER, match_overlap_id INTEGER, "
                  "level INTEGER, index_tile_x INTEGER, index_tile_y INTEGER);"
                  "CREATE INDEX renderer_index_tile_x ON renderer (index_tile_x);"
                  "CREATE INDEX renderer_index_tile_y ON renderer (index_tile_y);"
                  "CREATE TABLE rule_group (rule_group_id INTEGER, rule_id INTEGER);")) {
    return failed("schema");
  }
  std::int64_t position = 0;
  for (const AddonFeature& f : contents.features) {
    // Counts features that bring their own fid too. If the first has fid 2 and the second has
    // none, both ask for 2 and the primary key refuses the second.
    ++position;
    Status status;
    const auto blob = encodeGeometry(f, status);
    if (!blob) {
      // Rolls back directly because the fault lies in the geometry; the failed helper would add a
      // database message that has nothing to do with it.
      db.rollback();
      return status;
    }
    // A feature with a ready-made blob and no parts lands on tile 0, 0 unless its tile is set.
    const auto tile = f.indexTile.value_or(centreTile(f));
    if (!db.update("INSERT INTO renderer VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                   {f.fid.value_or(position), base::SqlValue::blob(*blob), f.orvaneId, f.name,
                    f.ruleGroupId, f.status, f.matchOverlapId, f.level, tile.first, tile.second})) {
      return failed("add-on feature " + std::to_string(f.orvaneId));
    }
  }
  // The table has no key, so repeated pairs are stored as often as they are listed.
  for (const auto& [group, ruleId] : contents.ruleGroups) {
    if (!db.update("INSERT INTO rule_group VALUES (?, ?)", {group, ruleId})) {
      return failed("rule group " + std::to_string(group));
    }
  }
  if (!db.commit()) return failed("commit");
  return Status();
}

}  // namespace citygen
