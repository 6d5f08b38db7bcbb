#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

// The window-wide layer that shows a popover: a bubble holding the content
// view next to an anchor rectangle, with an arrow pointing at it. A touch
// outside the bubble (and outside the pass-through views) goes to this layer,
// which reports it as a tap outside. Used by the popover controllers.
class PopoverHost : public View {
 public:
  explicit PopoverHost(const Rect& windowBounds);
  ~PopoverHost() override;

  // What a popover keeps clear of at the window's edges (the status bar at
  // the top) unless its controller says otherwise.
  static constexpr EdgeInsets kDefaultMargins{20, 10, 20, 10};

  // Places the bubble for content of `size` next to `anchor` (window
  // coordinates), choosing among the permitted arrow directions the first
  // side with room (below, above, right, left), within the window less
  // `margins`.
  void place(const Rect& anchor, unsigned arrowDirections, const Size& size,
             const EdgeInsets& margins);
  void setContentView(const std::shared_ptr<View>& content);
  std::shared_ptr<View> contentView() const { return content_; }
  Rect bubbleFrame() const { return bubble_->frame(); }
  unsigned arrowDirection() const { return arrow_; }
  void setBubbleColor(std::optional<Color> color);
  void setPassthroughViews(std::vector<std::weak_ptr<View>> views) {
    passthrough_ = std::move(views);
  }
  void setOutsideTapHandler(std::function<void()> handler) { onOutsideTap_ = std::move(handler); }

  std::shared_ptr<View> hitTestWithEvent(const Point& point) override;
  void touchesEnded(const Touches& touches) override;
  void touchesBegan(const Touches&) override {}
  void touchesMoved(const Touches&) override {}
  void touchesCancelled(const Touches&) override {}
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 private:
  std::shared_ptr<View> bubble_;
  std::shared_ptr<View> content_;
  Rect anchor_;
  unsigned arrow_ = 0;
  std::vector<std::weak_ptr<View>> passthrough_;
  std::function<void()> onOutsideTap_;
};

}  // namespace ui
