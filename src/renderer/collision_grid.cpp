#include "renderer/collision_grid.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The cell of a coordinate, clamped to the grid's range of cells plus one on
// either side (which marks "outside").
// The floor is taken by truncation (the value is then in int range), which
// is cheaper than std::floor on the baseline instruction set.
int cellOf(double v) {
  const double c = (v - collision_grid::kGridMin) / collision_grid::kCellSize;
  if (c < -1) return -1;
  if (c >= collision_grid::kCells + 1) return collision_grid::kCells;
  const int truncated = static_cast<int>(c);
  return truncated > c ? truncated - 1 : truncated;
}

}  // namespace

// The storage a grid hands on to the next one of its thread.
struct collision_grid::Storage {
  std::vector<box_type> boxes;
  std::vector<std::int32_t> heads;  // every cell -1
  std::vector<Entry> entries;
  std::vector<std::uint32_t> scanned;
  bool kept = false;
};

namespace {

// Set once the thread's spare storage is gone, so that grids destroyed
// later in the thread's end (or the program's) free their own.
thread_local bool spareGone = false;

}  // namespace

collision_grid::Storage* collision_grid::spare() {
  struct Holder {
    Storage storage;
    ~Holder() { spareGone = true; }
  };
  if (spareGone) return nullptr;
  thread_local Holder holder;
  return &holder.storage;
}

collision_grid::collision_grid() {
  Storage* kept = spare();
  if (kept && kept->kept) {
    Storage& slot = *kept;
    boxes_.swap(slot.boxes);
    heads_.swap(slot.heads);
    entries_.swap(slot.entries);
    scanned_.swap(slot.scanned);
    slot.kept = false;
  } else {
    heads_.assign(static_cast<std::size_t>(kCells) * kCells, -1);
  }
}

collision_grid::~collision_grid() {
  Storage* kept = spare();
  if (!kept || kept->kept || boxes_.capacity() > kMostKeptBoxes ||
      entries_.capacity() > kMostKeptEntries || scanned_.capacity() > kMostKeptBoxes)
    return;
  Storage& slot = *kept;
  clear();
  slot.boxes.swap(boxes_);
  slot.heads.swap(heads_);
  slot.entries.swap(entries_);
  slot.scanned.swap(scanned_);
  slot.kept = true;
}

bool collision_grid::cellRange(const box_type& box, int& x0, int& y0, int& x1, int& y1) const {
  if (!std::isfinite(box.minx()) || !std::isfinite(box.miny()) || !std::isfinite(box.maxx()) ||
      !std::isfinite(box.maxy())) {
    return false;
  }
  x0 = cellOf(box.minx());
  y0 = cellOf(box.miny());
  x1 = cellOf(box.maxx());
  y1 = cellOf(box.maxy());
  return x0 >= 0 && y0 >= 0 && x1 < kCells && y1 < kCells;
}

void collision_grid::insert(const box_type& box) {
  const auto index = static_cast<std::uint32_t>(boxes_.size());
  boxes_.push_back(box);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!cellRange(box, x0, y0, x1, y1) || (x1 - x0 + 1) * (y1 - y0 + 1) > kMostCells) {
    scanned_.push_back(index);
    return;
  }
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      std::int32_t& head = heads_[static_cast<std::size_t>(y) * kCells + x];
      entries_.push_back({index, head});
      head = static_cast<std::int32_t>(entries_.size() - 1);
    }
  }
}

const collision_grid::box_type* collision_grid::find_intersecting(const box_type& box) const {
  for (std::uint32_t i : scanned_)
    if (boxes_[i].intersects(box)) return &boxes_[i];
  if (std::isnan(box.minx()) || std::isnan(box.miny()) || std::isnan(box.maxx()) ||
      std::isnan(box.maxy())) {
    // A coordinate that is not a number: no cell stands for it.
    for (const box_type& stored : boxes_)
      if (stored.intersects(box)) return &stored;
    return nullptr;
  }
  // A box inside the grid that meets the test box meets it inside the grid,
  // so the test box's cells clamped to the grid are enough.
  const int x0 = std::max(cellOf(box.minx()), 0);
  const int y0 = std::max(cellOf(box.miny()), 0);
  const int x1 = std::min(cellOf(box.maxx()), kCells - 1);
  const int y1 = std::min(cellOf(box.maxy()), kCells - 1);
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      for (std::int32_t e = heads_[static_cast<std::size_t>(y) * kCells + x]; e >= 0;
           e = entries_[e].next) {
        const box_type& stored = boxes_[entries_[e].box];
        if (stored.intersects(box)) return &stored;
      }
    }
  }
  return nullptr;
}

void collision_grid::clear() {
  if (boxes_.empty()) return;
  boxes_.clear();
  entries_.clear();
  scanned_.clear();
  std::fill(heads_.begin(), heads_.end(), -1);
}

}  // namespace orvane
