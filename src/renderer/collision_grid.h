#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "renderer/envelope.h"

namespace orvane {

// The boxes reserved on one tile, indexed by a uniform grid of square cells
// over the area where a tile's boxes lie, so that a test looks only at the
// boxes of the cells it touches instead of at every box.
//
// The grid covers kGridMin to kGridMax on both axes in cells of kCellSize
// pixels (fixed memory: one list head a cell, 64 KB). A box is listed in
// every cell it touches; a box that reaches outside the grid, spans more than
// kMostCells cells or has a coordinate that is not finite goes on a short
// list that every test scans. Boxes that only touch intersect (as
// `Envelope::intersects`): touching boxes always share the cell of the
// touching edge, so the answers are exactly those of a test of every box.
//
// A tile's grid lives as long as the tile is drawn; its storage (the cell
// heads and the lists' capacity) is handed on to the next grid made on the
// same thread instead of being freed and allocated again for every tile.
// Each thread keeps at most one such storage: the 64 KB of cell heads plus
// room for at most kMostKeptBoxes boxes and kMostKeptEntries cell entries
// (0.5 MB in all; a grid that grew larger is freed).
// Not thread-safe (renderer use only).
class collision_grid {
 public:
  using box_type = Envelope<double>;

  static constexpr double kCellSize = 32;
  static constexpr double kGridMin = -1024;
  static constexpr double kGridMax = 3072;
  static constexpr int kCells = static_cast<int>((kGridMax - kGridMin) / kCellSize);
  static constexpr int kMostCells = 64;
  static constexpr std::size_t kMostKeptBoxes = 4096;
  static constexpr std::size_t kMostKeptEntries = 16384;

  collision_grid();
  ~collision_grid();
  collision_grid(const collision_grid&) = delete;
  collision_grid& operator=(const collision_grid&) = delete;

  void insert(const box_type& box);
  // True when a stored box intersects `box`.
  bool intersects_any(const box_type& box) const { return find_intersecting(box) != nullptr; }
  // A stored box that intersects `box` (the first found), or null. Valid
  // until the next insert or clear.
  const box_type* find_intersecting(const box_type& box) const;
  void clear();

  // Every stored box, in the order inserted.
  const std::vector<box_type>& boxes() const { return boxes_; }

 private:
  struct Entry {
    std::uint32_t box;  // index into boxes_
    std::int32_t next;  // the next entry of the cell, or -1
  };
  // The cell range of a box inside the grid; false when the box must go on
  // the scanned list.
  bool cellRange(const box_type& box, int& x0, int& y0, int& x1, int& y1) const;

  std::vector<box_type> boxes_;
  std::vector<std::int32_t> heads_;  // first entry of each cell, or -1
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> scanned_;  // boxes outside the grid

  struct Storage;
  // This thread's spare storage; null while the thread ends.
  static Storage* spare();
};

}  // namespace orvane
