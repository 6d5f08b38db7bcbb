#include "renderer/label_collision_detector4.h"

namespace orvane {

namespace {

Envelope<double> grown(const Envelope<double>& box, double by) {
  return Envelope<double>(box.minx() - by, box.miny() - by, box.maxx() + by, box.maxy() + by);
}

}  // namespace

label_collision_detector4::label_collision_detector4(const Envelope<double>& extent,
                                                     unsigned maximumDepth, double splitRatio)
    : extent_(extent), tree_(extent, maximumDepth, splitRatio) {}

bool label_collision_detector4::has_placement(const Envelope<double>& box) {
  for (const Envelope<double>* stored : tree_.query(box))
    if (stored->intersects(box)) return false;
  return true;
}

bool label_collision_detector4::has_placement(const Envelope<double>& box, const std::u16string&,
                                              double minimumDistance) {
  for (const Envelope<double>* stored : tree_.query(grown(box, minimumDistance)))
    if (stored->intersects(box)) return false;
  return true;
}

bool label_collision_detector4::has_point_placement(const Envelope<double>& box,
                                                    double minimumDistance) {
  const Envelope<double> area = grown(box, minimumDistance);
  for (const Envelope<double>* stored : tree_.query(area))
    if (stored->intersects(area)) return false;
  return true;
}

void label_collision_detector4::insert(const Envelope<double>& box) {
  tree_.insert(box);
}

void label_collision_detector4::clear() {
  tree_.clear();
}

}  // namespace orvane
