/*
 * Files boxes by descent from the root and collects them again by recursion over the nodes that a
 * query box meets. A child node is made when a box first goes into it, and one pointer list,
 * reused by each query, carries the answer out. Nodes link to each other by raw pointers while a
 * single vector owns them, so they live until it is cleared or the tree ends.
 */
#include "renderer/quad_tree_double.h"

namespace orvane {

quad_tree_double::quad_tree_double(const box_type& extent, unsigned maximumDepth, double splitRatio)
    : maximumDepth_(maximumDepth), splitRatio_(splitRatio) {
  root_ = make_node(extent);
}

quad_tree_double::~quad_tree_double() = default;

quad_tree_double::node* quad_tree_double::make_node(const box_type& extent) {
  nodes_.push_back(std::make_unique<node>(extent));
  return nodes_.back().get();
}

const quad_tree_double::box_type& quad_tree_double::extent() const {
  return root_->extent;
}

void quad_tree_double::insert(const box_type& box) {
  do_insert_data(box, box, root_, 0);
}

void quad_tree_double::do_insert_data(const box_type& data, const box_type& box, node* start,
                                      unsigned depth) {
  node* n = start;
  // An iterative descent: each level either continues in one child or stores.
  for (;;) {
    ++depth;
    // The root counts as level 1, so a maximum of 3 allows two steps down, and 0 or 1 keeps every
    // box in the root.
    if (depth < maximumDepth_) {
      std::array<box_type, 4> parts;
      split_box(n->extent, parts);
      node* next = nullptr;
      for (std::size_t i = 0; i < parts.size(); ++i) {
        // Children may overlap, so the first one that holds the box takes it and the box is stored
        // once.
        if (!parts[i].contains(box)) continue;
        if (!n->children[i]) n->children[i] = make_node(parts[i]);
        next = n->children[i];
        break;
      }
      if (next) {
        n = next;
        continue;
      }
    }
    n->boxes.push_back(data);
    return;
  }
}

void quad_tree_double::split_box(const box_type& extent, std::array<box_type, 4>& out) const {
  // With x from 0 to 100 and ratio 0.55, the left children span 0 to 55 and the right ones 45 to
  // 100.
  const double w = extent.width() * splitRatio_;
  const double h = extent.height() * splitRatio_;
  const double minx = extent.minx(), miny = extent.miny();
  const double maxx = extent.maxx(), maxy = extent.maxy();
  out[0].init(minx, miny, minx + w, miny + h);
  out[1].init(maxx - w, miny, maxx, miny + h);
  out[2].init(minx, maxy - h, minx + w, maxy);
  out[3].init(maxx - w, maxy - h, maxx, maxy);
}

const std::vector<const quad_tree_double::box_type*>& quad_tree_double::query(const box_type& box) {
  queryResult_.clear();
  query_node(box, queryResult_, root_);
  return queryResult_;
}

void quad_tree_double::query_node(const box_type& box, std::vector<const box_type*>& result,
                                  const node* n) const {
  if (!n || !n->extent.intersects(box)) return;
  for (const box_type& stored : n->boxes) result.push_back(&stored);
  for (const node* child : n->children) query_node(box, result, child);
}

void quad_tree_double::clear() {
  // A copy, because clearing the nodes destroys the root that holds the extent.
  const box_type extent = root_->extent;
  queryResult_.clear();
  nodes_.clear();
  root_ = make_node(extent);
}

}  // namespace orvane
