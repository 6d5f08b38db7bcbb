/*
 * Top-aligns label text by handing the platform's own drawing a rectangle that starts at the
 * bounds' origin.
 */
#include "shell/ui/ORVUILabel.h"

ORVUILabel::~ORVUILabel() = default;

ui::Rect ORVUILabel::myTextRectForBoundsLimitedToNumberOfLines(const ui::Rect& bounds,
                                                               int lines) const {
  // Width and height stay as the platform measured them.
  ui::Rect text = textRectForBoundsLimitedToNumberOfLines(bounds, lines);
  text.x = bounds.x;
  text.y = bounds.y;
  return text;
}

void ORVUILabel::drawTextInRect(gfx::GraphicsContext& context, const ui::Rect& rect) {
  ui::Label::drawTextInRect(context,
                            myTextRectForBoundsLimitedToNumberOfLines(rect, numberOfLines()));
}
