#pragma once

#include "platform/ui/Types.h"

namespace gfx {
class GraphicsContext;
}

namespace ui {

// Draws an image stretched into `rect` the way the platform's resizable
// images stretch: the caps (in points) keep their size, the middle parts
// stretch. Caps wider than the rectangle shrink to share it.
void drawResizableImage(gfx::GraphicsContext& context, const Image& image, const EdgeInsets& caps,
                        const Rect& rect);

}  // namespace ui
