#include "renderer/placement_finder.h"

#include <algorithm>
#include <cmath>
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

double distance_between(double x1, double y1, double x2, double y2) {
  const double dx = x2 - x1, dy = y2 - y1;
  return std::sqrt(dx * dx + dy * dy);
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
          int orientation = 0;
          auto candidate = get_placement_offset(p, vertices, distances, orientation,
                                                static_cast<int>(i), offset);
          if (!candidate) continue;
          if (test_placement(p, *candidate, orientation)) {
            p.placements.push_back(std::move(candidate));
            update_detector(p);
            return true;
          }
          p.envelopes = {};
        }
      }
      target = spacing;
    }
  }
  return false;
}

std::unique_ptr<text_path> placement_finder::get_placement_offset(
    placement& p, const std::vector<placement_vertex>& vertices,
    const std::vector<double>& distances, int& orientation, int index, double distance) {
  const int count = static_cast<int>(std::min(vertices.size(), distances.size()));
  if (index < 1) return nullptr;
  while (distance < 0 && index > 1) {
    --index;
    distance += distances[index];
  }
  if (distance < 0) return nullptr;
  while (index < count && distance > distances[index]) {
    distance -= distances[index];
    ++index;
  }
  if (index >= count) return nullptr;

  const int startIndex = index;
  const double startDistance = distance;
  const bool freeOrientation = orientation == 0;

  double oldX = vertices[index - 1].x, oldY = vertices[index - 1].y;
  double newX = vertices[index].x, newY = vertices[index].y;
  double len = distances[index];
  if (len == 0.0) return nullptr;

  double pathX = 0.0, pathY = 0.0;
  point_along(oldX, oldY, newX, newY, distance, len, pathX, pathY);
  auto path = std::make_unique<text_path>(pathX, pathY);

  const double segmentAngle = std::atan2(-(newY - oldY), newX - oldX);
  if (orientation == 0)
    orientation = (segmentAngle > 0.55 * kPi || segmentAngle < -0.45 * kPi) ? -1 : 1;

  const string_info& info = p.info;
  const unsigned characters = info.num_characters();
  const double H = info.get_height();
  unsigned upsideDown = 0;
  int next = index;  // the vertex `new` stands for
  for (unsigned k = 0; k < characters; ++k) {
    const character_info& ci = info.at(orientation == 1 ? k : characters - 1 - k);
    const double cw = ci.width;
    double startX = 0.0, startY = 0.0, endX = 0.0, endY = 0.0;
    point_along(oldX, oldY, newX, newY, distance, len, startX, startY);
    if (len - distance >= cw) {
      distance += cw;
      point_along(oldX, oldY, newX, newY, distance, len, endX, endY);
    } else {
      do {
        ++next;
        if (next >= count) return nullptr;
        oldX = newX;
        oldY = newY;
        newX = vertices[next].x;
        newY = vertices[next].y;
        len = distances[next];
      } while (distance_between(startX, startY, newX, newY) < cw);
      // Where the circle misses the segment the character ends at its start.
      endX = oldX;
      endY = oldY;
      find_line_circle_intersection(startX, startY, cw, oldX, oldY, newX, newY, endX, endY);
      distance = distance_between(oldX, oldY, endX, endY);
    }

    double angle = std::atan2(startY - endY, endX - startX);
    double rx = startX - (H / 2 - 1) * std::cos(angle + kPi / 2);
    double ry = startY + (H / 2 - 1) * std::sin(angle + kPi / 2);
    if (orientation == -1) {
      rx += cw * std::cos(angle) - (H - 2) * std::sin(angle);
      ry -= cw * std::sin(angle) + (H - 2) * std::cos(angle);
      angle += kPi;
    }
    path->add_node(ci.character, rx - path->starting_x, path->starting_y - ry, angle);

    double turned = std::fmod(angle, 2 * kPi);
    if (turned < 0) turned += 2 * kPi;
    if (turned > kPi / 2 && turned < 3 * kPi / 2) ++upsideDown;
  }

  if (2 * upsideDown >= characters) {
    if (!freeOrientation) return nullptr;
    orientation = -orientation;
    return get_placement_offset(p, vertices, distances, orientation, startIndex, startDistance);
  }
  return path;
}

void placement_finder::find_line_circle_intersection(double cx, double cy, double r, double x1,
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

bool placement_finder::test_placement(placement& p, text_path& path, int orientation) {
  const string_info& info = p.info;
  const unsigned characters = info.num_characters();
  const double H = info.get_height();
  path.rewind();
  for (unsigned k = 0; k < characters; ++k) {
    const character_info& ci = info.at(orientation == -1 ? characters - 1 - k : k);
    unsigned c = 0;
    double nx = 0.0, ny = 0.0, angle = 0.0;
    if (!path.vertex(&c, &nx, &ny, &angle)) break;
    const double cw = ci.width;
    const double ch = ci.height;
    double x = path.starting_x + nx;
    double y = path.starting_y - ny;
    double boxAngle = angle;
    if (orientation == -1) {
      y -= (H - 2) * std::cos(angle) + cw * std::sin(angle);
      x += cw * std::cos(angle) - (H - 2) * std::sin(angle);
      boxAngle = angle + kPi;
    }
    const double s = std::sin(boxAngle);
    const double co = std::cos(boxAngle);
    const double baseY = mapHeight - y;
    Envelope<double> box(x, baseY, x + cw * co, baseY + cw * s);
    box.expand_to_include(x - ch * s, baseY + ch * co);
    box.expand_to_include(x + cw * co - ch * s, baseY + cw * s + ch * co);
    if (!detector_.has_placement(box, info.get_string(), p.minimum_distance)) {
      path.rewind();
      return false;
    }
    p.envelopes.push(box);
  }
  path.rewind();
  return true;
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
