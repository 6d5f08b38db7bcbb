#pragma once

#include <string>

#include "platform/ui/Types.h"

namespace ui {

// The image of that name from the application package (the resources
// directory, or its "images" folder): "name", "name.png", preferring the
// "@2x"/"@3x" file for the screen's scale, with the scale taken from the
// file name. A null image (and one logged line per name) when there is none.
// Images are cached by name. Main thread.
Image imageNamed(const std::string& name);
// The same without the logged line: for a caller that falls back to another
// image when this one is missing.
Image imageNamedIfPresent(const std::string& name);

// Forgets the cached images (tests that change the resources directory).
void clearImageCache();

// A plain image of `size` points at the screen's scale filled with a colour.
Image imageWithColor(const Color& color, const Size& size, double scale = 1);

}  // namespace ui
