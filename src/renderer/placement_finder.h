#pragma once

#include <memory>
#include <vector>

#include "renderer/envelope.h"
#include "renderer/text_path.h"

namespace orvane {

class geometry;
class label_collision_detector4;
class placement;
class text_path;

// Where one character of a label along a line starts and ends (bitmap
// pixels, y down), before it is turned and raised onto the line.
struct character_step {
  double startX = 0.0;
  double startY = 0.0;
  double endX = 0.0;
  double endY = 0.0;
};

// One vertex of a geometry as placement reads it: bitmap pixels (y down) and
// the vertex command (SEG_MOVETO or SEG_LINETO).
struct placement_vertex {
  double x = 0.0;
  double y = 0.0;
  unsigned command = 0;
};

// Decides where a label goes, against the tile's collision index: at a point
// (point and interior labels, shields at points), at one of evenly spaced
// candidate points along a line (shields along lines), or character by
// character along a line (text along lines). A placed label is appended to
// the placement's paths (a text_path, see there) and its boxes are reserved
// in the detector, so that later labels avoid it. Nothing is reported for a
// label that finds no position; it is simply not drawn.
//
// Positions are bitmap pixels with y down, except the boxes given to the
// detector, which use the drawing coordinates (mapHeight minus y). Paths are
// read through the geometry's rewind and vertex. One finder per label;
// renderer use only (reads mapWidth and mapHeight).
class placement_finder {
 public:
  explicit placement_finder(label_collision_detector4& detector) : detector_(detector) {}

  // A horizontal label at a point: its path starts at (x + dx, y + dy - h/2)
  // and the text is centred horizontally on x + dx, with its baseline at
  // y + dy (w and h the text's total size, dx and dy the displacement). With
  // my >= 1 that start must keep mx from the left and right and my from the
  // top and bottom bitmap edges. With `test` (and no allow-overlap) the
  // label's box grown by the minimum distance must be free. The box of a
  // placed label is reserved at once.
  bool find_point_placement(placement& p, double x, double y, double mx, double my, bool test);
  // A shield along a line: the middles of n equal parts of the line, in
  // order, where n follows from the label spacing; the first that passes
  // find_point_placement (with the edge margins mx, my) is placed. At most one
  // shield per line.
  bool find_point_placements(placement& p, geometry& path, double mx, double my);
  // Text along a line, character by character, turned to read left to right;
  // candidates are tried outward from each target position along the line
  // (distances measured on a 0.8 scale). At most one label per line.
  bool find_line_placements(placement& p, geometry& path);

  // One candidate along a line starting `distance` (0.8 scale) into segment
  // `index` (from vertex index - 1 to vertex index); `orientation` 0 chooses
  // the reading direction from the segment and is set to it (1 along the
  // line, -1 against it). Null when the label would start before the line or
  // run past its end, or lands on a segment of length 0.
  std::unique_ptr<text_path> get_placement_offset(placement& p,
                                                  const std::vector<placement_vertex>& vertices,
                                                  const std::vector<double>& distances,
                                                  int& orientation, int index, double distance);
  // The point where a circle around (cx, cy) of radius r crosses the line
  // through (x1, y1) and (x2, y2), the crossing farther along; ix and iy are
  // left untouched when the line misses the circle or the segment has no
  // length.
  static void find_line_circle_intersection(double cx, double cy, double r, double x1, double y1,
                                            double x2, double y2, double& ix, double& iy);
  // Tests every character box of a candidate against the detector, queueing
  // the boxes in the placement; false at the first collision.
  bool test_placement(placement& p, text_path& path, int orientation);
  // Reserves one box.
  void update_detector(const Envelope<double>& box);
  // Reserves (and takes out) every box of the placement's queue, in order.
  void update_detector(placement& p);

  // The true length of a geometry: the sum of its line-to segments.
  static double path_length(geometry& path);

 private:
  // The start (x, y) of a candidate and the direction of its segment, after
  // moving `index` and `distance` onto the segment where it starts; false as
  // for get_placement_offset.
  bool start_of_candidate(const std::vector<placement_vertex>& vertices,
                          const std::vector<double>& distances, int& index, double& distance,
                          double& x, double& y, double& segmentAngle) const;
  // Walks the characters of a candidate along the line one by one, in path
  // order, for one reading direction.
  class character_walker {
   public:
    character_walker(const placement& p, const std::vector<placement_vertex>& vertices,
                     const std::vector<double>& distances, int orientation, int index,
                     double distance);
    // The next character's start and end; false when the line ends first.
    bool next(character_step& step);

   private:
    const placement& p_;
    const std::vector<placement_vertex>& vertices_;
    const std::vector<double>& distances_;
    int count_;
    int orientation_;
    int next_;  // the vertex `new` stands for
    double distance_;
    double oldX_, oldY_, newX_, newY_, len_;
    unsigned walked_ = 0;
  };
  // The start and end of every character of a candidate along the line, in
  // path order, for one reading direction; false when the line ends first.
  bool walk_characters(const placement& p, const std::vector<placement_vertex>& vertices,
                       const std::vector<double>& distances, int orientation, int index,
                       double distance, std::vector<character_step>& steps) const;
  // get_placement_offset with a free reading direction followed by
  // test_placement, with the same answer, path and queued boxes, but each
  // character is worked out only when needed: the count of upside-down
  // characters stops once it is decided, and the boxes are tested as the
  // characters are placed, up to the first collision.
  std::unique_ptr<text_path> place_candidate(placement& p,
                                             const std::vector<placement_vertex>& vertices,
                                             const std::vector<double>& distances, int index,
                                             double distance);

  label_collision_detector4& detector_;
  // Scratch space of place_candidate, kept from one candidate to the next.
  std::vector<character_step> steps_;
  std::vector<character_node> nodes_;
};

}  // namespace orvane
