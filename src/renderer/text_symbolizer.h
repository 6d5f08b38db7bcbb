#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "renderer/color.h"
#include "renderer/common_symb.h"
#include "renderer/enumeration.h"

namespace orvane {

// A text label (style type 7): which feature text it shows, the font face
// key and size, colours, halo, placement and spacing, all in pixels.
class text_symbolizer : public common_symb {
 public:
  // The form style loading uses: fill colour (red, green, blue, 1).
  text_symbolizer(std::string_view nameKind, std::string faceName, std::uint32_t textSize,
                  vertical_alignment verticalAlignment, label_placement_enum placement,
                  std::uint32_t haloRadius, std::uint32_t labelSpacing, float red, float green,
                  float blue, double dx, double dy, double minimumDistance);
  // The form a shield uses: spacing 0, halo 0, point placement, vertical
  // alignment BOTTOM, minimum distance 0, no displacement.
  text_symbolizer(std::string_view nameKind, std::string faceName, std::uint32_t textSize,
                  const color& fill);

  // The name kind of a text: "name" 1, "ref" 2, "housenumber" 3, "ele" 4;
  // any other text (case counts), the empty one included, 0.
  void set_name(std::string_view nameKind);

  name_enum getNameEnum() const { return nameKind_; }
  const std::string& get_face_name() const { return faceName_; }
  std::uint32_t get_text_size() const { return textSize_; }
  std::uint32_t get_label_spacing() const { return labelSpacing_; }
  const color& get_fillColor() const { return fill_; }
  // One white shared by every label.
  const color& get_halo_fillColor() const;
  std::uint32_t get_halo_radius() const { return haloRadius_; }
  label_placement_enum get_label_placement() const { return placement_; }
  vertical_alignment get_vertical_alignment() const { return verticalAlignment_; }
  double get_minimum_distance() const { return minimumDistance_; }
  // Always false for labels made from a style.
  bool get_allow_overlap() const { return allowOverlap_; }
  // dx and dy in pixels.
  std::pair<double, double> get_displacement() const { return {dx_, dy_}; }

  void set_label_spacing(std::uint32_t spacing) { labelSpacing_ = spacing; }
  void set_halo_radius(std::uint32_t radius) { haloRadius_ = radius; }
  void set_label_placement(label_placement_enum placement) { placement_ = placement; }
  void set_minimum_distance(double distance) { minimumDistance_ = distance; }
  void set_displacement(double dx, double dy) {
    dx_ = dx;
    dy_ = dy;
  }

 private:
  name_enum nameKind_;
  std::string faceName_;
  std::uint32_t textSize_;
  std::uint32_t labelSpacing_ = 0;
  std::uint32_t haloRadius_ = 0;
  label_placement_enum placement_ = POINT_PLACEMENT;
  vertical_alignment verticalAlignment_ = BOTTOM;
  double minimumDistance_ = 0.0;
  bool allowOverlap_ = false;
  color fill_;
  double dx_ = 0.0;
  double dy_ = 0.0;
};

}  // namespace orvane
