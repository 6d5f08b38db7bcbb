#pragma once

#include <string>
#include <vector>

#include "renderer/collision_grid.h"
#include "renderer/envelope.h"

namespace orvane {

// The collision index of one tile: every icon, shield and label that is
// placed reserves a box, and later ones that would overlap a reserved box are
// not drawn. Boxes are `Envelope<double>` in the drawing coordinates of the
// tile bitmap (pixels, y up). Boxes that only touch count as overlapping.
//
// The drawing object of a tile owns one, built over the standard extent
// (kDetectorExtent on both axes), and clears it before the tile's features are
// drawn. The boxes are kept in a grid of the tile's area (collision_grid.h);
// a test looks at the boxes near it only. A test box that misses the extent
// is free, as in a tree over that extent (quad_tree_double.h), whose answers
// these are. Not thread-safe (renderer use only).
class label_collision_detector4 {
 public:
  // Half the side of the box every tile's detector is built over.
  static constexpr double kDetectorExtent = 40075016.68;

  explicit label_collision_detector4(const Envelope<double>& extent);

  // True when no stored box intersects `box`.
  bool has_placement(const Envelope<double>& box);
  // The form used for characters of text along a line: the stored boxes near
  // `box` grown by `minimumDistance` are looked at, but each is tested against
  // `box` itself and `text` is not used, so the answer is that of
  // has_placement(box). The minimum distance therefore does not keep line
  // labels apart.
  bool has_placement(const Envelope<double>& box, const std::u16string& text,
                     double minimumDistance);
  // A stored box that intersects `box` when `box` meets the extent, or null:
  // then every box that contains `box` fails has_placement(box, text, d) for
  // any d >= 0. Lets a label refuse a candidate from a box known to lie
  // inside its own before working that out. Valid until the next insert or
  // clear.
  const Envelope<double>* taken_by(const Envelope<double>& box) const;
  // True when no stored box intersects `box` grown by `minimumDistance` on
  // every side (point labels and shields).
  bool has_point_placement(const Envelope<double>& box, double minimumDistance);

  // Reserves `box`.
  void insert(const Envelope<double>& box);
  // Forgets every box.
  void clear();

  const Envelope<double>& extent() const { return extent_; }
  // Every reserved box, in the order reserved.
  const std::vector<Envelope<double>>& boxes() const { return grid_.boxes(); }

 private:
  Envelope<double> extent_;
  collision_grid grid_;
};

}  // namespace orvane
