/*
 * Lays out a bar's items from left to right and paints the bar behind them. The setters here only
 * store values and mark the bar for layout or drawing. Later layoutSubviews() turns the items into
 * views through detail::layoutBarItems(), and drawRect() picks position, image, tint and style for
 * detail::drawBarBackground(). The detail functions keep no state of their own: views made for
 * items live in the map the caller passes in.
 */
#include "platform/ui/Toolbar.h"

#include <algorithm>

#include "platform/gfx/GraphicsContext.h"
#include "platform/ui/Appearance.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/BarItemView.h"

namespace ui {

namespace {
constexpr double kBarHeight = 44;
constexpr double kEdge = 12;
constexpr double kGap = 8;
}  // namespace

namespace detail {

// Works in three passes: a view per item, then widths, then frames. With x0 = 12, x1 = 308 and two
// 50-point views around one flexible space, 100 points are used, the space gets 196, and the
// second view runs from 258 to 308.
std::vector<std::shared_ptr<View>> layoutBarItems(
    View& bar, const std::vector<std::shared_ptr<BarButtonItem>>& items,
    std::map<const BarButtonItem*, std::shared_ptr<BarItemView>>& made, double x0, double x1,
    double height) {
  // Views for the items; made views are kept per item so that they keep
  // their identity across layouts.
  std::vector<std::shared_ptr<View>> views;
  for (const auto& item : items) {
    if (item->isFlexibleSpace() || item->isFixedSpace()) {
      // The null entry keeps `views` index for index in step with `items`, which the later passes
      // rely on.
      views.push_back(nullptr);
      continue;
    }
    if (auto custom = item->customView()) {
      item->setDisplayView(custom);
      views.push_back(custom);
      continue;
    }
    // The lookup adds an empty entry for an item seen for the first time, which the next line
    // fills.
    auto& v = made[item.get()];
    if (!v) v = std::make_shared<BarItemView>(item);
    v->refresh();
    item->setDisplayView(v);
    views.push_back(v);
  }
  // Widths: spaces, views, then the flexible share.
  std::vector<double> widths(items.size(), 0);
  double used = 0;
  int flexible = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = *items[i];
    if (item.isFlexibleSpace()) {
      ++flexible;
      continue;
    }
    // Fixed spaces must be ruled out first, because their view is null and the last branch
    // dereferences it. The `made` declared below hides the map of that name.
    if (item.isFixedSpace())
      widths[i] = item.width();
    else if (auto* made = dynamic_cast<BarItemView*>(views[i].get()))
      widths[i] = made->naturalWidth();
    else
      widths[i] = views[i]->frame().width;
    used += widths[i];
    // A gap is counted only between two neighbours that both show a view. The placing pass repeats
    // this rule; if the two differed, the flexible share would no longer end the row at x1.
    if (i + 1 < items.size() && !item.isFixedSpace() && !items[i + 1]->isFixedSpace() &&
        !items[i + 1]->isFlexibleSpace()) {
      used += kGap;
    }
  }
  // When the items need more than the room given, the share is 0 rather than negative, and the row
  // runs on past x1.
  const double share = flexible > 0 ? std::max(0.0, (x1 - x0 - used) / flexible) : 0;
  double x = x0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& item = *items[i];
    if (item.isFlexibleSpace()) {
      x += share;
      continue;
    }
    if (item.isFixedSpace()) {
      x += widths[i];
      continue;
    }
    auto& v = views[i];
    // Views made by the bar are 30 points high, so they sit at y = 7 in a 44-point bar; custom
    // views keep their own size.
    const double h = dynamic_cast<BarItemView*>(v.get()) ? 30 : v->frame().height;
    v->setFrame(Rect(x, (height - h) / 2, widths[i], h));
    // A view already in the bar is not added again on each layout.
    if (v->superview() != &bar) bar.addSubview(v);
    x += widths[i];
    if (i + 1 < items.size() && !items[i + 1]->isFixedSpace() && !items[i + 1]->isFlexibleSpace()) {
      x += kGap;
    }
  }
  std::vector<std::shared_ptr<View>> shown;
  // Spaces are left out here, so positions in the result no longer match those in `items`.
  for (auto& v : views) {
    if (v) shown.push_back(v);
  }
  return shown;
}

Image barBackgroundImage(const std::map<BarPosition, Image>& images, BarPosition position) {
  // An entry for the exact position wins even when its image is null, so it also hides the one for
  // Any.
  if (auto it = images.find(position); it != images.end()) return it->second;
  if (auto it = images.find(BarPosition::Any); it != images.end()) return it->second;
  return {};
}

void drawBarBackground(gfx::GraphicsContext& ctx, const Rect& rect, const Image& image,
                       std::optional<Color> tint, BarStyle style, bool hairlineAtTop,
                       bool hairline) {
  if (!image.isNull()) {
    ctx.drawImage(image, rect);
  } else {
    // The tint goes before the style: the dark or light grey is used only without one.
    Color fill =
        tint ? *tint
             : (style == BarStyle::Black ? Color::white(0.1, 1) : Color::rgb255(247, 247, 247));
    ctx.setFillColor(fill);
    ctx.fillRect(rect);
  }
  if (!hairline) return;
  ctx.setFillColor(Color::rgb255(178, 178, 178));
  // The line is half a point high and lies inside the rectangle: at the bottom of a 44-point bar
  // it covers 43.5 to 44.
  ctx.fillRect(hairlineAtTop ? Rect(rect.x, rect.y, rect.width, 0.5)
                             : Rect(rect.x, rect.maxY() - 0.5, rect.width, 0.5));
}

}  // namespace detail

Toolbar::Toolbar() : View(Rect(0, 0, 320, kBarHeight)) {}

Toolbar::Toolbar(const Rect& frame) : View(frame) {}

Toolbar::~Toolbar() = default;

void Toolbar::setItemsAnimated(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  (void)animated;
  // Layout dereferences each item, so null ones are removed before the list is stored.
  std::erase(items, nullptr);
  items_ = std::move(items);
  setNeedsLayout();
}

void Toolbar::setBarStyle(BarStyle style) {
  barStyle_ = style;
  barStyleSet_ = true;
  setNeedsDisplay();
}

void Toolbar::setBarTintColor(std::optional<Color> color) {
  barTintColor_ = color;
  barTintColorSet_ = true;
  setNeedsDisplay();
}

void Toolbar::setBackgroundImageForToolbarPositionBarMetrics(Image image, BarPosition position,
                                                             BarMetrics metrics) {
  (void)metrics;
  // The metrics are ignored: a later image for the same position replaces the earlier one,
  // whatever metrics it came with.
  backgroundImages_[position] = std::move(image);
  setNeedsDisplay();
}

Image Toolbar::backgroundImageForToolbarPositionBarMetrics(BarPosition position,
                                                           BarMetrics metrics) const {
  (void)metrics;
  return detail::barBackgroundImage(backgroundImages_, position);
}

BarPosition Toolbar::barPosition() const {
  // The delegate is held weakly; once it is gone, the bar counts as a bottom bar. The cast is
  // needed because the delegate takes a non-const view.
  if (auto d = delegate_.lock()) return d->positionForBar(const_cast<Toolbar&>(*this));
  return BarPosition::Bottom;
}

std::shared_ptr<View> Toolbar::viewForItem(const BarButtonItem& item) const {
  if (auto custom = item.customView()) {
    // A custom view that has not been laid out yet, or has moved to another parent, is not
    // reported.
    return custom->superview() == this ? custom : nullptr;
  }
  if (auto it = itemViews_.find(&item); it != itemViews_.end() && it->second->superview() == this) {
    return it->second;
  }
  return nullptr;
}

void Toolbar::layoutSubviews() {
  // Views made for items that left the bar go.
  for (auto it = itemViews_.begin(); it != itemViews_.end();) {
    const bool kept = std::any_of(items_.begin(), items_.end(),
                                  [&](const auto& i) { return i.get() == it->first; });
    it = kept ? std::next(it) : itemViews_.erase(it);
  }
  auto shown = detail::layoutBarItems(*this, items_, itemViews_, kEdge, bounds().width - kEdge,
                                      bounds().height);
  // Views shown last time but not now are taken out, unless another parent has adopted them
  // meanwhile; removing those would pull them out of their new place.
  for (auto& old : shown_) {
    if (std::find(shown.begin(), shown.end(), old) == shown.end() && old->superview() == this) {
      old->removeFromSuperview();
    }
  }
  shown_ = std::move(shown);
}

Size Toolbar::sizeThatFits(const Size& size) const {
  // The height asked for is ignored; a width of 0 or less means the present width.
  return {size.width > 0 ? size.width : bounds().width, kBarHeight};
}

void Toolbar::drawRect(gfx::GraphicsContext& ctx, const Rect& rect) {
  (void)rect;
  Rect area = bounds();
  const BarPosition pos = barPosition();
  if (pos == BarPosition::TopAttached)
    area = Rect(area.x, area.y - 20, area.width, area.height + 20);
  const auto look = Appearance::resolve(Appearance::Kind::Toolbar, *this);
  // The appearance's tint has two layers of optional, so that "not given" differs from "given as
  // none"; value_or() turns both into no tint.
  const std::optional<Color> tint =
      barTintColorSet_ ? barTintColor_ : look.barTintColor.value_or(std::nullopt);
  const BarStyle style = barStyleSet_ ? barStyle_ : look.barStyle.value_or(barStyle_);
  detail::drawBarBackground(
      ctx, area, backgroundImageForToolbarPositionBarMetrics(pos, BarMetrics::Default), tint, style,
      pos != BarPosition::Top && pos != BarPosition::TopAttached);
}

std::optional<Color> Toolbar::appearanceTintColor() const {
  return Appearance::resolve(Appearance::Kind::Toolbar, *this).tintColor;
}

}  // namespace ui
