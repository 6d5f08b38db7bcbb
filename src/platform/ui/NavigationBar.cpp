/*
 * Manages a stack of navigation items and shows the top one: its title or title view, its left and
 * right bar items, and a back button named after the item below. Push, pop and setting the items
 * change the stack and request a layout; layoutSubviews then does the visible work, from the edges
 * inward, so that the title gets the room left over. Views are kept between passes and compared
 * with the last set shown, which decides what is removed. Drawing covers only the background and
 * the shadow image.
 */
#include "platform/ui/NavigationBar.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Toolbar.h"

namespace ui {

namespace {
// The default height and the one sizeThatFits reports; layout itself works from the actual bounds.
constexpr double kBarHeight = 44;
constexpr double kEdge = 8;
// Titles longer than this show "Back" on the back button.
constexpr std::size_t kLongBackTitle = 12;
}  // namespace

NavigationBar::NavigationBar() : NavigationBar(Rect(0, 0, 320, kBarHeight)) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(Font::boldSystem(17));
  titleLabel_->setTextAlignment(TextAlignment::Center);
  titleLabel_->setAccessibilityIdentifier("nav.title");
  addSubview(titleLabel_);
}

NavigationBar::~NavigationBar() = default;

void NavigationBar::setItemsAnimated(std::vector<std::shared_ptr<NavigationItem>> items,
                                     bool animated) {
  (void)animated;
  // Nulls are dropped here and refused in push, so the rest of the class can use the entries of
  // items_ without checking them.
  std::erase(items, nullptr);
  items_ = std::move(items);
  if (!items_.empty()) items_.back()->setDisplayBar(self<View>());
  setNeedsLayout();
}

void NavigationBar::pushNavigationItemAnimated(const std::shared_ptr<NavigationItem>& item,
                                               bool animated) {
  (void)animated;
  if (!item) return;
  // Locked once, so the same delegate stays alive for both the question and the report that
  // follows. A refusal leaves the stack untouched.
  auto d = delegate_.lock();
  if (d && !d->navigationBarShouldPushItem(*this, *item)) return;
  items_.push_back(item);
  item->setDisplayBar(self<View>());
  setNeedsLayout();
  if (d) d->navigationBarDidPushItem(*this, *item);
}

std::shared_ptr<NavigationItem> NavigationBar::popNavigationItemAnimated(bool animated) {
  (void)animated;
  if (items_.empty()) return nullptr;
  // Held apart from the stack, because the item must outlive pop_back to be passed to the delegate
  // and returned. Null comes back for an empty stack and for a refusal alike.
  auto top = items_.back();
  auto d = delegate_.lock();
  if (d && !d->navigationBarShouldPopItem(*this, *top)) return nullptr;
  items_.pop_back();
  if (!items_.empty()) items_.back()->setDisplayBar(self<View>());
  setNeedsLayout();
  if (d) d->navigationBarDidPopItem(*this, *top);
  return top;
}

std::shared_ptr<NavigationItem> NavigationBar::topItem() const {
  return items_.empty() ? nullptr : items_.back();
}

std::shared_ptr<NavigationItem> NavigationBar::backItem() const {
  return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
}

void NavigationBar::setBarStyle(BarStyle style) {
  barStyle_ = style;
  setNeedsDisplay();
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
  barTintColor_ = color;
  setNeedsDisplay();
}

void NavigationBar::setTranslucent(bool translucent) {
  translucent_ = translucent;
  if (superview()) superview()->setNeedsLayout();
}

void NavigationBar::setTitleTextAttributes(const TextAttributes& attributes) {
  titleAttributes_ = attributes;
  // A layout rather than a redraw, since layoutSubviews is what hands the font and colour to the
  // title label.
  setNeedsLayout();
}

void NavigationBar::setBackgroundImageForBarMetrics(Image image, BarMetrics metrics) {
  (void)metrics;
  backgroundImage_ = std::move(image);
  setNeedsDisplay();
}

Image NavigationBar::backgroundImageForBarMetrics(BarMetrics metrics) const {
  (void)metrics;
  // One image serves all metrics; the last one set wins.
  return backgroundImage_;
}

std::shared_ptr<BarItemView> NavigationBar::backButtonView() const {
  // The view is kept for reuse after it leaves the bar, so having one does not mean it is showing;
  // its superview tells.
  return backView_ && backView_->superview() == this ? backView_ : nullptr;
}

std::shared_ptr<View> NavigationBar::viewForItem(const BarButtonItem& item) const {
  if (auto custom = item.customView()) return custom->superview() == this ? custom : nullptr;
  if (auto it = itemViews_.find(&item); it != itemViews_.end() && it->second->superview() == this) {
    return it->second;
  }
  return nullptr;
}

void NavigationBar::backButtonTapped() {
  // Holds the bar for the length of the call, as a delegate told of the pop may release the last
  // other reference to it.
  auto keep = self<NavigationBar>();
  popNavigationItemAnimated(true);
}

void NavigationBar::layoutSubviews() {
  auto top = topItem();
  auto below = backItem();
  const double w = bounds().width, h = bounds().height;
  std::vector<std::shared_ptr<View>> shown;

  // The width the title label wants (none under a title view).
  double titleWidth = 0;
  // The label gets its font and text before the back button is placed, because the choice of back
  // title depends on how wide the title is. A width of 0 switches that test off.
  if (top && !top->titleView() && !top->title().empty()) {
    if (titleAttributes_.font) titleLabel_->setFont(*titleAttributes_.font);
    titleLabel_->setText(top->title());
    titleWidth = titleLabel_->sizeThatFits(Size{0, 0}).width;
  }

  // Left side: the back button (unless hidden or replaced), then left items.
  double left = kEdge;
  const bool showBack = top && below && !top->hidesBackButton() &&
                        (top->leftBarButtonItems().empty() || top->leftItemsSupplementBackButton());
  if (showBack) {
    // A custom back item's title is used as it is, however long. Otherwise the length in bytes
    // decides: "Settings" (8) stays, "Notifications" (13) becomes "Back".
    std::string title = below->title();
    if (auto custom = below->backBarButtonItem())
      title = custom->title();
    else if (title.empty() || title.size() > kLongBackTitle)
      title = "Back";
    if (!backItem_) {
      backItem_ = std::make_shared<BarButtonItem>();
      backItem_->setAccessibilityIdentifier("nav.back");
      // The bar owns the back item and the item owns this action, so a strong reference here would
      // keep the bar alive for ever.
      std::weak_ptr<NavigationBar> weak = self<NavigationBar>();
      backItem_->setAction(makeAction("backButtonTapped", [weak](Object*) {
        if (auto bar = weak.lock()) bar->backButtonTapped();
      }));
      backView_ = std::make_shared<BarItemView>(backItem_);
      backView_->setBackStyle(true);
    }
    backItem_->setTitle(title);
    backView_->refresh();
    // A back title that would run into the centred title, or be cut to a
    // third of the bar, says "Back".
    if (!below->backBarButtonItem() && title != "Back" &&
        (backView_->naturalWidth() > w / 3 ||
         (titleWidth > 0 &&
          left + std::min(backView_->naturalWidth(), w / 3) + 6 > w / 2 - titleWidth / 2))) {
      // On a 320 point bar a 160 point title starts at 80. A back title 70 points wide would need
      // 8 + 70 + 6 = 84, so it gives way. The view is refreshed before its width is read again
      // below.
      backItem_->setTitle("Back");
      backView_->refresh();
    }
    // The cap still matters for custom back titles, which are not replaced: at most about 107
    // points on a 320 point bar.
    const double bw = std::min(backView_->naturalWidth(), w / 3);
    backView_->setFrame(Rect(left, (h - 30) / 2, bw, 30));
    if (backView_->superview() != this) addSubview(backView_);
    shown.push_back(backView_);
    left += bw + 6;
  }
  std::vector<std::shared_ptr<BarButtonItem>> leftItems, rightItems;
  if (top) {
    leftItems = top->leftBarButtonItems();
    rightItems = top->rightBarButtonItems();
  }
  // Carries over the views of items that are still on the bar; the others are let go when
  // itemViews_ is replaced.
  std::map<const BarButtonItem*, std::shared_ptr<BarItemView>> made;
  for (auto& i : leftItems) {
    if (auto it = itemViews_.find(i.get()); it != itemViews_.end()) made.insert(*it);
  }
  for (auto& i : rightItems) {
    if (auto it = itemViews_.find(i.get()); it != itemViews_.end()) made.insert(*it);
  }
  // Left items from the left edge; right items (first item rightmost) from the right.
  auto leftViews = detail::layoutBarItems(*this, leftItems, made, left, w / 2, h);
  for (auto& v : leftViews) left = std::max(left, v->frame().maxX());
  // A fixed space after the last left item keeps the title that far off, so
  // that what hangs over the item's edge (a badge) is not covered.
  for (auto it = leftItems.rbegin(); it != leftItems.rend() && (*it)->isFixedSpace(); ++it) {
    left += (*it)->width();
  }
  // Layout runs from left to right, so the list is turned round to put the first item rightmost:
  // A, B is laid out as B, A.
  std::vector<std::shared_ptr<BarButtonItem>> reversed(rightItems.rbegin(), rightItems.rend());
  double rightWidth = 0;
  for (auto& i : reversed) {
    double iw = i->width();
    if (!i->isFixedSpace()) {
      if (auto custom = i->customView())
        iw = custom->frame().width;
      else {
        auto& v = made[i.get()];
        // Made now because its natural width is needed to find where the group starts; kept in
        // `made` so that it is there for the layout call and the next pass.
        if (!v) v = std::make_shared<BarItemView>(i);
        iw = v->naturalWidth();
      }
    }
    rightWidth += iw + 8;
  }
  // The sum has a gap of 8 after every item, one too many, so 8 is added back. Items of 30 and 40
  // points on a 320 point bar sum to 86 and start at 320 - 8 - 86 + 8 = 234, ending at 312. The
  // start never goes left of the left items.
  auto rightViews = detail::layoutBarItems(
      *this, reversed, made, std::max(left, w - kEdge - rightWidth + 8), w - kEdge, h);
  double right = w - kEdge;
  for (auto& v : rightViews) right = std::min(right, v->frame().x);
  itemViews_ = std::move(made);
  shown.insert(shown.end(), leftViews.begin(), leftViews.end());
  shown.insert(shown.end(), rightViews.begin(), rightViews.end());

  // Title: the title view, or the label, centred in the room left.
  std::shared_ptr<View> titleView = top ? top->titleView() : nullptr;
  // A centred title can reach only as far as the nearer side allows. With left 90, right 262 and a
  // width of 320, the halves are 70 and 102, so the room is 70 * 2 - 8 = 132. Items that reach
  // past the middle leave 0.
  const double room = std::max(0.0, std::min(w / 2 - left, right - w / 2) * 2 - 8);
  if (titleView) {
    titleLabel_->setHidden(true);
    Rect f = titleView->frame();
    // A title view may give up centring to stay wide. In the same example a 200 point view is cut
    // to 262 - 90 = 172 and moved from 74 to 90, clear of the left items.
    const double tw = std::min(f.width, std::max(room, right - left));
    titleView->setFrame(Rect(std::max(left, std::min(w / 2 - tw / 2, right - tw)),
                             (h - f.height) / 2, tw, f.height));
    if (titleView->superview() != this) addSubview(titleView);
    shown.push_back(titleView);
  } else {
    titleLabel_->setHidden(!top || top->title().empty());
    titleLabel_->setText(top ? top->title() : "");
    const auto look = Appearance::resolve(Appearance::Kind::NavigationBar, *this);
    const BarStyle style = look.barStyle.value_or(barStyle_);
    // The bar's own title colour comes first, then the appearance's, then white on a black bar and
    // black on others.
    titleLabel_->setTextColor(titleAttributes_.foregroundColor.value_or(
        look.titleTextColor.value_or(style == BarStyle::Black ? Color::white(1) : Color::black())));
    if (titleAttributes_.font) titleLabel_->setFont(*titleAttributes_.font);
    titleLabel_->setFrame(Rect(w / 2 - room / 2, (h - 22) / 2, room, 22));
  }
  // Listed even when hidden: the label is added only in the constructor, so a pass that left it
  // out would have it removed below for good.
  shown.push_back(titleLabel_);
  // Views this bar showed before and no longer shows leave; other subviews
  // (added by the program) stay.
  for (auto& old : shown_) {
    // The superview test spares a view that has since been moved into another parent.
    if (std::find(shown.begin(), shown.end(), old) == shown.end() && old->superview() == this) {
      old->removeFromSuperview();
    }
  }
  shown_ = std::move(shown);
}

Size NavigationBar::sizeThatFits(const Size& size) const {
  return {size.width > 0 ? size.width : bounds().width, kBarHeight};
}

void NavigationBar::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  Rect area = bounds();
  // Right below the status bar the bar is attached to the top of the screen.
  BarPosition pos = frame().y > 0 && frame().y <= 20 ? BarPosition::TopAttached : BarPosition::Top;
  // The delegate's answer overrides the guess made from the frame; Any leaves the guess in place.
  if (auto d = delegate_.lock()) {
    if (const BarPosition asked = d->positionForBar(*this); asked != BarPosition::Any) pos = asked;
  }
  if (pos == BarPosition::TopAttached)
    area = Rect(area.x, area.y - 20, area.width, area.height + 20);
  const auto look = Appearance::resolve(Appearance::Kind::NavigationBar, *this);
  // The bar's own tint wins over the appearance's. The appearance's value is a nested optional:
  // not set and set to no colour both end as no tint.
  const std::optional<Color> tint =
      barTintColor_ ? barTintColor_ : look.barTintColor.value_or(std::nullopt);
  // A shadow image takes the place of the hairline.
  detail::drawBarBackground(ctx, area, backgroundImage_, tint, look.barStyle.value_or(barStyle_),
                            false, shadowImage_.isNull());
  if (!shadowImage_.isNull()) {
    // The image sits on the bar's bottom edge, inside the bounds: one 3 points high on a 44 point
    // bar covers 41 to 44. A taller image is squeezed to the bar's height.
    const double height = std::min(shadowImage_.size().height, bounds().height);
    ctx.drawImage(shadowImage_, {bounds().x, bounds().maxY() - height, bounds().width, height});
  }
}

void NavigationBar::setShadowImage(Image image) {
  shadowImage_ = std::move(image);
  setNeedsDisplay();
}

std::optional<Color> NavigationBar::appearanceTintColor() const {
  return Appearance::resolve(Appearance::Kind::NavigationBar, *this).tintColor;
}

}  // namespace ui
