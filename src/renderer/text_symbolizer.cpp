/*
 * Holds the settings of a text label and maps the text naming its kind to an enum value. Both
 * constructors and set_name share one exact match, so an unknown text such as "Name" gives
 * NAME_NONE and no error. The short constructor leaves the settings it does not take at the
 * defaults declared in the class.
 */
#include "renderer/text_symbolizer.h"

namespace orvane {
namespace {

name_enum nameKindOf(std::string_view text) {
  if (text == "name") return NAME_NAME;
  if (text == "ref") return NAME_REF;
  if (text == "housenumber") return NAME_HOUSENUMBER;
  if (text == "ele") return NAME_ELE;
  return NAME_NONE;
}

}  // namespace

// The fill's opacity is fixed at 1 here, while the shorter constructor keeps the opacity of the
// colour it is given.
text_symbolizer::text_symbolizer(std::string_view nameKind, std::string faceName,
                                 std::uint32_t textSize, vertical_alignment verticalAlignment,
                                 label_placement_enum placement, std::uint32_t haloRadius,
                                 std::uint32_t labelSpacing, float red, float green, float blue,
                                 double dx, double dy, double minimumDistance)
    : nameKind_(nameKindOf(nameKind)),
      faceName_(std::move(faceName)),
      textSize_(textSize),
      labelSpacing_(labelSpacing),
      haloRadius_(haloRadius),
      placement_(placement),
      verticalAlignment_(verticalAlignment),
      minimumDistance_(minimumDistance),
      fill_{red, green, blue, 1.0f},
      dx_(dx),
      dy_(dy) {}

text_symbolizer::text_symbolizer(std::string_view nameKind, std::string faceName,
                                 std::uint32_t textSize, const color& fill)
    : nameKind_(nameKindOf(nameKind)),
      faceName_(std::move(faceName)),
      textSize_(textSize),
      fill_(fill) {}

void text_symbolizer::set_name(std::string_view nameKind) {
  nameKind_ = nameKindOf(nameKind);
}

// The reference outlives the label, as the colour is a static constant.
const color& text_symbolizer::get_halo_fillColor() const {
  static constexpr color kWhite{1.0f, 1.0f, 1.0f, 1.0f};
  return kWhite;
}

}  // namespace orvane
