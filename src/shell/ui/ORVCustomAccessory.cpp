/*
 * Draws an open line of three points, placed from the right edge of the bounds. The drawing reads
 * the type, the colours and the highlighted state afresh each time, so the setters store their
 * value and ask for a redraw. The factories set up a square accessory through those same setters.
 */
#include "shell/ui/ORVCustomAccessory.h"

#include "platform/gfx/GraphicsContext.h"

std::shared_ptr<ORVCustomAccessory> ORVCustomAccessory::accessoryWithColorType(
    const ui::Color& color, int type) {
  auto accessory = std::make_shared<ORVCustomAccessory>(ui::Rect(0, 0, kSide, kSide));
  accessory->setAccessoryColor(color);
  accessory->setType(type);
  return accessory;
}

std::shared_ptr<ORVCustomAccessory> ORVCustomAccessory::accessoryWithColor(const ui::Color& color) {
  return accessoryWithColorType(color, 0);
}

ORVCustomAccessory::ORVCustomAccessory(const ui::Rect& frame) : ui::Control(frame) {
  setBackgroundColor(ui::Color::clear());
  setOpaque(false);
}

ORVCustomAccessory::~ORVCustomAccessory() = default;

void ORVCustomAccessory::setAccessoryColor(const ui::Color& color) {
  accessoryColor_ = color;
  setNeedsDisplay();
}

void ORVCustomAccessory::setHighlightedColor(const ui::Color& color) {
  highlightedColor_ = color;
  setNeedsDisplay();
}

void ORVCustomAccessory::setType(int type) {
  type_ = type;
  setNeedsDisplay();
}

void ORVCustomAccessory::setHighlighted(bool highlighted) {
  // The base stores the state first, because drawRect() picks its colour from isHighlighted().
  ui::Control::setHighlighted(highlighted);
  setNeedsDisplay();
}

void ORVCustomAccessory::drawRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  (void)rect;
  const ui::Rect b = bounds();
  // Measured from the right edge, so a wider frame keeps the chevron at its right end. At 15 x 15,
  // type 0 runs (7.5, 3), (12, 7.5), (7.5, 12).
  const double x = b.maxX();
  context.beginPath();
  switch (type_) {
    case 0:
      context.moveTo(x - 7.5, b.midY() - 4.5);
      context.addLineTo(x - 3, b.midY());
      context.addLineTo(x - 7.5, b.midY() + 4.5);
      break;
    case 1:
      context.moveTo(x - 11.5, b.y + 9.5);
      context.addLineTo(x - 7, b.y + 5);
      context.addLineTo(x - 2.5, b.y + 9.5);
      break;
    case 2:
      // Measured from the bottom edge, where type 1 is measured from the top: at 15 x 15 the
      // points are (3.5, 5.5), (8, 10), (12.5, 5.5).
      context.moveTo(x - 11.5, b.maxY() - 9.5);
      context.addLineTo(x - 7, b.maxY() - 5);
      context.addLineTo(x - 2.5, b.maxY() - 9.5);
      break;
    default:
      return;
  }
  context.setLineCap(gfx::LineCap::Square);
  context.setLineJoin(gfx::LineJoin::Miter);
  context.setLineWidth(3);
  context.setStrokeColor(isHighlighted() ? highlightedColor_ : accessoryColor_);
  context.strokePath();
}
