#pragma once

#include <optional>

#include "platform/ui/View.h"

namespace ui {

// A spinner: 37 points for the large style, 20 otherwise. Hidden while
// stopped when hidesWhenStopped (the default); headless, "animating" is a
// state that tests read.
class ActivityIndicatorView : public View {
 public:
  explicit ActivityIndicatorView(
      ActivityIndicatorViewStyle style = ActivityIndicatorViewStyle::White);
  ~ActivityIndicatorView() override;

  ActivityIndicatorViewStyle activityIndicatorViewStyle() const { return style_; }
  void setActivityIndicatorViewStyle(ActivityIndicatorViewStyle style);
  std::optional<Color> color() const { return color_; }
  void setColor(std::optional<Color> color) { color_ = color, setNeedsDisplay(); }
  bool hidesWhenStopped() const { return hidesWhenStopped_; }
  void setHidesWhenStopped(bool on);
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return animating_; }

  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 private:
  ActivityIndicatorViewStyle style_;
  std::optional<Color> color_;
  bool hidesWhenStopped_ = true;
  bool animating_ = false;
};

}  // namespace ui
