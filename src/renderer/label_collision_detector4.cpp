/*
 * Decides whether a box is still free on the tile. Each test compares the box with the extent
 * first and asks the grid only when the two meet. insert() adds to what later tests see, and
 * clear() starts afresh.
 */
#include "renderer/label_collision_detector4.h"

namespace orvane {

namespace {

Envelope<double> grown(const Envelope<double>& box, double by) {
  return Envelope<double>(box.minx() - by, box.miny() - by, box.maxx() + by, box.maxy() + by);
}

}  // namespace

label_collision_detector4::label_collision_detector4(const Envelope<double>& extent)
    : extent_(extent) {}

bool label_collision_detector4::has_placement(const Envelope<double>& box) {
  return !extent_.intersects(box) || !grid_.intersects_any(box);
}

bool label_collision_detector4::has_placement(const Envelope<double>& box, const std::u16string&,
                                              double minimumDistance) {
  return !extent_.intersects(grown(box, minimumDistance)) || !grid_.intersects_any(box);
}

const Envelope<double>* label_collision_detector4::taken_by(const Envelope<double>& box) const {
  return extent_.intersects(box) ? grid_.find_intersecting(box) : nullptr;
}

// With a distance of 5, a box from 10 to 20 is tested as 5 to 25. A stored box starting at 25
// still blocks it, because touching counts.
bool label_collision_detector4::has_point_placement(const Envelope<double>& box,
                                                    double minimumDistance) {
  const Envelope<double> area = grown(box, minimumDistance);
  return !extent_.intersects(area) || !grid_.intersects_any(area);
}

void label_collision_detector4::insert(const Envelope<double>& box) {
  grid_.insert(box);
}

void label_collision_detector4::clear() {
  grid_.clear();
}

}  // namespace orvane
