#pragma once

#include <optional>

#include "platform/ui/Control.h"

namespace ui {

// A row of dots, one per page, the current one filled. A tap on the right
// half goes one page on, on the left half one page back, and sends the
// value-changed event; setting the page from code sends nothing.
class PageControl : public Control {
 public:
  PageControl();
  explicit PageControl(const Rect& frame);
  ~PageControl() override;

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool on);
  bool defersCurrentPageDisplay() const { return defers_; }
  void setDefersCurrentPageDisplay(bool on) { defers_ = on; }
  void updateCurrentPageDisplay() { setNeedsDisplay(); }
  std::optional<Color> pageIndicatorTintColor() const { return pageTint_; }
  void setPageIndicatorTintColor(std::optional<Color> c) { pageTint_ = c, setNeedsDisplay(); }
  std::optional<Color> currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> c) {
    currentTint_ = c, setNeedsDisplay();
  }
  static Size sizeForNumberOfPages(int pages);

  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;

 protected:
  void endTrackingWithTouch(const Touch& touch) override;

 private:
  void updateHidden();

  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  bool defers_ = false;
  std::optional<Color> pageTint_;
  std::optional<Color> currentTint_;
};

}  // namespace ui
