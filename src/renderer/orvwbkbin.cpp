/*
 * Decodes one geometry blob into a feature. from_wkb stores the call's settings in members, the
 * type byte picks a reader, and the readers share one cursor, so fields must be consumed in
 * exactly the format's order. A reader builds its geometry locally and hands it out only on
 * success, so a failure halfway destroys the partial shape.
 */
#include "renderer/orvwbkbin.h"

#include "renderer/CoordTransformDouble.h"
#include "renderer/feature.h"
#include "renderer/line_string.h"
#include "renderer/point.h"
#include "renderer/polygon.h"

namespace orvane {

orvwbkbin::result orvwbkbin::from_wkb(feature& f, const std::uint8_t* data, std::size_t length,
                                      double originX, double originY,
                                      const CoordTransformDouble* transform, bool clip,
                                      double unitCm) {
  // Every call overwrites this state, so one decoder can serve blobs one after another but not
  // concurrent calls.
  cursor_ = orvbin_cursor(data, length);
  originX_ = originX;
  originY_ = originY;
  transform_ = transform;
  clip_ = clip;
  unitCm_ = unitCm;
  std::unique_ptr<geometry> decoded;
  const result r = readFeature(decoded);
  if (r == OK) f.set_geometry(std::move(decoded));
  return r;
}

orvwbkbin::result orvwbkbin::readFeature(std::unique_ptr<geometry>& out) {
  std::uint8_t type = 0;
  if (!cursor_.readU8(type)) return DAMAGED;
  switch (type) {
    case 1:
      return read_point(out);
    case 2:
      return read_linestring(out);
    case 3:
      return read_polygon(out);
    default:
      return UNKNOWN_TYPE;
  }
}

orvwbkbin::result orvwbkbin::read_point(std::unique_ptr<geometry>& out) {
  std::int32_t sx = 0;
  std::int32_t sy = 0;
  if (!cursor_.readSignedVarint(sx) || !cursor_.readSignedVarint(sy)) return DAMAGED;
  double x = originX_ + sx * unitCm_;
  double y = originY_ + sy * unitCm_;
  if (transform_) transform_->forward(x, y);
  auto p = std::make_unique<point>();
  p->setTestOutside(clip_);
  // A point has a single vertex, so the result of move_to decides; lines and polygons ask
  // allPointsOutside after their last vertex instead.
  if (!p->move_to(x, y)) return OUTSIDE;
  out = std::move(p);
  return OK;
}

bool orvwbkbin::readVertices(geometry& g, std::uint32_t count) {
  double x = originX_;
  double y = originY_;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::int32_t sx = 0;
    std::int32_t sy = 0;
    if (!cursor_.readSignedVarint(sx) || !cursor_.readSignedVarint(sy)) return false;
    x += sx * unitCm_;
    y += sy * unitCm_;
    // forward changes its arguments in place, so it gets copies: the next step must be added to
    // the untransformed position. With origin 100, unit 1 and steps 5 and 3, x runs 105, 108.
    double px = x;
    double py = y;
    if (transform_) transform_->forward(px, py);
    if (i == 0) {
      g.move_to(px, py);
    } else {
      g.line_to(px, py);
    }
  }
  return true;
}

orvwbkbin::result orvwbkbin::read_linestring(std::unique_ptr<geometry>& out) {
  std::uint32_t rawCount = 0;
  if (!cursor_.readUnsignedVarint(rawCount)) return DAMAGED;
  // A raw count of 65537 becomes 1; the check below uses the masked value.
  const std::uint32_t count = rawCount & 0xFFFFu;
  // Every coordinate takes at least one byte.
  if (std::uint64_t{count} * 2 > cursor_.remaining()) return DAMAGED;
  auto line = std::make_unique<line_string>();
  line->setTestOutside(clip_);
  line->set_capacity(count);
  if (!readVertices(*line, count)) return DAMAGED;
  if (line->allPointsOutside()) return OUTSIDE;
  out = std::move(line);
  return OK;
}

orvwbkbin::result orvwbkbin::read_polygon(std::unique_ptr<geometry>& out) {
  std::uint32_t rings = 0;
  if (!cursor_.readUnsignedVarint(rings)) return DAMAGED;
  // Every ring takes at least its count byte.
  if (rings > cursor_.remaining()) return DAMAGED;
  auto shape = std::make_unique<polygon>();
  shape->setTestOutside(clip_);
  std::uint64_t total = 0;
  for (std::uint32_t r = 0; r < rings; ++r) {
    std::uint32_t count = 0;
    if (!cursor_.readUnsignedVarint(count)) return DAMAGED;
    if (count == 0) continue;
    // Widened before doubling: in 32 bits a count of 0x80000000 would wrap to 0 and pass.
    if (std::uint64_t{count} * 2 > cursor_.remaining()) return DAMAGED;
    total += count;
    // The capacity covers all rings so far: rings of 4 and 3 vertices ask for 4, then 7.
    shape->set_capacity(static_cast<unsigned long>(total));
    if (!readVertices(*shape, count)) return DAMAGED;
  }
  if (shape->allPointsOutside()) return OUTSIDE;
  out = std::move(shape);
  return OK;
}

}  // namespace orvane
