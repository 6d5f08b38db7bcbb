/*
 * Stretches an image by cutting it into a grid of three by three parts along the cap edges and
 * drawing each part into its matching cell of the destination.
 */
#include "platform/ui/ResizableImage.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"

namespace ui {

void drawResizableImage(gfx::GraphicsContext& ctx, const Image& image, const EdgeInsets& caps,
                        const Rect& rect) {
  if (image.isNull() || rect.isEmpty()) return;
  const Size size = image.size();
  // Converts points to the image's pixels for cropping; a scale of zero or less counts as 1.
  const double scale = image.scale() > 0 ? image.scale() : 1;
  if (caps == EdgeInsets{}) {
    ctx.drawImage(image, rect);
    return;
  }
  // Source columns and rows (points of the image), destination ones (points of the rectangle).
  const double srcX[4] = {0, caps.left, size.width - caps.right, size.width};
  const double srcY[4] = {0, caps.top, size.height - caps.bottom, size.height};
  // Caps of 10 and 10 in a rectangle 15 wide give 0.75, so each cap draws 7.5 wide and the middle
  // vanishes. The tiny floor avoids dividing by zero when this axis has no caps.
  const double fitX = std::min(1.0, rect.width / std::max(1e-9, caps.left + caps.right));
  const double fitY = std::min(1.0, rect.height / std::max(1e-9, caps.top + caps.bottom));
  const double dstX[4] = {rect.x, rect.x + caps.left * fitX, rect.maxX() - caps.right * fitX,
                          rect.maxX()};
  const double dstY[4] = {rect.y, rect.y + caps.top * fitY, rect.maxY() - caps.bottom * fitY,
                          rect.maxY()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      const double sw = srcX[col + 1] - srcX[col], sh = srcY[row + 1] - srcY[row];
      const double dw = dstX[col + 1] - dstX[col], dh = dstY[row + 1] - dstY[row];
      // Skips cells with no area, such as a missing cap or a squeezed-out middle.
      if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) continue;
      const Image part =
          image.cropped(Rect(srcX[col] * scale, srcY[row] * scale, sw * scale, sh * scale));
      if (!part.isNull()) ctx.drawImage(part, Rect(dstX[col], dstY[row], dw, dh));
    }
  }
}

}  // namespace ui
