#include "citygen/Coastline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace citygen::geo {

namespace {

// Coastline ways joined end to end; closed when it returns to its start.
struct Chain {
  Run points;
  bool closed = false;
  // An end of a way clipped by the extract: the coast went on beyond the box.
  bool cutFront = false;
  bool cutBack = false;
};

std::vector<Chain> chainWays(const std::vector<CoastWay>& coast) {
  std::unordered_map<std::int64_t, std::vector<std::size_t>> byFirstNode;
  std::unordered_map<std::int64_t, int> endingAt;
  for (std::size_t i = 0; i < coast.size(); ++i) {
    if (coast[i].firstNode != 0) byFirstNode[coast[i].firstNode].push_back(i);
    if (coast[i].lastNode != 0) ++endingAt[coast[i].lastNode];
  }
  std::vector<bool> used(coast.size(), false);
  std::vector<Chain> chains;
  const auto follow = [&](std::size_t start) {
    Chain chain;
    chain.points = coast[start].points;
    chain.cutFront = coast[start].firstNode == 0;
    used[start] = true;
    const std::int64_t origin = coast[start].firstNode;
    std::int64_t end = coast[start].lastNode;
    while (end != 0 && end != origin) {
      const auto it = byFirstNode.find(end);
      if (it == byFirstNode.end()) break;
      const auto next = std::find_if(it->second.begin(), it->second.end(),
                                     [&](std::size_t k) { return !used[k]; });
      if (next == it->second.end()) break;
      used[*next] = true;
      const Run& more = coast[*next].points;
      chain.points.insert(chain.points.end(), more.begin() + (more.empty() ? 0 : 1), more.end());
      end = coast[*next].lastNode;
    }
    chain.closed = origin != 0 && end == origin && chain.points.size() >= 4;
    chain.cutBack = end == 0;
    if (chain.points.size() >= 2) chains.push_back(std::move(chain));
  };
  // Chains that begin where no way ends first, then the rings that remain.
  for (std::size_t i = 0; i < coast.size(); ++i) {
    if (!used[i] && (coast[i].firstNode == 0 || endingAt[coast[i].firstNode] == 0)) follow(i);
  }
  for (std::size_t i = 0; i < coast.size(); ++i) {
    if (!used[i]) follow(i);
  }
  return chains;
}

// The position of a point on the box's edge, counted counter-clockwise from
// the south-west corner; a point off the edge counts as its nearest edge point.
class Perimeter {
 public:
  explicit Perimeter(const MercatorBox& box) : box_(box), w_(box.width()), h_(box.height()) {}

  double total() const { return 2 * (w_ + h_); }

  double position(const MercatorPoint& p) const {
    const double south = std::abs(p.y - box_.minY);
    const double east = std::abs(p.x - box_.maxX);
    const double north = std::abs(p.y - box_.maxY);
    const double west = std::abs(p.x - box_.minX);
    const double nearest = std::min({south, east, north, west});
    if (nearest == south) return std::clamp(p.x - box_.minX, 0.0, w_);
    if (nearest == east) return w_ + std::clamp(p.y - box_.minY, 0.0, h_);
    if (nearest == north) return w_ + h_ + std::clamp(box_.maxX - p.x, 0.0, w_);
    return 2 * w_ + h_ + std::clamp(box_.maxY - p.y, 0.0, h_);
  }

  MercatorPoint pointAt(double t) const {
    if (t <= w_) return {box_.minX + t, box_.minY};
    if (t <= w_ + h_) return {box_.maxX, box_.minY + (t - w_)};
    if (t <= 2 * w_ + h_) return {box_.maxX - (t - w_ - h_), box_.maxY};
    return {box_.minX, box_.maxY - (t - 2 * w_ - h_)};
  }

  // The corners passed going counter-clockwise from `from` to `to`.
  std::vector<MercatorPoint> cornersBetween(double from, double to) const {
    const double span = forward(from, to);
    std::vector<std::pair<double, MercatorPoint>> passed;
    const double corners[4] = {0, w_, w_ + h_, 2 * w_ + h_};
    for (double c : corners) {
      const double d = forward(from, c);
      if (d > 0 && d < span) passed.emplace_back(d, pointAt(c));
    }
    std::sort(passed.begin(), passed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MercatorPoint> points;
    for (const auto& [d, p] : passed) points.push_back(p);
    return points;
  }

  // The distance counter-clockwise along the edge from `from` to `to`.
  double forward(double from, double to) const {
    double d = std::fmod(to - from, total());
    if (d < 0) d += total();
    return d;
  }

  bool onEdge(const MercatorPoint& p) const {
    const double tolerance = 1e-6 * std::max(1.0, std::max(w_, h_));
    return std::min({std::abs(p.y - box_.minY), std::abs(p.x - box_.maxX),
                     std::abs(p.y - box_.maxY), std::abs(p.x - box_.minX)}) <= tolerance;
  }

 private:
  MercatorBox box_;
  double w_;
  double h_;
};

bool strictlyInside(const MercatorPoint& p, const MercatorBox& box) {
  return p.x > box.minX && p.x < box.maxX && p.y > box.minY && p.y < box.maxY;
}

// An end that lies this many times nearer its nearest edge than the edge
// along its last step leaves by the nearest one.
constexpr double kNearEdge = 4;

// How far a point inside the box lies from its nearest edge.
double edgeDistance(const MercatorPoint& p, const MercatorBox& box) {
  return std::min({p.x - box.minX, box.maxX - p.x, p.y - box.minY, box.maxY - p.y});
}

// A gap in the data: a chain that stops inside the box goes on with the chain
// that starts nearest to its end inside the box, unless the edge is nearer. A
// stretch that stops close to the edge (a harbour's coast broken at a pier)
// is closed along the edge with its neighbours there; joined straight to a
// stretch far across the box it would cut the land off and make it sea.
void joinGaps(std::vector<Chain>& chains, const MercatorBox& box) {
  for (bool joined = true; joined;) {
    joined = false;
    for (std::size_t i = 0; i < chains.size() && !joined; ++i) {
      if (chains[i].closed || !strictlyInside(chains[i].points.back(), box)) continue;
      std::size_t best = chains.size();
      double bestDistance = 0;
      for (std::size_t j = 0; j < chains.size(); ++j) {
        if (j == i || chains[j].closed || !strictlyInside(chains[j].points.front(), box)) continue;
        const MercatorPoint& a = chains[i].points.back();
        const MercatorPoint& b = chains[j].points.front();
        const double d = std::hypot(a.x - b.x, a.y - b.y);
        if (best == chains.size() || d < bestDistance) {
          best = j;
          bestDistance = d;
        }
      }
      if (best == chains.size() || bestDistance > edgeDistance(chains[i].points.back(), box)) {
        continue;
      }
      chains[i].points.insert(chains[i].points.end(), chains[best].points.begin(),
                              chains[best].points.end());
      chains[i].cutBack = chains[best].cutBack;
      chains.erase(chains.begin() + static_cast<std::ptrdiff_t>(best));
      joined = true;
    }
  }
}

// A stretch of coast across the box with the sea on its left, and where its
// ends lie on the box's edge. An end inside the box (the data stops there) is
// "dangling": the ring goes on from it straight to its edge point.
struct Crossing {
  Run run;
  double start = 0;
  double end = 0;
  bool danglingStart = false;
  bool danglingEnd = false;
};

// Going counter-clockwise along the edge, every end must meet a start before
// another end, and every start must have an end before it; otherwise the
// stretches cross each other's sea. A dangling end is first put at its
// nearest edge point; where that breaks the order (a coast that leaves and
// re-enters the box near the point where its data stops) it moves onto the
// start that comes before it clockwise, and a dangling start onto the end
// that follows it counter-clockwise.
void placeDanglingEnds(std::vector<Crossing>& crossings, const Perimeter& perimeter) {
  struct Mark {
    double position;
    bool isStart;
  };
  const auto marks = [&](std::size_t skipIndex, bool skipStart) {
    std::vector<Mark> all;
    for (std::size_t i = 0; i < crossings.size(); ++i) {
      if (!(i == skipIndex && skipStart)) all.push_back({crossings[i].start, true});
      if (!(i == skipIndex && !skipStart)) all.push_back({crossings[i].end, false});
    }
    return all;
  };
  // The nearest mark from `from` in one direction, of any kind or of one kind.
  const auto nearest = [&](const std::vector<Mark>& all, double from, bool counterClockwise,
                           std::optional<bool> kind) -> const Mark* {
    const Mark* best = nullptr;
    double bestDistance = 0;
    for (const Mark& m : all) {
      if (kind && m.isStart != *kind) continue;
      const double d = counterClockwise ? perimeter.forward(from, m.position)
                                        : perimeter.forward(m.position, from);
      if (!best || d < bestDistance) {
        best = &m;
        bestDistance = d;
      }
    }
    return best;
  };
  for (std::size_t i = 0; i < crossings.size(); ++i) {
    Crossing& c = crossings[i];
    if (c.danglingEnd) {
      const auto all = marks(i, false);
      const Mark* next = nearest(all, c.end, true, std::nullopt);
      if (next && !next->isStart) {
        if (const Mark* before = nearest(all, c.end, false, true)) c.end = before->position;
      }
    }
    if (c.danglingStart) {
      const auto all = marks(i, true);
      const Mark* previous = nearest(all, c.start, false, std::nullopt);
      if (previous && previous->isStart) {
        if (const Mark* after = nearest(all, c.start, true, false)) c.start = after->position;
      }
    }
  }
}

// Where a coast whose data stops inside the box at `end`, coming from
// `before`, most likely leaves it: straight on to the edge. Nothing when the
// last step has no direction.
std::optional<MercatorPoint> exitAlong(const MercatorPoint& before, const MercatorPoint& end,
                                       const MercatorBox& box) {
  const double dx = end.x - before.x;
  const double dy = end.y - before.y;
  if (dx == 0 && dy == 0) return std::nullopt;
  double t = std::numeric_limits<double>::max();
  if (dx > 0) t = std::min(t, (box.maxX - end.x) / dx);
  if (dx < 0) t = std::min(t, (box.minX - end.x) / dx);
  if (dy > 0) t = std::min(t, (box.maxY - end.y) / dy);
  if (dy < 0) t = std::min(t, (box.minY - end.y) / dy);
  if (!(t >= 0) || !std::isfinite(t)) return std::nullopt;
  return MercatorPoint{std::clamp(end.x + t * dx, box.minX, box.maxX),
                       std::clamp(end.y + t * dy, box.minY, box.maxY)};
}

// The point before the last of a run that differs from its last one.
const MercatorPoint* stepBefore(const Run& run, bool atFront) {
  const std::size_t n = run.size();
  for (std::size_t k = 1; k < n; ++k) {
    const MercatorPoint& p = atFront ? run[k] : run[n - 1 - k];
    if (!(p == (atFront ? run.front() : run.back()))) return &p;
  }
  return nullptr;
}

// Going counter-clockwise along the edge, the ends and starts of the
// stretches must take turns: the sea runs along the edge from an end to the
// next start. Otherwise two stretches claim one piece of edge for the land
// and for the sea.
bool takeTurns(const std::vector<Crossing>& crossings) {
  std::vector<std::pair<double, bool>> marks;
  for (const Crossing& c : crossings) {
    marks.emplace_back(c.start, true);
    marks.emplace_back(c.end, false);
  }
  // At one position an end comes before a start (a stretch that touches the
  // edge and goes on).
  std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) {
    return a.first != b.first ? a.first < b.first : !a.second && b.second;
  });
  for (std::size_t i = 0; i < marks.size(); ++i) {
    if (marks[i].second == marks[(i + 1) % marks.size()].second) return false;
  }
  return true;
}

Ring boxRing(const MercatorBox& box) {
  return {{box.minX, box.minY}, {box.maxX, box.minY}, {box.maxX, box.maxY}, {box.minX, box.maxY}};
}

}  // namespace

std::vector<Ring> seaRings(const std::vector<CoastWay>& coast, const MercatorBox& box,
                           std::string* problem) {
  if (!(box.width() > 0 && box.height() > 0)) return {};
  const Perimeter perimeter(box);
  std::vector<Chain> chains = chainWays(coast);
  joinGaps(chains, box);
  std::vector<Ring> islands;
  std::vector<Crossing> crossings;
  for (Chain& chain : chains) {
    const bool allInside = std::all_of(chain.points.begin(), chain.points.end(),
                                       [&](const MercatorPoint& p) { return box.contains(p); });
    if (chain.closed && allInside) {
      Ring island(chain.points.begin(), chain.points.end() - 1);
      std::reverse(island.begin(), island.end());
      islands.push_back(std::move(island));
      continue;
    }
    std::vector<Run> parts = clipRun(chain.points, box);
    // A ring that starts inside the box continues from its last part into its
    // first one.
    if (chain.closed && parts.size() >= 2 && box.contains(chain.points.front())) {
      Run joined = std::move(parts.back());
      joined.insert(joined.end(), parts.front().begin() + 1, parts.front().end());
      parts.pop_back();
      parts.front() = std::move(joined);
    }
    for (std::size_t index = 0; index < parts.size(); ++index) {
      Run& part = parts[index];
      // Reversed, so that the sea lies on the left: the part's start is where
      // the way's piece ended.
      const bool cutStart = chain.cutBack && index + 1 == parts.size();
      const bool cutEnd = chain.cutFront && index == 0;
      std::reverse(part.begin(), part.end());
      Crossing c;
      c.danglingStart = !perimeter.onEdge(part.front());
      c.danglingEnd = !perimeter.onEdge(part.back());
      // A way cut by the extract goes on straight to the edge (the extract
      // dropped its nodes beyond it); a gap in the data goes to the nearest
      // edge point.
      std::optional<MercatorPoint> startExit;
      std::optional<MercatorPoint> endExit;
      if (c.danglingStart && cutStart) {
        if (const MercatorPoint* next = stepBefore(part, true)) {
          startExit = exitAlong(*next, part.front(), box);
        }
      }
      if (c.danglingEnd && cutEnd) {
        if (const MercatorPoint* previous = stepBefore(part, false)) {
          endExit = exitAlong(*previous, part.back(), box);
        }
      }
      // An end right by one edge leaves by it, whatever its last step (a
      // stretch running along the edge would else be taken across the box).
      const auto nearEdge = [&](const std::optional<MercatorPoint>& exit, const MercatorPoint& p) {
        return exit && edgeDistance(p, box) * kNearEdge < std::hypot(exit->x - p.x, exit->y - p.y);
      };
      if (nearEdge(startExit, part.front())) startExit.reset();
      if (nearEdge(endExit, part.back())) endExit.reset();
      c.start = perimeter.position(startExit.value_or(part.front()));
      c.end = perimeter.position(endExit.value_or(part.back()));
      c.run = std::move(part);
      crossings.push_back(std::move(c));
    }
  }
  placeDanglingEnds(crossings, perimeter);
  if (!crossings.empty() && !takeTurns(crossings)) {
    if (problem) {
      *problem = "the coastline crosses the box in " + std::to_string(crossings.size()) +
                 " stretches that do not close into a sea on their water side";
    }
    return {};
  }

  std::vector<Ring> rings;
  if (crossings.empty()) {
    if (islands.empty()) return {};
    rings.push_back(boxRing(box));
  }
  std::vector<bool> used(crossings.size(), false);
  for (std::size_t first = 0; first < crossings.size(); ++first) {
    if (used[first]) continue;
    Ring ring;
    std::size_t current = first;
    // Each stretch joins one ring, so the walk ends after at most all of them.
    for (std::size_t step = 0; step <= crossings.size(); ++step) {
      used[current] = true;
      const Crossing& c = crossings[current];
      // A coast that stops inside the box is taken straight to its edge point.
      if (c.danglingStart) ring.push_back(perimeter.pointAt(c.start));
      ring.insert(ring.end(), c.run.begin(), c.run.end());
      if (c.danglingEnd) ring.push_back(perimeter.pointAt(c.end));
      // The next stretch that begins counter-clockwise from this one's end;
      // the first stretch closes the ring.
      std::size_t next = first;
      double best = perimeter.forward(c.end, crossings[first].start);
      for (std::size_t k = 0; k < crossings.size(); ++k) {
        if (used[k]) continue;
        const double d = perimeter.forward(c.end, crossings[k].start);
        if (d < best) {
          best = d;
          next = k;
        }
      }
      const auto corners = perimeter.cornersBetween(c.end, crossings[next].start);
      ring.insert(ring.end(), corners.begin(), corners.end());
      if (next == first) break;
      current = next;
    }
    if (ring.size() >= 3) rings.push_back(std::move(ring));
  }
  rings.insert(rings.end(), islands.begin(), islands.end());
  return rings;
}

double shareInSea(const std::vector<Ring>& sea, const MercatorBox& box,
                  const std::vector<LandSample>& land) {
  if (!(box.width() > 0 && box.height() > 0)) return 0;
  // The sea as a grid of cells over the box, filled row by row between the
  // rings' crossings of the row's centre line where the winding is not 0.
  constexpr int kCells = 512;
  const double cellWidth = box.width() / kCells;
  const double cellHeight = box.height() / kCells;
  std::vector<std::uint8_t> wet(static_cast<std::size_t>(kCells) * kCells, 0);
  std::vector<std::pair<double, int>> crossings;
  for (int row = 0; row < kCells; ++row) {
    const double y = box.minY + (row + 0.5) * cellHeight;
    crossings.clear();
    for (const Ring& ring : sea) {
      for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const MercatorPoint& a = ring[j];
        const MercatorPoint& b = ring[i];
        if ((a.y <= y) == (b.y <= y)) continue;
        crossings.emplace_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1);
      }
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
      winding += crossings[k].second;
      if (winding == 0) continue;
      // The cells whose centres lie between the two crossings.
      const double from = std::ceil((crossings[k].first - box.minX) / cellWidth - 0.5);
      const double to = std::floor((crossings[k + 1].first - box.minX) / cellWidth - 0.5);
      const int first = static_cast<int>(std::clamp(from, 0.0, double{kCells}));
      const int last = static_cast<int>(std::clamp(to, -1.0, double{kCells - 1}));
      for (int column = first; column <= last; ++column) {
        wet[static_cast<std::size_t>(row) * kCells + static_cast<std::size_t>(column)] = 1;
      }
    }
  }
  double total = 0;
  double inSea = 0;
  for (const LandSample& sample : land) {
    if (!box.contains(sample.at)) continue;
    const int column =
        std::clamp(static_cast<int>((sample.at.x - box.minX) / cellWidth), 0, kCells - 1);
    const int row =
        std::clamp(static_cast<int>((sample.at.y - box.minY) / cellHeight), 0, kCells - 1);
    total += sample.weight;
    if (wet[static_cast<std::size_t>(row) * kCells + static_cast<std::size_t>(column)]) {
      inSea += sample.weight;
    }
  }
  return total > 0 ? inSea / total : 0;
}

}  // namespace citygen::geo
