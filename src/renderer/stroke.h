#pragma once

#include <string_view>
#include <vector>

#include "renderer/color.h"
#include "renderer/enumeration.h"

namespace orvane {

// A line symbolizer (style type 1): colour, width in pixels, cap, join and an
// optional dash pattern.
class stroke {
 public:
  // The colour is made from red, green, blue and opacity; no dashes.
  stroke(float red, float green, float blue, float opacity, line_join_enum join, line_cap_enum cap,
         float width);
  virtual ~stroke();
  stroke(const stroke&) = default;
  stroke& operator=(const stroke&) = default;

  const color& getColorRef() const { return color_; }
  float get_width() const { return width_; }
  float get_opacity() const { return opacity_; }
  line_cap_enum get_line_cap() const { return cap_; }
  line_join_enum get_line_join() const { return join_; }

  // Replaces the dash lengths by the first `count` of `lengths`.
  void add_dashes(const double* lengths, int count);
  void add_dashes(const std::vector<double>& lengths);
  // The dash lengths in pixels (empty: a solid line) and their number.
  const std::vector<double>& get_Dashes() const { return dashes_; }
  int get_Dash_Size() const { return static_cast<int>(dashes_.size()); }

 private:
  float width_;
  float opacity_;
  line_cap_enum cap_;
  line_join_enum join_;
  std::vector<double> dashes_;
  color color_;
};

// The line symbolizer is the stroke itself.
using line_symbolizer = stroke;

// The dash pattern of a style's "stroke_dasharray" text: the text split at
// ",", each piece a number times `scale`; an odd-length list is repeated once
// so that it has even length. Empty pieces are skipped and blanks around a
// number are allowed. Empty text gives no dashes; so does a piece that is not
// a finite number of at least 0 (logged: the line is then drawn solid).
std::vector<double> parse_dash_array(std::string_view text, double scale);

}  // namespace orvane
