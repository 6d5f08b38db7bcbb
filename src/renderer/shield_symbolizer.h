#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "renderer/symbolizer_with_image.h"
#include "renderer/text_symbolizer.h"

namespace orvane {

// A label drawn on an icon (style type 6). Copies share the icon.
class shield_symbolizer : public text_symbolizer, public symbolizer_with_image {
 public:
  // The text part as text_symbolizer's shield form, the icon as
  // symbolizer_with_image.
  shield_symbolizer(std::string_view nameKind, std::string faceName, std::uint32_t textSize,
                    const color& fill, const std::string& iconPath, std::uint32_t width,
                    std::uint32_t height)
      : text_symbolizer(nameKind, std::move(faceName), textSize, fill),
        symbolizer_with_image(iconPath, width, height) {}
};

}  // namespace orvane
