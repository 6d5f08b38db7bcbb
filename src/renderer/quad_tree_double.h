#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "renderer/envelope.h"

namespace orvane {

// A quad tree of boxes (`Envelope<double>`) that answers which stored boxes
// may intersect a query box.
//
// A box is stored in the deepest node (at most `maximum depth` levels counting
// the root) whose extent contains it whole; with a split ratio above 0.5 the
// four children of a node overlap in its middle, so a box that straddles the
// middle still goes down a level. Queries return every stored box of every
// node whose extent intersects the query box; where a box is stored never
// changes an answer, only the work. Not thread-safe (renderer use only).
class quad_tree_double {
 public:
  using box_type = Envelope<double>;

  // A node: its extent, its stored boxes and its four children (null until
  // needed), in the order of split_box.
  struct node {
    explicit node(const box_type& e) : extent(e) {}
    box_type extent;
    std::vector<box_type> boxes;
    std::array<node*, 4> children{};
  };

  // One root node over `extent`.
  quad_tree_double(const box_type& extent, unsigned maximumDepth, double splitRatio);
  quad_tree_double(const quad_tree_double&) = delete;
  quad_tree_double& operator=(const quad_tree_double&) = delete;
  ~quad_tree_double();

  // Stores a copy of `box`, placed by itself.
  void insert(const box_type& box);
  // Stores `data` in the node chosen for `box`, starting at `start` with the
  // depth counter `depth` (callers start at the root with 0).
  void do_insert_data(const box_type& data, const box_type& box, node* start, unsigned depth);
  // The four child boxes of `extent` (lower-left, lower-right, upper-left,
  // upper-right; lower = smaller y), each `split ratio` of its width and height.
  void split_box(const box_type& extent, std::array<box_type, 4>& out) const;

  // Every stored box that may intersect `box` (a superset: callers test each).
  // The list is reused by the next query; the pointers stay valid until the
  // next insert or clear.
  const std::vector<const box_type*>& query(const box_type& box);
  // Discards every node and starts again with one empty root over the old
  // root's extent.
  void clear();

  node* root() const { return root_; }
  const box_type& extent() const;
  unsigned maximum_depth() const { return maximumDepth_; }
  double split_ratio() const { return splitRatio_; }
  // Number of nodes, the root included (for tests).
  std::size_t node_count() const { return nodes_.size(); }

 private:
  void query_node(const box_type& box, std::vector<const box_type*>& result, const node* n) const;
  node* make_node(const box_type& extent);

  // Every node in creation order; the tree owns them.
  std::vector<std::unique_ptr<node>> nodes_;
  node* root_ = nullptr;
  unsigned maximumDepth_;
  double splitRatio_;
  std::vector<const box_type*> queryResult_;
};

}  // namespace orvane
