#include "renderer/placement_finder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>

#include "renderer/geometry.h"
#include "renderer/label_collision_detector4.h"
#include "renderer/placement.h"
#include "renderer/renderer_globals.h"
#include "renderer/string_info.h"
#include "renderer/text_path.h"
#include "renderer/vertex_vector2.h"

namespace orvane {

namespace {

constexpr double kPi = std::numbers::pi;
// Distances along a line for text placement are taken at this share of the
// true length, so that characters (advanced by their width on this scale)
// stand 1.25 of their width apart.
constexpr double kLineScale = 0.8;
// The most a character along a line may turn from its neighbour, and the
// most it may lean past upright: beyond, the letters of a label at a bend
// spread, stack or read upside down.
constexpr double kMaxCharacterTurn = kPi / 6;
// The most a letter may turn from the letter before it in one word: beyond,
// the bend opens a gap inside the word, or squeezes its letters together.
constexpr double kMaxTurnInWord = kPi / 12;

bool is_blank(unsigned c) {
  return c == ' ' || c == 0xA0 || c == 0x2009 || c == 0x202F;
}

double distance_between(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
}

// distance_between(x1, y1, x2, y2) < r, with the square root taken only
// when the squares lie too close to tell: a margin of a million millionth
// stands far above their rounding (both squares are normal numbers there).
bool closer_than(double x1, double y1, double x2, double y2, double r) {
  const double dx = x2 - x1, dy = y2 - y1;
  const double squared = dx * dx + dy * dy;
  const double r2 = r * r;
  if (r > 0 && r2 > 1e-300 && r2 < 1e300) {
    if (squared < r2 * (1 - 1e-12)) return true;
    if (squared > r2 * (1 + 1e-12)) return false;
  }
  return std::sqrt(squared) < r;
}

// find_line_circle_intersection, inlined where characters round corners.
[[gnu::always_inline]] inline void line_circle_crossing(double cx, double cy, double r, double x1,
                                                        double y1, double x2, double y2, double& ix,
                                                        double& iy) {
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double a = dx * dx + dy * dy;
  if (a <= 1e-7) return;
  const double b = 2 * (dx * (x1 - cx) + dy * (y1 - cy));
  const double c = (x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy) - r * r;
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return;
  const double t = disc == 0 ? -b / (2 * a) : (-b + std::sqrt(disc)) / (2 * a);
  ix = x1 + t * dx;
  iy = y1 + t * dy;
}

// The point `distance` along a segment of length `len` (both on the same
// scale); the segment's start for a segment without length, which a label
// that moved on to a repeated vertex can meet.
void point_along(double oldX, double oldY, double newX, double newY, double distance, double len,
                 double& x, double& y) {
  if (len == 0.0) {
    x = oldX;
    y = oldY;
    return;
  }
  x = oldX + (newX - oldX) * distance / len;
  y = oldY + (newY - oldY) * distance / len;
}

// The step of a character on a straight stretch has an x that grows with its
// distance along the segment wherever the segment's does (the formulas are
// monotonic), so the sign of its x is the segment's as long as the step's
// true x stands far above the rounding of its points and far above a
// billionth of its y. That holds for characters at least this wide (with a
// wide margin); infinity when the segment is too near vertical or has no
// length.
double least_decided_width(const placement_vertex& from, const placement_vertex& to, double len) {
  const double dx = to.x - from.x, dy = to.y - from.y;
  const double lead = std::fabs(dx) - 1e-8 * std::fabs(dy);
  if (!(len > 0) || !(lead > 0)) return std::numeric_limits<double>::infinity();
  const double size =
      std::max({std::fabs(from.x), std::fabs(from.y), std::fabs(to.x), std::fabs(to.y)});
  return std::max(1e-6 * len, 2e-12 * (size + 1) * len / lead);
}

// How far an answer about a character's direction taken from its segment's
// must lie from the limit to stand: far more than the segment's direction
// and the character's own can differ.
constexpr double kAngleSlack = 1e-6;

// Per segment, its direction as step_angle gives it for a step along it,
// and the least character width from which a step's direction lies within a
// small share of kAngleSlack of it: a step of a character of width w is 1.25
// w long and its points are rounded by far less than 1e-14 of the
// coordinates' size, so from w = 1e-6 (size + 1) on it turns less than 1e-7.
// Infinity for a segment without length or with coordinates that are not
// finite.
void prepare_segment_angles(const std::vector<placement_vertex>& vertices,
                            const std::vector<double>& distances, std::vector<double>& angles,
                            std::vector<double>& widths) {
  angles.assign(vertices.size(), 0.0);
  widths.assign(vertices.size(), std::numeric_limits<double>::infinity());
  for (std::size_t i = 1; i < vertices.size() && i < distances.size(); ++i) {
    const placement_vertex& from = vertices[i - 1];
    const placement_vertex& to = vertices[i];
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double size =
        std::max({std::fabs(from.x), std::fabs(from.y), std::fabs(to.x), std::fabs(to.y)});
    if (!(distances[i] > 0) || !std::isfinite(size) || !(std::fabs(dx) + std::fabs(dy) > 0))
      continue;
    angles[i] = std::atan2(-dy, dx);
    widths[i] = 1e-6 * (size + 1);
  }
}

}  // namespace

bool placement_finder::find_point_placement(placement& p, double x, double y, double mx, double my,
                                            bool test) {
  const double w = p.info.get_width();
  const double h = p.info.get_height();
  const double lx = x + p.displacement_x;
  const double ly = y + p.displacement_y - h / 2;
  if (my >= 1 && (lx - mx < 0 || ly - my < 0 || lx + mx > mapWidth || ly + my > mapHeight))
    return false;
  // With my = -1 (text labels) the box reaches one pixel below the text.
  const Envelope<double> box(lx - w / 2, mapHeight - (ly - h / 2), lx + w / 2,
                             mapHeight - (ly + h / 2 - my));
  if (test && !p.allow_overlap && !detector_.has_point_placement(box, p.minimum_distance))
    return false;
  auto path = std::make_unique<text_path>(lx, ly);
  double offset = -w / 2;
  for (const character_info& ci : p.info.characters()) {
    path->add_node(ci.character, offset, -h / 2, 0.0);
    offset += ci.width;
  }
  p.placements.push_back(std::move(path));
  detector_.insert(box);
  return true;
}

double placement_finder::path_length(geometry& path) {
  path.rewind(0);
  double px = 0.0, py = 0.0, x = 0.0, y = 0.0;
  if (path.vertex(px, py) == SEG_END) return 0.0;
  double length = 0.0;
  for (unsigned cmd; (cmd = path.vertex(x, y)) != SEG_END; px = x, py = y) {
    if (cmd != SEG_MOVETO) length += distance_between(px, py, x, y);
  }
  return length;
}

bool placement_finder::find_point_placements(placement& p, geometry& path, double mx, double my) {
  const double length = path_length(path);
  // Nothing to walk (and no finite steps to walk it in).
  if (!(length > 0.0) || !std::isfinite(length)) return false;
  double n = p.label_spacing < 1 ? 1.0 : std::trunc(length / p.label_spacing);
  if (n < 1.0) n = 1.0;
  const double step = length / n;

  double target = step / 2;
  double walked = 0.0;
  double px = 0.0, py = 0.0, x = 0.0, y = 0.0;
  path.rewind(0);
  if (path.vertex(px, py) == SEG_END) return false;
  for (unsigned cmd; (cmd = path.vertex(x, y)) != SEG_END; px = x, py = y) {
    if (cmd == SEG_MOVETO) continue;
    const double s = distance_between(px, py, x, y);
    walked += s;
    while (target < walked) {
      walked -= target;
      const double f = (s - walked) / s;
      if (find_point_placement(p, px + (x - px) * f, py + (y - py) * f, mx, my, true)) return true;
      target = step;
    }
  }
  return false;
}

namespace {

// How far a character drawn at `angle` leans from upright, as an angle from
// 0 to 2 pi (pi: upside down).
double lean_of(double angle) {
  double upright = std::fmod(angle, 2 * kPi);
  if (upright < 0) upright += 2 * kPi;
  return upright;
}

// Whether a character drawn at `angle` leans more than kMaxCharacterTurn
// past upright.
bool leans_too_far(double angle) {
  const double upright = lean_of(angle);
  return upright > kPi / 2 + kMaxCharacterTurn && upright < 3 * kPi / 2 - kMaxCharacterTurn;
}

// Whether a character drawn at `angle` turns more than `limit` (by default
// kMaxCharacterTurn) from its neighbour drawn at `previous`.
bool turns_too_far(double previous, double angle, double limit = kMaxCharacterTurn) {
  double turn = std::fmod(angle - previous, 2 * kPi);
  if (turn > kPi) turn -= 2 * kPi;
  if (turn < -kPi) turn += 2 * kPi;
  return std::fabs(turn) > limit;
}

// Whether a character whose direction a segment drawn at `segmentAngle`
// stands for leans too far in reading direction `orientation`: 1 surely,
// 0 surely not, -1 when the segment lies too close to the limit to tell.
signed char segment_lean(double segmentAngle, int orientation) {
  const double lean = lean_of(orientation == -1 ? segmentAngle + kPi : segmentAngle);
  const double low = kPi / 2 + kMaxCharacterTurn, high = 3 * kPi / 2 - kMaxCharacterTurn;
  if (lean > low + kAngleSlack && lean < high - kAngleSlack) return 1;
  if (lean < low - kAngleSlack || lean > high + kAngleSlack) return 0;
  return -1;
}

}  // namespace

bool placement_finder::reads_well(const text_path& candidate) {
  const std::vector<character_node>& nodes = candidate.nodes();
  for (std::size_t k = 0; k < nodes.size(); ++k) {
    if (leans_too_far(nodes[k].angle)) return false;
    if (k == 0) continue;
    const bool inWord = !is_blank(nodes[k].c) && !is_blank(nodes[k - 1].c);
    if (turns_too_far(nodes[k - 1].angle, nodes[k].angle,
                      inWord ? kMaxTurnInWord : kMaxCharacterTurn)) {
      return false;
    }
  }
  return true;
}

bool placement_finder::crosses_edge(const std::vector<Envelope<double>>& boxes) {
  bool on = false, off = false;
  for (const Envelope<double>& box : boxes) {
    if (box.maxx() > 0 && box.minx() < mapWidth && box.maxy() > 0 && box.miny() < mapHeight)
      on = true;
    if (box.minx() < 0 || box.miny() < 0 || box.maxx() > mapWidth || box.maxy() > mapHeight)
      off = true;
  }
  return on && off;
}

bool placement_finder::keeps_from_repeats(const placement& p, const text_path& candidate) {
  if (!p.repeats || p.repeats->empty()) return true;
  const auto [x, y] = label_centre(candidate);
  const double least = p.repeat_distance * p.repeat_distance;
  for (const auto& [rx, ry] : *p.repeats) {
    if ((x - rx) * (x - rx) + (y - ry) * (y - ry) < least) return false;
  }
  return true;
}

bool placement_finder::find_line_placements(placement& p, geometry& path) {
  std::vector<placement_vertex> vertices;
  std::vector<double> distances;
  double total = 0.0;
  path.rewind(0);
  double x = 0.0, y = 0.0;
  for (unsigned cmd; (cmd = path.vertex(x, y)) != SEG_END;) {
    double d = 0.0;
    if (!vertices.empty() && cmd != SEG_MOVETO)
      d = kLineScale * distance_between(vertices.back().x, vertices.back().y, x, y);
    vertices.push_back({x, y, cmd});
    distances.push_back(d);
    total += d;
  }
  const double width = p.info.get_width();
  if (!(total >= width) || !std::isfinite(total)) return false;
  orientations_.assign(vertices.size(), 0);
  decided_widths_.assign(vertices.size(), std::numeric_limits<double>::infinity());
  for (std::size_t i = 1; i < vertices.size(); ++i)
    decided_widths_[i] = least_decided_width(vertices[i - 1], vertices[i], distances[i]);
  prepare_segment_angles(vertices, distances, segment_angles_, angle_widths_);
  segment_leans_.resize(2 * vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    for (int orientation : {-1, 1}) {
      segment_leans_[2 * i + (orientation == 1)] = segment_lean(segment_angles_[i], orientation);
    }
  }
  forget_blockers();
  prepare_inner_boxes(p, vertices, distances);
  // Each character takes at least its width of the line: on a straight
  // stretch exactly that, round a corner the line it skips is no shorter than
  // the chord it spans (less a little where the corner's segment is too
  // short to cross, 1e-3 per character covers it). A move-to ends that.
  line_after_.assign(vertices.size(), std::numeric_limits<double>::infinity());
  {
    double after = 0.0;
    for (std::size_t i = vertices.size(); i-- > 1;) {
      if (vertices[i].command == SEG_MOVETO) break;
      line_after_[i] = after;
      after += distances[i];
    }
    double needed = 0.0;
    for (const character_info& ci : p.info.characters()) needed += ci.width;
    least_needed_ = needed - 1e-3 * p.info.num_characters() - 1e-9 * std::fabs(needed);
  }

  double num = p.label_spacing < 1 ? 1.0 : std::floor(total / (width + p.label_spacing));
  if (num < 1.0) num = 1.0;
  const double spacing = total / num;
  const double tolerance = spacing / 2;
  const double delta = std::max(spacing / 100, 1.0);

  double target = (spacing - width) / 2;
  double walked = 0.0;
  for (std::size_t i = 1; i < vertices.size(); ++i) {
    if (vertices[i].command == SEG_MOVETO) continue;
    walked += distances[i];
    while (walked > target) {
      walked -= target;
      const double base = distances[i] - walked;
      for (double diff = 0.0; diff < tolerance; diff += delta) {
        for (int side = 0; side < (diff == 0.0 ? 1 : 2); ++side) {
          const double offset = side == 0 ? base - diff : base + diff;
          if (auto candidate =
                  place_candidate(p, vertices, distances, static_cast<int>(i), offset)) {
            if (reads_well(*candidate) && keeps_from_repeats(p, *candidate) &&
                !crosses_edge(boxes_)) {
              p.placements.push_back(std::move(candidate));
              update_detector(p);
              return true;
            }
          }
          if (!p.envelopes.empty()) p.envelopes = {};
        }
      }
      target = spacing;
    }
  }
  return false;
}

placement_finder::character_walker::character_walker(const placement& p,
                                                     const std::vector<placement_vertex>& vertices,
                                                     const std::vector<double>& distances,
                                                     int orientation, int index, double distance)
    : p_(p),
      vertices_(vertices),
      distances_(distances),
      count_(static_cast<int>(std::min(vertices.size(), distances.size()))),
      orientation_(orientation),
      next_(index),
      distance_(distance),
      oldX_(vertices[index - 1].x),
      oldY_(vertices[index - 1].y),
      newX_(vertices[index].x),
      newY_(vertices[index].y),
      len_(distances[index]) {}

bool placement_finder::character_walker::next(character_step& step) {
  const unsigned characters = p_.info.num_characters();
  const character_info& ci = p_.info.at(orientation_ == 1 ? walked_ : characters - 1 - walked_);
  ++walked_;
  const double cw = ci.width;
  point_along(oldX_, oldY_, newX_, newY_, distance_, len_, step.startX, step.startY);
  if (len_ - distance_ >= cw) {
    distance_ += cw;
    point_along(oldX_, oldY_, newX_, newY_, distance_, len_, step.endX, step.endY);
    return true;
  }
  return round_corner(step, cw);
}

bool placement_finder::character_walker::turn_corner(pending_step& step, double cw) {
  step.resolved = true;
  step.straight = false;
  point_along(oldX_, oldY_, newX_, newY_, distance_, len_, step.step.startX, step.step.startY);
  return round_corner(step.step, cw);
}

bool placement_finder::character_walker::round_corner(character_step& step, double cw) {
  // Round a corner a character spans the true length it spans on a straight
  // stretch (its width on the 0.8 scale), and what it leaves of the new
  // segment is measured on that scale too: the letters of a word keep their
  // spacing across a bend.
  const double reach = cw / kLineScale;
  do {
    ++next_;
    if (next_ >= count_) return false;
    oldX_ = newX_;
    oldY_ = newY_;
    newX_ = vertices_[next_].x;
    newY_ = vertices_[next_].y;
    len_ = distances_[next_];
  } while (closer_than(step.startX, step.startY, newX_, newY_, reach));
  // Where the circle misses the segment the character ends at its start.
  step.endX = oldX_;
  step.endY = oldY_;
  line_circle_crossing(step.startX, step.startY, reach, oldX_, oldY_, newX_, newY_, step.endX,
                       step.endY);
  distance_ = kLineScale * distance_between(oldX_, oldY_, step.endX, step.endY);
  return true;
}

bool placement_finder::walk_characters(const placement& p,
                                       const std::vector<placement_vertex>& vertices,
                                       const std::vector<double>& distances, int orientation,
                                       int index, double distance,
                                       std::vector<character_step>& steps) const {
  character_walker walker(p, vertices, distances, orientation, index, distance);
  const unsigned characters = p.info.num_characters();
  steps.clear();
  for (unsigned k = 0; k < characters; ++k) {
    character_step step;
    if (!walker.next(step)) return false;
    steps.push_back(step);
  }
  return true;
}

namespace {

// The direction of a character's step along the line.
double step_angle(const character_step& step) {
  return std::atan2(step.startY - step.endY, step.endX - step.startX);
}

// The angle a character is drawn at: turned half round against the line.
double drawn_angle(double stepAngle, int orientation) {
  return orientation == -1 ? stepAngle + kPi : stepAngle;
}

bool upside_down(double angle) {
  double turned = std::fmod(angle, 2 * kPi);
  if (turned < 0) turned += 2 * kPi;
  return turned > kPi / 2 && turned < 3 * kPi / 2;
}

// upside_down(drawn_angle(step_angle(step), orientation)) without the arc
// tangent where the step is clearly not vertical: then the sign of its x
// decides (a step to the left stands upside down along the line, a step to
// the right against it). Steps within a billionth of vertical take the
// exact way.
bool step_upside_down(const character_step& step, int orientation) {
  const double dx = step.endX - step.startX;
  const double dy = step.startY - step.endY;
  if (std::fabs(dx) > 1e-9 * std::fabs(dy)) return orientation == 1 ? dx < 0 : dx > 0;
  return upside_down(drawn_angle(step_angle(step), orientation));
}

// The path node of a character: its corner relative to the path's start
// (pathX, pathY), and the angle it is drawn at.
character_node character_at(const character_step& step, double stepAngle, int orientation, double H,
                            double cw, unsigned c, double pathX, double pathY) {
  double rx = step.startX - (H / 2 - 1) * std::cos(stepAngle + kPi / 2);
  double ry = step.startY + (H / 2 - 1) * std::sin(stepAngle + kPi / 2);
  if (orientation == -1) {
    rx += cw * std::cos(stepAngle) - (H - 2) * std::sin(stepAngle);
    ry -= cw * std::sin(stepAngle) + (H - 2) * std::cos(stepAngle);
  }
  return {c, rx - pathX, pathY - ry, drawn_angle(stepAngle, orientation)};
}

}  // namespace

double placement_finder::angle_of(pending_step& step, const std::vector<placement_vertex>& vertices,
                                  const std::vector<double>& distances) {
  if (!step.angled) {
    resolve_step(step, vertices, distances);
    step.angle = step_angle(step.step);
    step.angled = true;
  }
  return step.angle;
}

namespace {

// How far from a limit an answer taken from a step's vector must lie to
// stand for the one the arc tangents give: far more than their rounding.
constexpr double kVectorSlack = 1e-9;
// Vectors shorter than this, or not finite, are left to the arc tangents.
constexpr double kLeastSquaredLength = 1e-200;

// The square of the sine of kMaxCharacterTurn and of its cosine.
const double kLeanSineSquared = std::sin(kMaxCharacterTurn) * std::sin(kMaxCharacterTurn);
const double kTurnCosineSquared = std::cos(kMaxCharacterTurn) * std::cos(kMaxCharacterTurn);

enum class answer { no, yes, unsure };

// leans_too_far for a character drawn along (x, y) (y up) from the vector
// alone: it leans too far when it points left of upright by more than the
// limit, x / |v| < -sin(kMaxCharacterTurn).
answer leans_too_far_along(double x, double y) {
  const double xx = x * x, squared = xx + y * y;
  if (!(squared > kLeastSquaredLength) || !std::isfinite(squared)) return answer::unsure;
  if (x >= 0) return answer::no;
  const double share = xx / squared;
  if (share > kLeanSineSquared + kVectorSlack) return answer::yes;
  if (share < kLeanSineSquared - kVectorSlack) return answer::no;
  return answer::unsure;
}

// How far from the limit the answer must lie when a character's direction is
// taken from its segment's: those differ by less than 1e-7 (see
// prepare_segment_angles), which moves the squared cosine of a turn between
// two characters by less than 2e-7.
constexpr double kSegmentSlack = 1e-6;

// turns_too_far with the default limit for two characters drawn along u and
// v, from the vectors alone: the cosine of the turn below the limit's, by
// more than `slack` on its square.
answer turns_too_far_between(double ux, double uy, double vx, double vy,
                             double slack = kVectorSlack) {
  const double uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
  if (!(uu > kLeastSquaredLength) || !(vv > kLeastSquaredLength) || !std::isfinite(uu * vv))
    return answer::unsure;
  const double dot = ux * vx + uy * vy;
  if (dot <= 0) return answer::yes;
  const double share = dot * dot / (uu * vv);
  if (share < kTurnCosineSquared - slack) return answer::yes;
  if (share > kTurnCosineSquared + slack) return answer::no;
  return answer::unsure;
}

}  // namespace

bool placement_finder::reads_badly_at(unsigned k, int orientation,
                                      const std::vector<placement_vertex>& vertices,
                                      const std::vector<double>& distances) {
  pending_step& step = steps_[k];
  const auto segment = static_cast<std::size_t>(step.segment);
  // Taken from the segment: a straight character wide enough.
  const bool fromSegment = step.straight && step.width >= angle_widths_[segment];
  bool leanKnown = false;
  if (fromSegment) {
    const signed char lean = segment_leans_[2 * segment + (orientation == 1)];
    if (lean == 1) return true;
    leanKnown = lean == 0;
  }
  // The steps' vectors answer unless the answer lies within rounding of the
  // limit; then the arc tangents do, as reads_well takes them.
  if (!leanKnown) {
    resolve_step(step, vertices, distances);
    const character_step& at = step.step;
    const answer lean = leans_too_far_along(orientation * (at.endX - at.startX),
                                            orientation * (at.startY - at.endY));
    if (lean == answer::yes) return true;
    if (lean == answer::unsure &&
        leans_too_far(drawn_angle(angle_of(step, vertices, distances), orientation)))
      return true;
  }
  if (k == 0) return false;
  pending_step& before = steps_[k - 1];
  // Two characters of one straight segment turn by nothing to speak of.
  if (fromSegment && before.straight && before.segment == step.segment &&
      before.width >= angle_widths_[segment])
    return false;
  // A character wide enough on a straight stretch is taken along its
  // segment, unworked, with the wider slack; any other along its own step.
  bool alongSegment = false;
  const auto direction = [&](pending_step& s, double& x, double& y) {
    const auto at = static_cast<std::size_t>(s.segment);
    if (s.straight && s.width >= angle_widths_[at]) {
      x = vertices[at].x - vertices[at - 1].x;
      y = vertices[at - 1].y - vertices[at].y;
      alongSegment = true;
      return;
    }
    resolve_step(s, vertices, distances);
    x = s.step.endX - s.step.startX;
    y = s.step.startY - s.step.endY;
  };
  double ux = 0.0, uy = 0.0, vx = 0.0, vy = 0.0;
  direction(before, ux, uy);
  direction(step, vx, vy);
  const answer turn =
      turns_too_far_between(ux, uy, vx, vy, alongSegment ? kSegmentSlack : kVectorSlack);
  if (turn != answer::unsure) return turn == answer::yes;
  return turns_too_far(drawn_angle(angle_of(before, vertices, distances), orientation),
                       drawn_angle(angle_of(step, vertices, distances), orientation));
}

inline bool placement_finder::reads_well_from_segment(unsigned k, int orientation) const {
  const pending_step& step = steps_[k];
  if (!step.straight) return false;
  const auto segment = static_cast<std::size_t>(step.segment);
  const double least = angle_widths_[segment];
  if (step.width < least || segment_leans_[2 * segment + (orientation == 1)] != 0) return false;
  if (k == 0) return true;
  const pending_step& before = steps_[k - 1];
  return before.straight && before.segment == step.segment && before.width >= least;
}

bool placement_finder::start_of_candidate(const std::vector<placement_vertex>& vertices,
                                          const std::vector<double>& distances, int& index,
                                          double& distance, double& x, double& y) const {
  const int count = static_cast<int>(std::min(vertices.size(), distances.size()));
  if (index < 1) return false;
  while (distance < 0 && index > 1) {
    --index;
    distance += distances[index];
  }
  if (distance < 0) return false;
  while (index < count && distance > distances[index]) {
    distance -= distances[index];
    ++index;
  }
  if (index >= count) return false;
  const double oldX = vertices[index - 1].x, oldY = vertices[index - 1].y;
  const double newX = vertices[index].x, newY = vertices[index].y;
  const double len = distances[index];
  if (len == 0.0) return false;
  point_along(oldX, oldY, newX, newY, distance, len, x, y);
  return true;
}

namespace {

// The reading direction first tried on a segment: against the line when it
// points left (or nearly straight down or up on that side).
int orientation_of_segment(const placement_vertex& from, const placement_vertex& to) {
  const double segmentAngle = std::atan2(-(to.y - from.y), to.x - from.x);
  return (segmentAngle > 0.55 * kPi || segmentAngle < -0.45 * kPi) ? -1 : 1;
}

}  // namespace

int placement_finder::first_orientation(const std::vector<placement_vertex>& vertices, int index) {
  signed char& known = orientations_[static_cast<std::size_t>(index)];
  if (known == 0)
    known = static_cast<signed char>(orientation_of_segment(vertices[index - 1], vertices[index]));
  return known;
}

std::unique_ptr<text_path> placement_finder::get_placement_offset(
    placement& p, const std::vector<placement_vertex>& vertices,
    const std::vector<double>& distances, int& orientation, int index, double distance) {
  double pathX = 0.0, pathY = 0.0;
  if (!start_of_candidate(vertices, distances, index, distance, pathX, pathY)) return nullptr;
  const bool freeOrientation = orientation == 0;
  if (freeOrientation) orientation = orientation_of_segment(vertices[index - 1], vertices[index]);
  const string_info& info = p.info;
  const unsigned characters = info.num_characters();
  const double H = info.get_height();
  // The chosen reading direction, then (when free) the other one when most
  // characters would stand upside down.
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<character_step> steps;
    if (!walk_characters(p, vertices, distances, orientation, index, distance, steps))
      return nullptr;
    auto path = std::make_unique<text_path>(pathX, pathY);
    unsigned upsideDown = 0;
    for (unsigned k = 0; k < characters; ++k) {
      const character_info& ci = info.at(orientation == 1 ? k : characters - 1 - k);
      const double stepAngle = step_angle(steps[k]);
      const character_node node =
          character_at(steps[k], stepAngle, orientation, H, ci.width, ci.character, pathX, pathY);
      path->add_node(node.c, node.x, node.y, node.angle);
      if (upside_down(node.angle)) ++upsideDown;
    }
    if (2 * upsideDown < characters) return path;
    if (attempt == 1 || !freeOrientation) return nullptr;
    orientation = -orientation;
  }
  return nullptr;
}

void placement_finder::find_line_circle_intersection(double cx, double cy, double r, double x1,
                                                     double y1, double x2, double y2, double& ix,
                                                     double& iy) {
  line_circle_crossing(cx, cy, r, x1, y1, x2, y2, ix, iy);
}

namespace {

// The box a character covers in drawing coordinates (y up): the rectangle
// of its width and height turned by its angle at its corner.
Envelope<double> character_box(double startX, double startY, const character_node& node, double H,
                               double cw, double ch, int orientation) {
  double x = startX + node.x;
  double y = startY - node.y;
  double boxAngle = node.angle;
  if (orientation == -1) {
    y -= (H - 2) * std::cos(node.angle) + cw * std::sin(node.angle);
    x += cw * std::cos(node.angle) - (H - 2) * std::sin(node.angle);
    boxAngle = node.angle + kPi;
  }
  const double s = std::sin(boxAngle);
  const double co = std::cos(boxAngle);
  const double baseY = mapHeight - y;
  Envelope<double> box(x, baseY, x + cw * co, baseY + cw * s);
  box.expand_to_include(x - ch * s, baseY + ch * co);
  box.expand_to_include(x + cw * co - ch * s, baseY + cw * s + ch * co);
  return box;
}

}  // namespace

bool placement_finder::test_placement(placement& p, text_path& path, int orientation) {
  const string_info& info = p.info;
  const unsigned characters = info.num_characters();
  const double H = info.get_height();
  path.rewind();
  for (unsigned k = 0; k < characters; ++k) {
    const character_info& ci = info.at(orientation == -1 ? characters - 1 - k : k);
    character_node node;
    if (!path.vertex(&node.c, &node.x, &node.y, &node.angle)) break;
    const Envelope<double> box =
        character_box(path.starting_x, path.starting_y, node, H, ci.width, ci.height, orientation);
    if (!detector_.has_placement(box, info.get_string(), p.minimum_distance)) {
      path.rewind();
      return false;
    }
    p.envelopes.push(box);
  }
  path.rewind();
  return true;
}

void placement_finder::resolve_step(pending_step& step,
                                    const std::vector<placement_vertex>& vertices,
                                    const std::vector<double>& distances) {
  if (step.resolved) return;
  const placement_vertex& from = vertices[step.segment - 1];
  const placement_vertex& to = vertices[step.segment];
  const double len = distances[step.segment];
  // The walker's own formulas: the end is taken at distance + width.
  point_along(from.x, from.y, to.x, to.y, step.distance, len, step.step.startX, step.step.startY);
  point_along(from.x, from.y, to.x, to.y, step.distance + step.width, len, step.step.endX,
              step.step.endY);
  step.resolved = true;
}

inline bool placement_finder::stands_upside_down(pending_step& step, int orientation,
                                                 const std::vector<placement_vertex>& vertices,
                                                 const std::vector<double>& distances) const {
  if (!step.resolved) {
    if (step.width >= decided_widths_[static_cast<std::size_t>(step.segment)]) {
      const double dx = vertices[step.segment].x - vertices[step.segment - 1].x;
      return orientation == 1 ? dx < 0 : dx > 0;
    }
    resolve_step(step, vertices, distances);
  }
  return step_upside_down(step.step, orientation);
}

// A box that lies inside the box character_box gives a character of a
// straight stretch (width cw, height ch, label height H) whatever the
// rounding: the middle of its step's baseline. The character's rectangle
// reaches from its start 0 to cw along the line (the step itself is 1.25 cw
// long) and from H / 2 - 1 below the line to ch above that, so the baseline
// from 5 % to 75 % of the step lies inside with margin when the character is
// not too small and the line is near the tile. The baseline's points are
// taken along the segment's direction per unit of distance rather than
// with the walker's formulas: they differ by far less than the margin.
void placement_finder::prepare_inner_boxes(const placement& p,
                                           const std::vector<placement_vertex>& vertices,
                                           const std::vector<double>& distances) {
  constexpr double kFar = 1e7;
  frames_.assign(vertices.size(), segment_frame{});
  for (std::size_t i = 1; i < vertices.size() && i < distances.size(); ++i) {
    const placement_vertex& from = vertices[i - 1];
    const placement_vertex& to = vertices[i];
    const double len = distances[i];
    segment_frame& frame = frames_[i];
    frame.x = from.x;
    frame.y = from.y;
    frame.ux = (to.x - from.x) / len;
    frame.uy = (to.y - from.y) / len;
    // Inner boxes of a segment well inside the detector's extent meet it.
    const Envelope<double> reach(from.x, mapHeight - from.y, to.x, mapHeight - to.y);
    const Envelope<double> grown(reach.minx() - 1, reach.miny() - 1, reach.maxx() + 1,
                                 reach.maxy() + 1);
    frame.usable = len > 0 && std::isfinite(frame.ux) && std::isfinite(frame.uy) &&
                   std::fabs(from.x) < kFar && std::fabs(from.y) < kFar && std::fabs(to.x) < kFar &&
                   std::fabs(to.y) < kFar && detector_.extent().contains(grown);
  }
  constexpr double kMargin = 1e-3;
  const double below = p.info.get_height() / 2 - 1;
  const unsigned characters = p.info.num_characters();
  label_chars_.resize(2 * static_cast<std::size_t>(characters));
  for (unsigned c = 0; c < characters; ++c) {
    const character_info& ci = p.info.at(c);
    // A negative minimum distance could shrink the detector's extent test.
    const label_char lc{ci.width, 0.05 * ci.width, 0.75 * ci.width,
                        p.minimum_distance >= 0 && ci.width >= 0.02 && below >= kMargin &&
                            ci.height - below >= kMargin};
    label_chars_[c] = lc;
    label_chars_[2 * static_cast<std::size_t>(characters) - 1 - c] = lc;
  }
}

[[gnu::always_inline]] inline bool placement_finder::inner_box_of(const pending_step& step,
                                                                  const label_char& lc,
                                                                  box_corners& inner) const {
  // Characters round a corner are left to their own boxes.
  if (!step.straight || !lc.usable) return false;
  const segment_frame& frame = frames_[static_cast<std::size_t>(step.segment)];
  if (!frame.usable) return false;
  const double a = step.distance + lc.from, b = step.distance + lc.to;
  const double xa = frame.x + frame.ux * a, xb = frame.x + frame.ux * b;
  const double ya = mapHeight - (frame.y + frame.uy * a), yb = mapHeight - (frame.y + frame.uy * b);
  inner = {std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
  return true;
}

[[gnu::always_inline]] inline bool placement_finder::remembered_taken(
    const box_corners& inner) const {
  // Envelope::intersects against each, two boxes at a time: a lane is all
  // ones where the boxes are apart.
  const blocker_lanes minx = {inner.minx, inner.minx}, miny = {inner.miny, inner.miny};
  const blocker_lanes maxx = {inner.maxx, inner.maxx}, maxy = {inner.maxy, inner.maxy};
  const auto apart = [&](unsigned i) {
    return (minx > blockers_.maxx[i]) | (maxx < blockers_.minx[i]) | (miny > blockers_.maxy[i]) |
           (maxy < blockers_.miny[i]);
  };
  const auto allApart = apart(0) & apart(1);
  return allApart[0] == 0 || allApart[1] == 0;
}

void placement_finder::forget_blockers() {
  constexpr double inf = std::numeric_limits<double>::infinity();
  for (unsigned i = 0; i < kBlockers / 2; ++i) {
    blockers_.minx[i] = blockers_.miny[i] = blocker_lanes{inf, inf};
    blockers_.maxx[i] = blockers_.maxy[i] = blocker_lanes{-inf, -inf};
  }
  next_blocker_ = 0;
}

bool placement_finder::taken_on_grid(const box_corners& inner) {
  const Envelope<double>* blocker =
      detector_.taken_by(Envelope<double>(inner.minx, inner.miny, inner.maxx, inner.maxy));
  if (!blocker) return false;
  const unsigned pair = next_blocker_ / 2, lane = next_blocker_ % 2;
  blockers_.minx[pair][lane] = blocker->minx();
  blockers_.miny[pair][lane] = blocker->miny();
  blockers_.maxx[pair][lane] = blocker->maxx();
  blockers_.maxy[pair][lane] = blocker->maxy();
  next_blocker_ = (next_blocker_ + 1) % kBlockers;
  return true;
}

bool placement_finder::refused_by_remembered(const placement& p,
                                             const std::vector<placement_vertex>& vertices,
                                             const std::vector<double>& distances, int orientation,
                                             int index, double distance) {
  const unsigned characters = p.info.num_characters();
  other_steps_.resize(characters);
  character_walker walker(p, vertices, distances, orientation, index, distance);
  const label_char* chars = chars_in_path_order(orientation, characters);
  box_corners inner;
  for (unsigned k = 0; k < characters; ++k) {
    if (!walker.advance(other_steps_[k], chars[k].width)) return true;
    if (inner_box_of(other_steps_[k], chars[k], inner) && remembered_taken(inner)) return true;
  }
  return false;
}

bool placement_finder::turns_after_refusal(character_walker& walker, const label_char* chars,
                                           unsigned k, unsigned characters, unsigned upsideDown,
                                           int orientation,
                                           const std::vector<placement_vertex>& vertices,
                                           const std::vector<double>& distances) const {
  pending_step step;
  for (; 2 * upsideDown < characters; ++k) {
    if (k >= characters || 2 * (upsideDown + (characters - k)) < characters) return false;
    if (!walker.advance(step, chars[k].width)) return false;
    if (stands_upside_down(step, orientation, vertices, distances)) ++upsideDown;
  }
  for (; k < characters; ++k)
    if (!walker.advance(step, chars[k].width)) return false;
  return true;
}

std::unique_ptr<text_path> placement_finder::place_candidate(
    placement& p, const std::vector<placement_vertex>& vertices,
    const std::vector<double>& distances, int index, double distance) {
  double pathX = 0.0, pathY = 0.0;
  if (!start_of_candidate(vertices, distances, index, distance, pathX, pathY)) return nullptr;
  {
    const double left = distances[index] - distance + line_after_[static_cast<std::size_t>(index)];
    if (left + 1e-9 * (left + 1) < least_needed_) return nullptr;
  }
  int orientation = first_orientation(vertices, index);
  const string_info& info = p.info;
  const unsigned characters = info.num_characters();
  const double H = info.get_height();
  steps_.resize(characters);
  inner_.resize(characters);
  inner_state_.resize(characters);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The whole label must fit along the line in the direction tried, and
    // most characters must stand upright; any collision refuses it. The
    // walk stops as soon as the answer is known: the count of upside-down
    // characters stops once the rest cannot change it, and once this
    // direction is known to be the one (`final`), a taken box inside a
    // character's box ends it. Until then only the boxes that refused
    // earlier candidates are looked at, and a character that refuses this
    // direction leaves only the count to finish.
    character_walker walker(p, vertices, distances, orientation, index, distance);
    const label_char* chars = chars_in_path_order(orientation, characters);
    unsigned upsideDown = 0;
    // refused: this direction cannot be placed (a taken box, a letter that
    // reads badly, the bitmap's edge), so it fails once it is final.
    bool decided = false, refused = false;
    unsigned asked = 0;    // characters before this were asked of the grid
    unsigned checked = 0;  // characters before this were checked for reading and the edge
    // Some inner box lies on the bitmap, some reaches beyond it: so do the
    // characters' own boxes, and the label lies across the edge.
    bool onBitmap = false, offBitmap = false;
    for (unsigned k = 0; k < characters; ++k) {
      if (!walker.advance(steps_[k], chars[k].width)) return nullptr;
      if (!decided) {
        if (stands_upside_down(steps_[k], orientation, vertices, distances)) ++upsideDown;
        decided =
            2 * upsideDown >= characters || 2 * (upsideDown + (characters - 1 - k)) < characters;
      }
      if (decided && 2 * upsideDown >= characters) {
        // Turned: the second direction has nothing; the first is walked to
        // its end (it must fit) before turning.
        if (attempt == 1) return nullptr;
        continue;
      }
      const bool final = attempt == 1 || decided;
      if (!refused) {
        inner_state_[k] = inner_box_of(steps_[k], chars[k], inner_[k]);
        refused = inner_state_[k] && remembered_taken(inner_[k]);
        // Refused in this direction: when the other one is refused as well
        // the count does not matter.
        if (refused && !final &&
            refused_by_remembered(p, vertices, distances, -orientation, index, distance))
          return nullptr;
      }
      // The checks that need no grid, as each character is walked: the
      // letters must read well and the label must not lie across the
      // bitmap's edge. Before the direction is final a failure only refuses
      // this direction, and the walk goes on counting upside-down characters.
      for (; !refused && checked <= k; ++checked) {
        if (!reads_well_from_segment(checked, orientation) &&
            reads_badly_at(checked, orientation, vertices, distances)) {
          refused = true;
          break;
        }
        if (!inner_state_[checked]) continue;
        const box_corners& inner = inner_[checked];
        onBitmap = onBitmap || (inner.maxx > 0 && inner.minx < mapWidth && inner.maxy > 0 &&
                                inner.miny < mapHeight);
        offBitmap = offBitmap || inner.minx < 0 || inner.miny < 0 || inner.maxx > mapWidth ||
                    inner.maxy > mapHeight;
        refused = onBitmap && offBitmap;
      }
      if (refused && !final) {
        // Only whether this direction turns is left to know.
        if (!turns_after_refusal(walker, chars, k + 1, characters, upsideDown, orientation,
                                 vertices, distances))
          return nullptr;
        upsideDown = characters;
        break;
      }
      if (!final) continue;
      if (refused) return nullptr;
      for (; asked <= k; ++asked)
        if (inner_state_[asked] && taken_on_grid(inner_[asked])) return nullptr;
    }
    if (2 * upsideDown >= characters) {
      orientation = -orientation;
      continue;
    }
    // The characters' own boxes, in order.
    nodes_.clear();
    boxes_.clear();
    for (unsigned k = 0; k < characters; ++k) {
      resolve_step(steps_[k], vertices, distances);
      const character_step& step = steps_[k].step;
      const character_info& ci = info.at(orientation == 1 ? k : characters - 1 - k);
      nodes_.push_back(character_at(step, step_angle(step), orientation, H, ci.width, ci.character,
                                    pathX, pathY));
      const Envelope<double> box =
          character_box(pathX, pathY, nodes_.back(), H, ci.width, ci.height, orientation);
      onBitmap = onBitmap || (box.maxx() > 0 && box.minx() < mapWidth && box.maxy() > 0 &&
                              box.miny() < mapHeight);
      offBitmap = offBitmap || box.minx() < 0 || box.miny() < 0 || box.maxx() > mapWidth ||
                  box.maxy() > mapHeight;
      if (onBitmap && offBitmap) return nullptr;
      if (!detector_.has_placement(box, info.get_string(), p.minimum_distance)) return nullptr;
      boxes_.push_back(box);
    }
    for (const Envelope<double>& box : boxes_) p.envelopes.push(box);
    auto path = std::make_unique<text_path>(pathX, pathY);
    for (const character_node& node : nodes_) path->add_node(node.c, node.x, node.y, node.angle);
    return path;
  }
  return nullptr;
}

void placement_finder::update_detector(const Envelope<double>& box) {
  detector_.insert(box);
}

void placement_finder::update_detector(placement& p) {
  while (!p.envelopes.empty()) {
    detector_.insert(p.envelopes.front());
    p.envelopes.pop();
  }
}

}  // namespace orvane
