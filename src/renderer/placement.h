#pragma once

#include <memory>
#include <queue>
#include <utility>
#include <vector>

#include "renderer/enumeration.h"
#include "renderer/envelope.h"
#include "renderer/text_path.h"

namespace orvane {

class shield_symbolizer;
class string_info;
class text_symbolizer;

// One label's placement state, made per label by label drawing and destroyed
// after drawing: the measured text, the symbolizer's placement settings, the
// character boxes of the candidate under test and the placed labels.
//
// The string_info is held by reference and must outlive the placement.
class placement {
 public:
  // A text label: displacement, label placement, spacing, minimum distance
  // and allow-overlap from the symbolizer; no image.
  placement(const string_info& info, const text_symbolizer& sym);
  // A shield: as a text label, but never allowing overlap, with the icon's
  // size, and `has_dimensions` as given.
  placement(const string_info& info, const shield_symbolizer& sym, bool has_dimensions);

  const string_info& info;
  double displacement_x = 0.0;
  double displacement_y = 0.0;
  label_placement_enum label_placement = POINT_PLACEMENT;
  // Boxes (drawing coordinates) of the candidate under test.
  std::queue<Envelope<double>> envelopes;
  // The placed labels, in placement order.
  std::vector<std::unique_ptr<text_path>> placements;
  int label_spacing = 0;
  double minimum_distance = 0.0;
  bool has_dimensions = false;
  bool allow_overlap = false;
  double image_width = 0.0;
  double image_height = 0.0;
  // Text along a line: the centres (bitmap pixels, y down) of the labels of
  // the same text and symbolizer placed before on the tile, from other
  // pieces of the line, and how far the centre of a new one must keep from
  // each. Null: no such labels are known.
  const std::vector<std::pair<double, double>>* repeats = nullptr;
  double repeat_distance = 0.0;
};

// The centre of a placed label: the mean of its characters' positions
// (bitmap pixels, y down).
std::pair<double, double> label_centre(const text_path& path);

}  // namespace orvane
