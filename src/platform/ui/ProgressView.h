/*
 * Declares a view whose look depends on one fraction and two optional tints; changing any of these
 * asks for a redraw, and drawRect reads them when it runs.
 */
#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace ui {

// A bar that fills from the left with a progress of 0 to 1.
class ProgressView : public View {
 public:
  explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
  ~ProgressView() override;

  ProgressViewStyle progressViewStyle() const { return style_; }
  void setProgressViewStyle(ProgressViewStyle style) { style_ = style; }
  double progress() const { return progress_; }
  // Goes through the animated setter so that clamping and the redraw request stay in one place.
  void setProgress(double progress) { setProgressAnimated(progress, false); }
  void setProgressAnimated(double progress, bool animated);
  std::optional<Color> progressTintColor() const { return progressTint_; }
  void setProgressTintColor(std::optional<Color> c) { progressTint_ = c, setNeedsDisplay(); }
  std::optional<Color> trackTintColor() const { return trackTint_; }
  void setTrackTintColor(std::optional<Color> c) { trackTint_ = c, setNeedsDisplay(); }

  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 private:
  ProgressViewStyle style_;
  double progress_ = 0;
  // Empty means the view's own tint colour, looked up at each draw.
  std::optional<Color> progressTint_;
  // Empty means the grey set in drawRect.
  std::optional<Color> trackTint_;
};

}  // namespace ui
