/*
 * Turns a feature's stored geometry bytes into a point, line or polygon object. from_wkb() lets a
 * blob_reader walk the bytes once, front to back: the first byte picks the reading method, counts
 * say how much follows, and vertices go through the transform, if there is one, on their way into
 * the geometry. Single types have uint16 counts, multi types int32 counts and a header before each
 * part. The feature gets the geometry only once all of it has been read.
 */
#include "renderer/orvwbk.h"

#include <memory>

#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/line_string.h"
#include "renderer/orvbin_cursor.h"
#include "renderer/point.h"
#include "renderer/polygon.h"

namespace orvane {
namespace {

// Bytes of one coordinate pair, and what a part of a multi geometry skips
// before its own fields.
constexpr std::size_t kPairSize = 8;
constexpr std::size_t kPartHeaderSize = 5;

class blob_reader {
 public:
  blob_reader(const std::uint8_t* data, std::size_t length, const CoordTransformDouble* transform)
      : cursor_(data, length), transform_(transform) {}

  orvwbk::result read(std::unique_ptr<geometry>& out) {
    std::uint8_t type = 0;
    if (!cursor_.readU8(type)) return orvwbk::DAMAGED;
    switch (type) {
      case 1:
        return readPoints(out, false);
      case 2:
        return readLines(out, false);
      case 3:
        return readPolygons(out, false);
      case 4:
        return readPoints(out, true);
      case 5:
        return readLines(out, true);
      case 6:
        return readPolygons(out, true);
      // An unknown type is not reported as damage, unlike a blob too short to hold the type byte.
      default:
        return orvwbk::NO_GEOMETRY;
    }
  }

 private:
  bool pair(double& x, double& y) {
    std::int32_t ix = 0;
    std::int32_t iy = 0;
    if (!cursor_.readI32(ix) || !cursor_.readI32(iy)) return false;
    x = ix;
    y = iy;
    if (transform_) transform_->forward(x, y);
    return true;
  }

  // A count of a single geometry (uint16) or of a multi geometry (int32),
  // checked against the bytes that remain: each element takes at least
  // `minimumSize` bytes.
  bool count(bool wide, std::size_t minimumSize, std::uint32_t& value) {
    if (wide) {
      std::int32_t n = 0;
      if (!cursor_.readI32(n) || n < 0) return false;
      value = static_cast<std::uint32_t>(n);
    } else {
      std::uint16_t n = 0;
      if (!cursor_.readU16(n)) return false;
      value = n;
    }
    // The product is taken in 64 bits so that it cannot wrap. A count of 9 pairs needs 72 bytes
    // and fails with 70 left, before a caller reserves room for it.
    return std::uint64_t{value} * minimumSize <= cursor_.remaining();
  }

  // One run of `n` pairs: a move to the first, lines to the rest; a closed
  // ring ends with a line back to its first vertex.
  bool run(geometry& g, std::uint32_t n, bool close) {
    double firstX = 0;
    double firstY = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      double x = 0;
      double y = 0;
      // The vertices added so far stay in g; the callers then drop the whole geometry, as they set
      // out only at their end.
      if (!pair(x, y)) return false;
      if (i == 0) {
        g.move_to(x, y);
        firstX = x;
        firstY = y;
      } else {
        g.line_to(x, y);
      }
    }
    if (close && n > 0) g.line_to(firstX, firstY);
    return true;
  }

  orvwbk::result readPoints(std::unique_ptr<geometry>& out, bool multi) {
    std::uint32_t n = 1;
    if (multi && !count(true, kPartHeaderSize + kPairSize, n)) return orvwbk::DAMAGED;
    // No points means no geometry, whereas lines and polygons with a count of 0 come back as an
    // empty object and OK.
    if (n == 0) return orvwbk::NO_GEOMETRY;
    auto p = std::make_unique<point>();
    for (std::uint32_t i = 0; i < n; ++i) {
      double x = 0;
      double y = 0;
      if ((multi && !cursor_.skip(kPartHeaderSize)) || !pair(x, y)) return orvwbk::DAMAGED;
      p->move_to(x, y);
    }
    out = std::move(p);
    return orvwbk::OK;
  }

  orvwbk::result readLines(std::unique_ptr<geometry>& out, bool multi) {
    auto line = std::make_unique<line_string>();
    std::uint32_t parts = 1;
    if (multi && !count(true, kPartHeaderSize + 4, parts)) return orvwbk::DAMAGED;
    std::uint64_t total = 0;
    for (std::uint32_t part = 0; part < parts; ++part) {
      if (multi && !cursor_.skip(kPartHeaderSize)) return orvwbk::DAMAGED;
      std::uint32_t n = 0;
      if (!count(multi, kPairSize, n)) return orvwbk::DAMAGED;
      // The capacity covers all parts so far: runs of 3 and 4 vertices ask for 3, then 7.
      total += n;
      line->set_capacity(static_cast<unsigned long>(total));
      if (!run(*line, n, false)) return orvwbk::DAMAGED;
    }
    out = std::move(line);
    return orvwbk::OK;
  }

  orvwbk::result readPolygons(std::unique_ptr<geometry>& out, bool multi) {
    auto shape = std::make_unique<polygon>();
    std::uint32_t polygons = 1;
    if (multi && !count(true, kPartHeaderSize + 4, polygons)) return orvwbk::DAMAGED;
    std::uint64_t total = 0;
    for (std::uint32_t k = 0; k < polygons; ++k) {
      if (multi && !cursor_.skip(kPartHeaderSize)) return orvwbk::DAMAGED;
      std::uint32_t rings = 0;
      // A ring takes at least its own vertex count: 4 bytes in a multi polygon, 2 in a single one.
      if (!count(multi, multi ? 4 : 2, rings)) return orvwbk::DAMAGED;
      for (std::uint32_t r = 0; r < rings; ++r) {
        std::uint32_t n = 0;
        if (!count(multi, kPairSize, n)) return orvwbk::DAMAGED;
        // Rings of a multi polygon get one more vertex from run(), which closes them; those of a
        // single polygon are taken as stored. Multi rings of 4 and 3 vertices ask for 5, then 9.
        total += n + (multi && n > 0 ? 1 : 0);
        shape->set_capacity(static_cast<unsigned long>(total));
        if (!run(*shape, n, multi)) return orvwbk::DAMAGED;
      }
    }
    out = std::move(shape);
    return orvwbk::OK;
  }

  orvbin_cursor cursor_;
  const CoordTransformDouble* transform_;
};

}  // namespace

orvwbk::result orvwbk::from_wkb(feature& f, const std::uint8_t* data, std::size_t length,
                                const CoordTransformDouble* transform) {
  std::unique_ptr<geometry> decoded;
  const result r = blob_reader(data, length, transform).read(decoded);
  // On DAMAGED and NO_GEOMETRY the feature is left as it was.
  if (r == OK) f.set_geometry(std::move(decoded));
  return r;
}

}  // namespace orvane
