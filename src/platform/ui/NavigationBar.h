#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class BarButtonItem;
class BarItemView;
class Label;
class NavigationBar;
class NavigationItem;

class NavigationBarDelegate {
 public:
  virtual ~NavigationBarDelegate() = default;
  virtual bool navigationBarShouldPushItem(NavigationBar& bar, NavigationItem& item) {
    (void)bar, (void)item;
    return true;
  }
  virtual void navigationBarDidPushItem(NavigationBar& bar, NavigationItem& item) {
    (void)bar, (void)item;
  }
  // Asked when the back button is tapped (and by popNavigationItem).
  virtual bool navigationBarShouldPopItem(NavigationBar& bar, NavigationItem& item) {
    (void)bar, (void)item;
    return true;
  }
  virtual void navigationBarDidPopItem(NavigationBar& bar, NavigationItem& item) {
    (void)bar, (void)item;
  }
  virtual BarPosition positionForBar(View& bar) {
    (void)bar;
    return BarPosition::Any;
  }
};

// The title bar of a navigation stack: a stack of navigation items, of which
// the top one shows its title (or title view) in the middle, its left items
// (or a back button titled after the item below) and its right items. The
// back button asks the delegate whether to pop. 44 points high; attached to
// the top of the screen it also paints the status bar's area. Main thread.
class NavigationBar : public View {
 public:
  struct TextAttributes {
    std::optional<Color> foregroundColor;
    std::optional<Font> font;
  };

  NavigationBar();
  explicit NavigationBar(const Rect& frame);
  ~NavigationBar() override;

  const std::vector<std::shared_ptr<NavigationItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<NavigationItem>> items) {
    setItemsAnimated(std::move(items), false);
  }
  void setItemsAnimated(std::vector<std::shared_ptr<NavigationItem>> items, bool animated);
  void pushNavigationItemAnimated(const std::shared_ptr<NavigationItem>& item, bool animated);
  std::shared_ptr<NavigationItem> popNavigationItemAnimated(bool animated);
  std::shared_ptr<NavigationItem> topItem() const;
  std::shared_ptr<NavigationItem> backItem() const;

  BarStyle barStyle() const { return barStyle_; }
  void setBarStyle(BarStyle style);
  std::optional<Color> barTintColor() const { return barTintColor_; }
  void setBarTintColor(std::optional<Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent);
  const TextAttributes& titleTextAttributes() const { return titleAttributes_; }
  void setTitleTextAttributes(const TextAttributes& attributes);
  void setBackgroundImageForBarMetrics(Image image, BarMetrics metrics);
  Image backgroundImageForBarMetrics(BarMetrics metrics) const;
  // The line along the bar's bottom edge in place of the grey hairline,
  // stretched over its width at the image's height (none: the hairline).
  void setShadowImage(Image image);
  const Image& shadowImage() const { return shadowImage_; }
  std::weak_ptr<NavigationBarDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<NavigationBarDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // The back button shown now, or null.
  std::shared_ptr<BarItemView> backButtonView() const;
  // The label that shows the title when there is no title view.
  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  // The view showing an item of the top item, or null.
  std::shared_ptr<View> viewForItem(const BarButtonItem& item) const;
  // What the back button does: asks the delegate, then pops.
  void backButtonTapped();

  void layoutSubviews() override;
  Size sizeThatFits(const Size& size) const override;
  void drawRect(gfx::GraphicsContext& context, const Rect& rect) override;
  std::optional<Color> appearanceTintColor() const override;

 private:
  std::vector<std::shared_ptr<NavigationItem>> items_;
  std::map<const BarButtonItem*, std::shared_ptr<BarItemView>> itemViews_;
  std::vector<std::shared_ptr<View>> shown_;
  std::shared_ptr<BarButtonItem> backItem_;
  std::shared_ptr<BarItemView> backView_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> titleView_;
  BarStyle barStyle_ = BarStyle::Default;
  std::optional<Color> barTintColor_;
  bool translucent_ = true;
  TextAttributes titleAttributes_;
  Image backgroundImage_;
  Image shadowImage_;
  std::weak_ptr<NavigationBarDelegate> delegate_;
};

}  // namespace ui
