#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class BarButtonItem;
class BarItemView;

class ToolbarDelegate {
 public:
  virtual ~ToolbarDelegate() = default;
  // Where the bar sits (a bar attached to the top draws under the status bar).
  virtual BarPosition positionForBar(View& bar) {
    (void)bar;
    return BarPosition::Any;
  }
};

// A bar of items: title, image and system items, custom views, fixed spaces
// (of their width) and flexible spaces (sharing the room left), laid out
// from the left. 44 points high. Main thread only.
class Toolbar : public View {
 public:
  Toolbar();
  explicit Toolbar(const Rect& frame);
  ~Toolbar() override;

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
    setItemsAnimated(std::move(items), false);
  }
  void setItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated);

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style);
  std::optional<Color> barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  void setBackgroundImageForToolbarPositionBarMetrics(Image image, BarPosition position,
                                                      BarMetrics metrics);
  Image backgroundImageForToolbarPositionBarMetrics(BarPosition position, BarMetrics metrics) const;
  std::weak_ptr<ToolbarDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<ToolbarDelegate> delegate) { delegate_ = std::move(delegate); }
  BarPosition barPosition() const;

  // The view showing an item (its custom view or the bar's own), or null.
  std::shared_ptr<View> viewForItem(const BarButtonItem& item) const;

  void layoutSubviews() override;
  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  std::optional<Color> appearanceTintColor() const override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::map<const BarButtonItem*, std::shared_ptr<BarItemView>> itemViews_;
  std::vector<std::shared_ptr<View>> shown_;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTintColor_;
  // A bar tint or style given to this bar, even a cleared tint, wins over
  // the appearance's: a bar cleared to the default look gets the light bar
  // its ink colour was chosen for.
  bool barStyleSet_ = false;
  bool barTintColorSet_ = false;
  bool translucent_ = true;
  std::map<BarPosition, Image> backgroundImages_;
  std::weak_ptr<ToolbarDelegate> delegate_;
};

namespace detail {
// Lays out bar items from `x0` to `x1` (bar coordinates), centred
// vertically in `height`; used by toolbars and navigation bars. Returns the
// views in item order (custom views or made views from `made`).
std::vector<std::shared_ptr<View>> layoutBarItems(
    View& bar, const std::vector<std::shared_ptr<BarButtonItem>>& items,
    std::map<const BarButtonItem*, std::shared_ptr<BarItemView>>& made, double x0, double x1,
    double height);
// The background image kept in `images` for `position`, else the one for
// BarPosition::Any, else none; used by toolbars and search bars.
Image barBackgroundImage(const std::map<BarPosition, Image>& images, BarPosition position);
// The bar background: image, tint or the standard light grey, with a hairline
// (unless `hairline` is false) at the bottom (top = false) or the top edge.
void drawBarBackground(gfx::GraphicsContext& context, const Rect& rect, const Image& image,
                       std::optional<Color> tint, BarStyle style, bool hairlineAtTop,
                       bool hairline = true);
}  // namespace detail

}  // namespace ui
