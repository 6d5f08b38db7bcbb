/*
 * Fills a label's placement state from its symbolizer and computes the centre of a placed label,
 * which placement_finder compares with earlier repeats.
 */
#include "renderer/placement.h"

#include "renderer/shield_symbolizer.h"
#include "renderer/string_info.h"
#include "renderer/text_symbolizer.h"

namespace orvane {

// The cast cuts the spacing toward zero: 0.9 becomes 0, and below 1 placement_finder divides the
// line for a single label.
placement::placement(const string_info& i, const text_symbolizer& sym)
    : info(i),
      displacement_x(sym.get_displacement().first),
      displacement_y(sym.get_displacement().second),
      label_placement(sym.get_label_placement()),
      label_spacing(static_cast<int>(sym.get_label_spacing())),
      minimum_distance(sym.get_minimum_distance()),
      allow_overlap(sym.get_allow_overlap()) {}

placement::placement(const string_info& i, const shield_symbolizer& sym, bool dimensions)
    : info(i),
      displacement_x(sym.get_displacement().first),
      displacement_y(sym.get_displacement().second),
      label_placement(sym.get_label_placement()),
      label_spacing(static_cast<int>(sym.get_label_spacing())),
      minimum_distance(sym.get_minimum_distance()),
      has_dimensions(dimensions),
      allow_overlap(false) {
  // Without an image both sizes stay 0.
  if (const OrvImage* image = sym.get_image()) {
    image_width = image->width();
    image_height = image->height();
  }
}

std::pair<double, double> label_centre(const text_path& path) {
  const std::vector<character_node>& nodes = path.nodes();
  // Avoids dividing by zero below.
  if (nodes.empty()) return {path.starting_x, path.starting_y};
  double x = 0.0;
  double y = 0.0;
  for (const character_node& n : nodes) {
    x += n.x;
    y += n.y;
  }
  const double count = static_cast<double>(nodes.size());
  // Node offsets count y upwards, hence the minus: start 100 with offsets 4 and 6 gives 95.
  return {path.starting_x + x / count, path.starting_y - y / count};
}

}  // namespace orvane
