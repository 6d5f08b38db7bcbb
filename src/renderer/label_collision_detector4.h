#pragma once

#include <string>

#include "renderer/envelope.h"
#include "renderer/quad_tree_double.h"

namespace orvane {

// The collision index of one tile: every icon, shield and label that is
// placed reserves a box, and later ones that would overlap a reserved box are
// not drawn. Boxes are `Envelope<double>` in the drawing coordinates of the
// tile bitmap (pixels, y up). Boxes that only touch count as overlapping.
//
// The drawing object of a tile owns one, built over the standard extent
// (kDetectorExtent on both axes) with the standard tree, and clears it before
// the tile's features are drawn. Not thread-safe (renderer use only).
class label_collision_detector4 {
 public:
  // Half the side of the box every tile's detector is built over.
  static constexpr double kDetectorExtent = 40075016.68;
  static constexpr unsigned kMaximumDepth = 4;
  static constexpr double kSplitRatio = 0.55;

  explicit label_collision_detector4(const Envelope<double>& extent,
                                     unsigned maximumDepth = kMaximumDepth,
                                     double splitRatio = kSplitRatio);

  // True when no stored box intersects `box`.
  bool has_placement(const Envelope<double>& box);
  // The form used for characters of text along a line: the stored boxes near
  // `box` grown by `minimumDistance` are looked at, but each is tested against
  // `box` itself and `text` is not used, so the answer is that of
  // has_placement(box). The minimum distance therefore does not keep line
  // labels apart.
  bool has_placement(const Envelope<double>& box, const std::u16string& text,
                     double minimumDistance);
  // True when no stored box intersects `box` grown by `minimumDistance` on
  // every side (point labels and shields).
  bool has_point_placement(const Envelope<double>& box, double minimumDistance);

  // Reserves `box`.
  void insert(const Envelope<double>& box);
  // Forgets every box.
  void clear();

  const Envelope<double>& extent() const { return extent_; }
  quad_tree_double& tree() { return tree_; }

 private:
  Envelope<double> extent_;
  quad_tree_double tree_;
};

}  // namespace orvane
