/*
 * Holds the bar content of one screen and reports edits to the bar that displays it. The setters
 * store their value and end in changed(), which marks the item as newer and asks the bar for a
 * layout; the bar then reads the item back. The single-item setters wrap their argument in a list
 * and use the list setters.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace ui {

NavigationItem::NavigationItem(std::string title) : title_(std::move(title)) {}

NavigationItem::~NavigationItem() = default;

void NavigationItem::changed() {
  // Counted even with no bar attached, so a bar that takes the item up later can still notice the
  // change. The bar is held weakly and may be gone.
  ++revision_;
  if (auto bar = bar_.lock()) bar->setNeedsLayout();
}

void NavigationItem::setTitle(std::string title) {
  // An equal title costs no rebuild; the other setters report a change even for the same value.
  if (title == title_) return;
  title_ = std::move(title);
  changed();
}

void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  titleView_ = std::move(view);
  changed();
}

void NavigationItem::setPrompt(std::string prompt) {
  prompt_ = std::move(prompt);
  changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
  return left_.empty() ? nullptr : left_.front();
}

void NavigationItem::setLeftBarButtonItemAnimated(std::shared_ptr<BarButtonItem> item,
                                                  bool animated) {
  std::vector<std::shared_ptr<BarButtonItem>> items;
  // Null leaves the list empty, which clears the whole left side. A single item likewise replaces
  // all the former ones.
  if (item) items.push_back(std::move(item));
  setLeftBarButtonItemsAnimated(std::move(items), animated);
}

void NavigationItem::setLeftBarButtonItemsAnimated(
    std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  (void)animated;
  // Nulls are dropped here, so readers of the list and leftBarButtonItem need not expect null
  // entries.
  std::erase(items, nullptr);
  left_ = std::move(items);
  changed();
}

std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
  return right_.empty() ? nullptr : right_.front();
}

void NavigationItem::setRightBarButtonItemAnimated(std::shared_ptr<BarButtonItem> item,
                                                   bool animated) {
  std::vector<std::shared_ptr<BarButtonItem>> items;
  if (item) items.push_back(std::move(item));
  setRightBarButtonItemsAnimated(std::move(items), animated);
}

void NavigationItem::setRightBarButtonItemsAnimated(
    std::vector<std::shared_ptr<BarButtonItem>> items, bool animated) {
  (void)animated;
  std::erase(items, nullptr);
  right_ = std::move(items);
  changed();
}

void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  back_ = std::move(item);
  changed();
}

void NavigationItem::setHidesBackButtonAnimated(bool hides, bool animated) {
  (void)animated;
  hidesBackButton_ = hides;
  changed();
}

void NavigationItem::setLeftItemsSupplementBackButton(bool on) {
  leftItemsSupplementBackButton_ = on;
  changed();
}

}  // namespace ui
