#pragma once

#include <memory>
#include <vector>

#include "renderer/envelope.h"
#include "renderer/text_path.h"

namespace orvane {

class geometry;
class label_collision_detector4;
class placement;
struct character_info;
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
  explicit placement_finder(label_collision_detector4& detector) : detector_(detector) {
    forget_blockers();
  }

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
  // (distances measured on a 0.8 scale). At most one label per line; a
  // candidate that does not read well (reads_well) is passed over, and one
  // closer than the placement's repeat distance to a label of the
  // same text on another piece of the line is passed over, and so is one
  // that lies across the bitmap's edge (crosses_edge).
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
  // Whether a label along a line reads: no character turns more than 30
  // degrees from its neighbour (15 degrees within a word, where a sharper
  // bend would break the word apart), and none leans more than 30 degrees
  // past upright (reads upside down). Candidates that do not are passed over.
  static bool reads_well(const text_path& candidate);
  // Whether a candidate along a line keeps the placement's repeat distance
  // from the labels of the same text placed before on other pieces.
  static bool keeps_from_repeats(const placement& p, const text_path& candidate);
  // Whether a candidate's character boxes lie partly on the bitmap and
  // partly off it. A tile places the labels of a line on its own, so the
  // neighbour tile may place the same line's label elsewhere: the halves of
  // a label across the tile's edge would not match. A label wholly off the
  // bitmap is not drawn here and stays as before.
  static bool crosses_edge(const std::vector<Envelope<double>>& boxes);
  // Reserves one box.
  void update_detector(const Envelope<double>& box);
  // Reserves (and takes out) every box of the placement's queue, in order.
  void update_detector(placement& p);

  // The true length of a geometry: the sum of its line-to segments.
  static double path_length(geometry& path);

 private:
  // The start (x, y) of a candidate, after moving `index` and `distance`
  // onto the segment where it starts; false as for get_placement_offset.
  bool start_of_candidate(const std::vector<placement_vertex>& vertices,
                          const std::vector<double>& distances, int& index, double& distance,
                          double& x, double& y) const;
  // One character of a candidate as the walk leaves it. On a straight
  // stretch only its segment and its distance into it are kept, and its start
  // and end are worked out when first needed (`resolved`); round a corner
  // they are worked out at once.
  struct pending_step {
    int segment = 0;
    double distance = 0.0;
    double width = 0.0;
    bool resolved = false;
    bool straight = false;  // on a straight stretch (segment and distance set)
    bool angled = false;    // `angle` worked out (from the resolved step)
    character_step step;
    double angle = 0.0;  // the step's direction, step_angle
  };
  // Walks the characters of a candidate along the line one by one, in path
  // order, for one reading direction.
  class character_walker {
   public:
    character_walker(const placement& p, const std::vector<placement_vertex>& vertices,
                     const std::vector<double>& distances, int orientation, int index,
                     double distance);
    // The next character's start and end; false when the line ends first.
    bool next(character_step& step);
    // The same for a character of width `cw` (the next one in path order),
    // with the start and end of a character on a straight stretch left to
    // resolve_step.
    bool advance(pending_step& step, double cw) {
      ++walked_;
      step.width = cw;
      step.angled = false;
      if (len_ - distance_ >= cw) {
        step.segment = next_;
        step.distance = distance_;
        step.resolved = false;
        step.straight = true;
        distance_ += cw;
        return true;
      }
      return turn_corner(step, cw);
    }

   private:
    // Moves on to the segment where a character of width `cw` (0.8 scale)
    // starting at step.start ends, cw / 0.8 pixels away as on a straight
    // stretch, and sets step.end; false when the line ends first.
    bool round_corner(character_step& step, double cw);
    // advance for a character that does not end on the current segment.
    bool turn_corner(pending_step& step, double cw);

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

  // Works out the start and end of a pending step (once).
  static void resolve_step(pending_step& step, const std::vector<placement_vertex>& vertices,
                           const std::vector<double>& distances);
  // Whether the character of a pending step stands upside down in reading
  // direction `orientation`. On a straight stretch that is clearly not
  // vertical the segment decides, without working the step out.
  bool stands_upside_down(pending_step& step, int orientation,
                          const std::vector<placement_vertex>& vertices,
                          const std::vector<double>& distances) const;
  // The direction of a pending step (step_angle of the resolved step), worked
  // out once.
  static double angle_of(pending_step& step, const std::vector<placement_vertex>& vertices,
                         const std::vector<double>& distances);
  // Whether character k of a candidate (path order, reading direction
  // `orientation`; characters 0 to k walked) leans too far past upright or
  // turns too far from character k - 1, so that reads_well would refuse the
  // whole candidate. Answers true only when that is certain: on a straight
  // stretch the segment's direction stands for the character's where the
  // character is wide enough and the answer is not close.
  bool reads_badly_at(unsigned k, int orientation, const std::vector<placement_vertex>& vertices,
                      const std::vector<double>& distances);
  // The common answer of reads_badly_at without working anything out: a
  // character wide enough on a straight stretch of a segment that surely
  // does not lean too far, first or after one of the same segment, reads.
  bool reads_well_from_segment(unsigned k, int orientation) const;
  // Works out, for the line and label being placed, what inner_box_of needs
  // per segment and per character.
  void prepare_inner_boxes(const placement& p, const std::vector<placement_vertex>& vertices,
                           const std::vector<double>& distances);
  // A box as its corners (minimum before maximum on each axis).
  struct box_corners {
    double minx, miny, maxx, maxy;
  };
  struct label_char;
  // A box that lies inside the box the character of `step` is given
  // (described by `lc`), whatever the rounding. False when there is
  // none that certain, or when the detector would not refuse the character
  // for a box taken there.
  bool inner_box_of(const pending_step& step, const label_char& lc, box_corners& inner) const;
  // Whether `inner` meets a box that refused an earlier candidate.
  bool remembered_taken(const box_corners& inner) const;
  // Whether `inner` meets a reserved box; the box is remembered.
  bool taken_on_grid(const box_corners& inner);
  // The rest of a walk whose direction is refused before its count of
  // upside-down characters is decided (characters k on, `upsideDown` counted
  // before): counts on until the count is decided. True when most characters
  // stand upside down, so that the other direction is tried, and the label
  // still fits along the line in this one; false when this direction stays
  // or the line ends first.
  bool turns_after_refusal(character_walker& walker, const label_char* chars, unsigned k,
                           unsigned characters, unsigned upsideDown, int orientation,
                           const std::vector<placement_vertex>& vertices,
                           const std::vector<double>& distances) const;
  // Whether the candidate cannot be placed in reading direction
  // `orientation`, as far as the remembered boxes tell: it runs off the line
  // or one of its characters meets one.
  bool refused_by_remembered(const placement& p, const std::vector<placement_vertex>& vertices,
                             const std::vector<double>& distances, int orientation, int index,
                             double distance);
  // The reading direction a candidate starting on segment `index` first
  // tries, kept per segment of the line being placed.
  int first_orientation(const std::vector<placement_vertex>& vertices, int index);

  label_collision_detector4& detector_;
  // Scratch space of place_candidate, kept from one candidate to the next.
  std::vector<pending_step> steps_;
  std::vector<pending_step> other_steps_;
  std::vector<character_node> nodes_;
  std::vector<Envelope<double>> boxes_;
  // first_orientation per segment of the line being placed (0: not yet known).
  std::vector<signed char> orientations_;
  // Per segment of the line being placed: the length of the line after it
  // (0.8 scale; infinity when a move-to follows), and the least length a
  // label needs from its start; a candidate with less never fits.
  std::vector<double> line_after_;
  double least_needed_ = 0.0;
  // Per segment of the line being placed, the least character width whose
  // reading direction the segment's own direction decides (infinity: none).
  std::vector<double> decided_widths_;
  // Per segment of the line being placed: its direction (as step_angle gives
  // it for a step along it), and the least character width whose step's
  // direction lies within far less than kAngleSlack of it (infinity: none).
  std::vector<double> segment_angles_;
  std::vector<double> angle_widths_;
  // Per segment of the line being placed and reading direction (index 2 i
  // for -1, 2 i + 1 for 1): whether a character whose direction the
  // segment's stands for leans too far (1), surely not (0), or lies too close
  // to the limit to tell (-1).
  std::vector<signed char> segment_leans_;
  // Per segment of the line being placed: its start and its direction per
  // unit of distance along the line; usable when finite, near the tile and
  // well inside the detector's extent.
  struct segment_frame {
    double x = 0.0, y = 0.0, ux = 0.0, uy = 0.0;
    bool usable = false;
  };
  std::vector<segment_frame> frames_;
  // Per character of the label being placed, in path order for reading
  // direction 1 and then for -1: its width, where its inner box starts and
  // ends past the character's start, and whether it has one.
  struct label_char {
    double width, from, to;
    bool usable;
  };
  std::vector<label_char> label_chars_;
  const label_char* chars_in_path_order(int orientation, unsigned characters) const {
    return label_chars_.data() + (orientation == 1 ? 0 : characters);
  }
  // Per character of the candidate: a box inside its own box, and whether
  // it has one (0 none, 1 not yet asked of the grid, 2 asked).
  std::vector<box_corners> inner_;
  std::vector<unsigned char> inner_state_;
  // Boxes that refused the last candidates of the line being placed: nearby
  // candidates mostly meet them again.
  // Their corners only, axis by axis; an unused one is empty (min +inf,
  // max -inf) and meets nothing.
  static constexpr unsigned kBlockers = 4;
  // Two corners of the same kind side by side (a vector of the compiler's,
  // so that the comparisons go two at a time).
  using blocker_lanes = double __attribute__((vector_size(16)));
  struct {
    blocker_lanes minx[kBlockers / 2], miny[kBlockers / 2], maxx[kBlockers / 2],
        maxy[kBlockers / 2];
  } blockers_;
  unsigned next_blocker_ = 0;
  // Forgets the remembered boxes.
  void forget_blockers();
};

}  // namespace orvane
