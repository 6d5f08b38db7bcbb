/*
 * Builds bar button items and tells the view that shows one when the item changes. The factories
 * fill a fresh item's fields directly, while most setters drop an equal value, store a new one and
 * then call changed(). That call only marks the registered display view for layout and drawing; a
 * BarItemView copies the new values when its layout runs. The display view is held weakly, so
 * without one a change is simply stored and is picked up by the next view made for the item.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/ui/View.h"

namespace ui {

BarButtonItem::BarButtonItem() = default;
BarButtonItem::~BarButtonItem() = default;

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title, BarButtonItemStyle style,
                                                        Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(Image image, BarButtonItemStyle style,
                                                        Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = std::move(image);
  item->style_ = style;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withSystemItem(BarButtonSystemItem system,
                                                             Action action) {
  auto item = std::make_shared<BarButtonItem>();
  item->systemItem_ = system;
  // Symbols and spaces get an empty title here. Done and Save take the Done style, which
  // BarItemView shows in bold.
  item->title_ = systemItemTitle(system);
  item->style_ = system == BarButtonSystemItem::Done || system == BarButtonSystemItem::Save
                     ? BarButtonItemStyle::Done
                     : BarButtonItemStyle::Bordered;
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
  auto item = withSystemItem(BarButtonSystemItem::FixedSpace);
  item->width_ = width;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
  return withSystemItem(BarButtonSystemItem::FlexibleSpace);
}

// BarItemView treats a non-space system item with an empty text as a symbol to draw, so adding a
// text for a case here turns its symbol into a title.
std::string BarButtonItem::systemItemTitle(BarButtonSystemItem item) {
  switch (item) {
    case BarButtonSystemItem::Done:
      return "Done";
    case BarButtonSystemItem::Cancel:
      return "Cancel";
    case BarButtonSystemItem::Edit:
      return "Edit";
    case BarButtonSystemItem::Save:
      return "Save";
    case BarButtonSystemItem::Undo:
      return "Undo";
    case BarButtonSystemItem::Redo:
      return "Redo";
    default:
      return {};
  }
}

// The superview is laid out as well, because a new title or width can change the room the item
// needs beside its neighbours.
void BarButtonItem::changed() {
  if (auto v = displayView_.lock()) {
    v->setNeedsLayout();
    v->setNeedsDisplay();
    if (v->superview()) v->superview()->setNeedsLayout();
  }
}

namespace {
// Two null images are equal and a null one differs from a real one; data and scale are compared
// only when both are real.
bool sameImage(const Image& a, const Image& b) {
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull();
  return a.data() == b.data() && a.scale() == b.scale();
}
}  // namespace

void BarButtonItem::setTitle(std::string title) {
  if (title == title_) return;
  title_ = std::move(title);
  changed();
}

void BarButtonItem::setImage(Image image) {
  if (sameImage(image, image_)) return;
  image_ = std::move(image);
  changed();
}

void BarButtonItem::setStyle(BarButtonItemStyle style) {
  if (style == style_) return;
  style_ = style;
  changed();
}

void BarButtonItem::setCustomView(std::shared_ptr<View> view) {
  if (view == customView_) return;
  customView_ = std::move(view);
  // A replacement view takes over the identifier already set on the item; with an empty one it
  // keeps its own.
  if (customView_ && !accessibilityIdentifier_.empty()) {
    customView_->setAccessibilityIdentifier(accessibilityIdentifier_);
  }
  changed();
}

void BarButtonItem::setAccessibilityIdentifier(std::string id) {
  accessibilityIdentifier_ = std::move(id);
  // An empty identifier is stored but not passed on, so the views keep the one they have.
  if (accessibilityIdentifier_.empty()) return;
  // The custom view is the item's view; a view the bar made takes the
  // identifier now and at every refresh.
  if (customView_) customView_->setAccessibilityIdentifier(accessibilityIdentifier_);
  if (auto v = displayView_.lock()) v->setAccessibilityIdentifier(accessibilityIdentifier_);
}

void BarButtonItem::setWidth(double width) {
  if (width == width_) return;
  width_ = width;
  changed();
}

void BarButtonItem::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  changed();
}

void BarButtonItem::setImageInsets(const EdgeInsets& insets) {
  if (insets == imageInsets_) return;
  imageInsets_ = insets;
  changed();
}

void BarButtonItem::setTintColor(std::optional<Color> color) {
  if (color == tintColor_) return;
  tintColor_ = color;
  changed();
}

// Null when there is no custom view and the bar's view was never set or is gone.
std::shared_ptr<View> BarButtonItem::displayView() const {
  if (customView_) return customView_;
  return displayView_.lock();
}

}  // namespace ui
