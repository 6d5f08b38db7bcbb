#pragma once

#include "platform/ui/Label.h"

// A label that draws its text from the top of its bounds instead of centring
// it vertically. Main thread only.
class ORVUILabel : public ui::Label {
 public:
  using ui::Label::Label;
  ~ORVUILabel() override;

  // The rectangle the platform computes for the bounds and line count, moved
  // to the bounds' origin.
  ui::Rect myTextRectForBoundsLimitedToNumberOfLines(const ui::Rect& bounds, int lines) const;
  // Draws in myTextRectForBoundsLimitedToNumberOfLines(bounds, lines).
  void drawTextInRect(gfx::GraphicsContext& context, const ui::Rect& rect) override;
};
