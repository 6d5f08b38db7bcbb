/*
 * Creates the icon from its path and drawing size; it is freed when the last symbolizer copy
 * sharing it goes.
 */
#include "renderer/symbolizer_with_image.h"

namespace orvane {

symbolizer_with_image::symbolizer_with_image(const std::string& path, std::uint32_t width,
                                             std::uint32_t height)
    : image_(std::make_shared<OrvImage>(width, height, path)), path_(path) {}

symbolizer_with_image::~symbolizer_with_image() = default;

}  // namespace orvane
